# SPDX-License-Identifier: MIT
# cmake -DNM=<nm> -DLIBRARY=<file> -P CheckExports.cmake
#
# The library's dynamic symbol table defines exactly the six hash functions,
# and the library imports no function: every undefined dynamic symbol is one
# of the weak hooks of the C start-up files (sanitized builds excepted).
cmake_minimum_required(VERSION 3.25)
set(expected CityHash128 CityHash128WithSeed CityHash32 CityHash64 CityHash64WithSeed
    CityHash64WithSeeds)

function(dynamic_symbols filter out_lines)
    execute_process(COMMAND "${NM}" -D ${filter} "${LIBRARY}"
        OUTPUT_VARIABLE text ERROR_VARIABLE err RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${NM} -D ${filter} ${LIBRARY} failed (${rc}): ${err}")
    endif()
    string(REGEX REPLACE "\n$" "" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(${out_lines} "${lines}" PARENT_SCOPE)
endfunction()

dynamic_symbols(--defined-only defined_lines)
set(defined "")
foreach(line IN LISTS defined_lines)
    if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] (.+)$")
        list(APPEND defined "${CMAKE_MATCH_1}")
    endif()
endforeach()
list(SORT defined)
if(NOT defined STREQUAL expected)
    list(JOIN defined "\n  " got)
    message(FATAL_ERROR "The library must export exactly the six hash functions; it defines:\n  ${got}")
endif()

dynamic_symbols(--undefined-only undefined_lines)
set(imported "")
set(instrumented FALSE)
foreach(line IN LISTS undefined_lines)
    # Strong undefined symbols are imports the library cannot do without.
    if(line MATCHES "^ *U (.+)$")
        set(name "${CMAKE_MATCH_1}")
        list(APPEND imported "${name}")
        if(name MATCHES "^__(asan|ubsan|sanitizer)_")
            set(instrumented TRUE)
        endif()
    endif()
endforeach()
if(instrumented)
    # Sanitizer instrumentation brings imports of its own runtime's making.
    message(STATUS "Exports: ${defined}; imports not checked in an instrumented build")
    return()
endif()
if(imported)
    list(JOIN imported "\n  " got)
    message(FATAL_ERROR "The library must call no other library; it imports:\n  ${got}")
endif()
message(STATUS "Exports: ${defined}; imports: none")
