# SPDX-License-Identifier: MIT
# Installs the programs into a fresh prefix and checks that ostrandsum and its
# manual page land where users look for them, and that the installed program
# runs and binds no library of this project.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DBINDIR=... -DMANDIR=... [-DMAN_PAGE=ON] -P CheckInstall.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
    --component programs
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
set(program "${PREFIX}/${BINDIR}/ostrandsum")
set(expected "${program}")
if(MAN_PAGE)
    list(APPEND expected "${PREFIX}/${MANDIR}/man1/ostrandsum.1")
endif()
foreach(file IN LISTS expected)
    if(NOT EXISTS "${file}")
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
if(MAN_PAGE)
    file(READ "${PREFIX}/${MANDIR}/man1/ostrandsum.1" page)
    if(NOT page MATCHES "\\.TH OSTRANDSUM \"1\"" OR NOT page MATCHES "high 64\\\\-bit half first")
        message(FATAL_ERROR "ostrandsum.1 is not the manual page made from --help")
    endif()
endif()
execute_process(COMMAND "${program}" --version OUTPUT_VARIABLE version
    COMMAND_ERROR_IS_FATAL ANY)
if(NOT version MATCHES "^ostrandsum \\(Ostrand\\) ")
    message(FATAL_ERROR "installed ostrandsum --version printed: ${version}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_TRACE_LOADED_OBJECTS=1 "${program}"
    OUTPUT_VARIABLE trace RESULT_VARIABLE status)
if(status EQUAL 0 AND trace MATCHES "Ostrand")
    message(FATAL_ERROR "installed ostrandsum binds a library of Ostrand:\n${trace}")
endif()
