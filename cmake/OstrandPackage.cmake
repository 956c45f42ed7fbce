# SPDX-License-Identifier: MIT
# The Windows package: `cpack -G ZIP` in a Windows build directory (32-bit or
# x64) makes a ZIP of what the install rules put in place, with CALLING.txt on calling the DLL
# from C and from other languages, and the Python module beside the DLL.
#   bin/      hashbench-inline.exe, hashbench-modular.exe, hashbench-library.exe,
#             ostrandsum.exe, Ostrand.dll, ostrand.py
#   lib/      Ostrand.lib (import library), Ostrand.def, libOstrandStatic.a,
#             CMake and pkg-config packages
#   include/  CityHash.h, CityHash.hpp, OstrandVersion.h
#   .         CALLING.txt, LICENSE.txt
install(FILES "${PROJECT_SOURCE_DIR}/packaging/windows/CALLING.txt" DESTINATION .
    COMPONENT documentation)
install(FILES "${PROJECT_SOURCE_DIR}/python/ctypes-binding/ostrand.py"
    DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT programs)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Ostrand)
set(CPACK_PACKAGE_VENDOR Ostrand)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Ostrand-<version>-win32.zip or Ostrand-<version>-win64.zip, after the
# processor the build is for.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(OSTRAND_PACKAGE_FILE_NAME "Ostrand-${PROJECT_VERSION}-win64")
else()
    set(OSTRAND_PACKAGE_FILE_NAME "Ostrand-${PROJECT_VERSION}-win32")
endif()
set(CPACK_PACKAGE_FILE_NAME "${OSTRAND_PACKAGE_FILE_NAME}")
include(CPack)
