# The Windows package: `cpack -G ZIP` in a Windows build directory makes a ZIP
# of what the install rules put in place, with CALLING.txt on calling the DLL
# from C and from other languages, and the Python module beside the DLL.
#   bin/      hashbench-inline.exe, hashbench-modular.exe, hashbench-library.exe,
#             Ostrand.dll, ostrand.py
#   lib/      Ostrand.lib (import library), Ostrand.def, libOstrandStatic.a,
#             CMake and pkg-config packages
#   include/  CityHash.h, CityHash.hpp, OstrandVersion.h
#   .         CALLING.txt, LICENSE.txt
install(FILES "${PROJECT_SOURCE_DIR}/packaging/windows/CALLING.txt" DESTINATION .
    COMPONENT documentation)
install(FILES "${PROJECT_SOURCE_DIR}/python/ostrand.py" DESTINATION "${CMAKE_INSTALL_BINDIR}"
    COMPONENT programs)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Ostrand)
set(CPACK_PACKAGE_VENDOR Ostrand)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_FILE_NAME "Ostrand-${PROJECT_VERSION}-win32")
include(CPack)
