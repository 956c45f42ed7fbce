# SPDX-License-Identifier: MIT
# The Windows package: `cpack -G ZIP` in a Windows build directory (32-bit or
# x64) makes a ZIP of what the install rules put in place, with CALLING.txt on calling the DLL
# from C and from other languages, and the Python module beside the DLL.
#   bin/      hashbench-inline.exe, hashbench-modular.exe, hashbench-library.exe,
#             ostrandsum.exe, Ostrand.dll, OstrandBatch.dll (stripped), their
#             debug information beside each (NAME.debug), ostrand.py
#   lib/      Ostrand.lib and OstrandBatch.lib (import libraries), Ostrand.def,
#             OstrandBatch.def, libOstrandStatic.a, CMake and pkg-config packages
#   include/  CityHash.h, CityHash.hpp, CityHashBatch.h, CityHashStream.h(pp), OstrandVersion.h
#   .         CALLING.txt, LICENSE.txt, THIRD-PARTY-NOTICES.txt (the notices of the
#             MinGW-w64 run-time libraries linked into the binaries)
# Its entries carry the time of SOURCE_DATE_EPOCH (OstrandReproducible.cmake).
install(FILES "${PROJECT_SOURCE_DIR}/packaging/windows/CALLING.txt"
    "${PROJECT_SOURCE_DIR}/packaging/windows/THIRD-PARTY-NOTICES.txt" DESTINATION .
    COMPONENT documentation)
install(FILES "${PROJECT_SOURCE_DIR}/python/ctypes-binding/ostrand.py"
    DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT programs)
# The programs and the DLL ship stripped, a half to three quarters smaller;
# their debug information goes beside each as NAME.debug, which the binary
# names in its .gnu_debuglink section, where gdb finds it.  Run once the
# install rules above and the programs' own have put them in place (a full
# install, as cpack's).  objcopy writes the PE time stamp anew, from
# SOURCE_DATE_EPOCH: the one the link wrote (0 where none is set).
if(CMAKE_OBJCOPY)
    set(ostrand_strip_epoch "${OSTRAND_SOURCE_DATE_EPOCH}")
    if(ostrand_strip_epoch STREQUAL "")
        set(ostrand_strip_epoch 0)
    endif()
    set(ostrand_objcopy "\"${CMAKE_COMMAND}\" -E env SOURCE_DATE_EPOCH=${ostrand_strip_epoch} \"${CMAKE_OBJCOPY}\"")
    install(CODE "file(GLOB binaries \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/*.exe\"
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/*.dll\")
        foreach(binary IN LISTS binaries)
            get_filename_component(folder \"\${binary}\" DIRECTORY)
            get_filename_component(name \"\${binary}\" NAME)
            message(STATUS \"Stripping: \${binary}, its debug information into \${name}.debug\")
            execute_process(COMMAND ${ostrand_objcopy} --only-keep-debug \"\${name}\" \"\${name}.debug\"
                WORKING_DIRECTORY \"\${folder}\" COMMAND_ERROR_IS_FATAL ANY)
            execute_process(COMMAND ${ostrand_objcopy} --strip-all \"--add-gnu-debuglink=\${name}.debug\"
                \"\${name}\" WORKING_DIRECTORY \"\${folder}\" COMMAND_ERROR_IS_FATAL ANY)
            list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${binary}.debug\")
        endforeach()")
else()
    message(WARNING "objcopy not found: the Windows package's binaries keep their debug information")
endif()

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
