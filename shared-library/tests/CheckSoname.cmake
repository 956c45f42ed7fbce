# SPDX-License-Identifier: MIT
# cmake -DOBJDUMP=<objdump> -DLIBRARY=<file> -DPROGRAM=<file> -DSONAME=<name> -P CheckSoname.cmake
#
# The library carries the SONAME, a program built with the library back-end
# records that name as what it needs, and a file of that name lies beside the
# program, where the program's run path sends the loader.
cmake_minimum_required(VERSION 3.25)
function(dynamic_section file out_text)
    execute_process(COMMAND "${OBJDUMP}" -p "${file}"
        OUTPUT_VARIABLE text ERROR_VARIABLE err RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${OBJDUMP} -p ${file} failed (${rc}): ${err}")
    endif()
    set(${out_text} "${text}" PARENT_SCOPE)
endfunction()

string(REPLACE "." "\\." soname_pattern "${SONAME}")

dynamic_section("${LIBRARY}" library_text)
if(NOT library_text MATCHES "\n *SONAME +([^\n]+)\n")
    message(FATAL_ERROR "${LIBRARY} has no SONAME")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL SONAME)
    message(FATAL_ERROR "${LIBRARY} has SONAME ${CMAKE_MATCH_1}, expected ${SONAME}")
endif()

dynamic_section("${PROGRAM}" program_text)
if(NOT program_text MATCHES "\n *NEEDED +${soname_pattern}\n")
    message(FATAL_ERROR "${PROGRAM} does not record ${SONAME} as NEEDED")
endif()

if(NOT program_text MATCHES "\n *(RUNPATH|RPATH) +([^\n]*\\$ORIGIN[^\n]*)\n")
    message(FATAL_ERROR "${PROGRAM} has no run path through $ORIGIN")
endif()

get_filename_component(program_dir "${PROGRAM}" DIRECTORY)
if(NOT EXISTS "${program_dir}/${SONAME}")
    message(FATAL_ERROR "${SONAME} is not beside ${PROGRAM}")
endif()
message(STATUS "SONAME ${SONAME}, needed by the program and present beside it")
