# SPDX-License-Identifier: MIT
# The Windows package: `cpack -G ZIP` in a Windows build directory (32-bit or
# x64) makes a ZIP of what the install rules put in place, with CALLING.txt on calling the DLL
# from C and from other languages, and the Python module beside the DLL.
#   bin/      hashbench-inline.exe, hashbench-modular.exe, hashbench-library.exe,
#             ostrandsum.exe, Ostrand.dll, OstrandBatch.dll, ostrand.py
#   lib/      Ostrand.lib and OstrandBatch.lib (import libraries), Ostrand.def,
#             OstrandBatch.def, libOstrandStatic.a, CMake and pkg-config packages
#   include/  CityHash.h, CityHash.hpp, CityHashBatch.h, OstrandVersion.h
#   .         CALLING.txt, LICENSE.txt, THIRD-PARTY-NOTICES.txt (the notices of the
#             MinGW-w64 run-time libraries linked into the binaries)
# Its entries carry the time of SOURCE_DATE_EPOCH (OstrandReproducible.cmake).
install(FILES "${PROJECT_SOURCE_DIR}/packaging/windows/CALLING.txt"
    "${PROJECT_SOURCE_DIR}/packaging/windows/THIRD-PARTY-NOTICES.txt" DESTINATION .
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
# CPack's archive writer dates every entry by SOURCE_DATE_EPOCH when it is
# set: the configured value, else the one of cpack's environment, else the
# earliest time a ZIP entry holds (1980-01-01), so that a ZIP does not follow
# the times at which its files were built.  Set here, in cpack's own process.
set(OSTRAND_CPACK_OPTIONS "${PROJECT_BINARY_DIR}/OstrandCPackOptions.cmake")
file(CONFIGURE OUTPUT "${OSTRAND_CPACK_OPTIONS}" CONTENT [[
if(NOT "@OSTRAND_SOURCE_DATE_EPOCH@" STREQUAL "")
    set(ENV{SOURCE_DATE_EPOCH} "@OSTRAND_SOURCE_DATE_EPOCH@")
elseif("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(ENV{SOURCE_DATE_EPOCH} 315532800)
endif()
]] @ONLY)
set(CPACK_PROJECT_CONFIG_FILE "${OSTRAND_CPACK_OPTIONS}")
include(CPack)
