# SPDX-License-Identifier: MIT
# Installs the build into a fresh prefix and checks the layout: the shared
# libraries with their SONAME and linker-name links, the static library, the
# public headers, the CMake and pkg-config packages, the licence, and installed
# programs that find the installed library.
include("${CMAKE_CURRENT_LIST_DIR}/ConsumerSupport.cmake")

file(REMOVE_RECURSE "${PREFIX}")
run_checked("cmake --install" ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}")

set(lib "${PREFIX}/${LIBDIR}")
set(missing "")
foreach(file IN ITEMS
        "${lib}/${LIBRARY_FILE}" "${lib}/${SONAME_FILE}" "${lib}/${LINKER_FILE}" "${lib}/${STATIC_FILE}"
        "${lib}/${BATCH_SONAME_FILE}" "${lib}/${BATCH_LINKER_FILE}" "${lib}/pkgconfig/ostrand-batch.pc"
        "${PREFIX}/${HEADERS_DIR}/CityHash.h" "${PREFIX}/${HEADERS_DIR}/CityHash.hpp"
        "${PREFIX}/${HEADERS_DIR}/CityHashBatch.h" "${PREFIX}/${HEADERS_DIR}/OstrandVersion.h"
        "${PREFIX}/${HEADERS_DIR}/CityHashStream.h" "${PREFIX}/${HEADERS_DIR}/CityHashStream.hpp"
        "${lib}/cmake/Ostrand/OstrandConfig.cmake" "${lib}/cmake/Ostrand/OstrandConfigVersion.cmake"
        "${lib}/cmake/Ostrand/OstrandTargets.cmake" "${lib}/pkgconfig/ostrand.pc"
        "${lib}/pkgconfig/ostrand-static.pc" "${PREFIX}/share/doc/ostrand/LICENSE")
    if(NOT EXISTS "${file}")
        list(APPEND missing "${file}")
    endif()
endforeach()
if(missing)
    message(FATAL_ERROR "not installed: ${missing}")
endif()
# The exported link interface names what users link, without the build-only
# parts that would be left as empty entries.
file(READ "${lib}/cmake/Ostrand/OstrandTargets.cmake" targets)
if(targets MATCHES "LINK_ONLY:>")
    message(FATAL_ERROR "OstrandTargets.cmake holds an empty $<LINK_ONLY:> entry")
endif()
# The headers' generic names stay out of the include folder itself, where
# another package's header of the same name would clash.
if(NOT HEADERS_DIR STREQUAL INCLUDEDIR)
    file(GLOB clashing RELATIVE "${PREFIX}/${INCLUDEDIR}" "${PREFIX}/${INCLUDEDIR}/*.h*")
    if(clashing)
        message(FATAL_ERROR "headers at the top of ${PREFIX}/${INCLUDEDIR}: ${clashing}")
    endif()
endif()
foreach(link IN ITEMS "${SONAME_FILE}" "${LINKER_FILE}" "${BATCH_SONAME_FILE}" "${BATCH_LINKER_FILE}")
    if(NOT IS_SYMLINK "${lib}/${link}")
        message(FATAL_ERROR "${lib}/${link} is not a symbolic link")
    endif()
endforeach()

# The loader's own account of what an installed program binds (nothing runs).
foreach(program IN LISTS LIBRARY_PROGRAMS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_TRACE_LOADED_OBJECTS=1
            "${PREFIX}/bin/${program}"
        OUTPUT_VARIABLE trace RESULT_VARIABLE status)
    set(bound "")
    if(status EQUAL 0 AND trace MATCHES "${SONAME_FILE} => ([^ \t\n]+)")
        file(REAL_PATH "${CMAKE_MATCH_1}" bound)
    endif()
    file(REAL_PATH "${lib}/${SONAME_FILE}" expected)
    if(NOT bound STREQUAL expected)
        message(FATAL_ERROR "installed ${program} does not bind ${expected}:\n${trace}")
    endif()
endforeach()

# No installed program or library sends the loader to the working directory;
# the in-process programs carry no run path at all.
set(without "")
foreach(program IN ITEMS hashbench-inline hashbench-modular)
    if(EXISTS "${PREFIX}/bin/${program}")
        list(APPEND without --without "${PREFIX}/bin/${program}")
    endif()
endforeach()
run_checked("the installed run paths"
    "${PYTHON}" "${BINARY_CHECK}" run-paths --below "${PREFIX}" ${without})
