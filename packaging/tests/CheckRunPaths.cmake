# SPDX-License-Identifier: MIT
# cmake -DOBJDUMP=<objdump> [-DFILES=<file;...>] [-DDIRS=<dir;...>] [-DNONE=<file;...>]
#       -P CheckRunPaths.cmake
#
# Reads the dynamic section of every ELF program and shared library among
# FILES and in DIRS (recursively) and fails on a run path (RUNPATH or RPATH)
# with an empty entry, which the loader takes as the working directory, or a
# relative one, which it takes relative to the working directory.  Only
# absolute entries and entries that start with $ORIGIN pass.  The files in
# NONE must carry no run path at all.
cmake_minimum_required(VERSION 3.25)

set(files ${FILES} ${NONE})
foreach(dir IN LISTS DIRS)
    file(GLOB_RECURSE found LIST_DIRECTORIES false "${dir}/*")
    list(APPEND files ${found})
endforeach()
list(REMOVE_DUPLICATES files)

set(faults "")
set(checked 0)
foreach(file IN LISTS files)
    if(NOT EXISTS "${file}")
        list(APPEND faults "${file}: missing")
        continue()
    endif()
    if(IS_SYMLINK "${file}")
        continue()
    endif()
    file(READ "${file}" magic LIMIT 4 HEX)
    if(NOT magic STREQUAL "7f454c46")
        continue()
    endif()
    execute_process(COMMAND "${OBJDUMP}" -p "${file}"
        OUTPUT_VARIABLE listing ERROR_VARIABLE err RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${OBJDUMP} -p ${file} failed (${rc}): ${err}")
    endif()
    math(EXPR checked "${checked} + 1")
    string(REGEX MATCHALL "\n +R(UN)?PATH +[^\n]*" lines "${listing}")
    if(lines AND file IN_LIST NONE)
        list(APPEND faults "${file}: needs no run path, has${lines}")
        continue()
    endif()
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^\n +R(UN)?PATH +" "" value "${line}")
        # Each entry, empty ones too, between brackets.
        string(REPLACE ":" "];[" entries "[${value}]")
        foreach(entry IN LISTS entries)
            if(NOT entry MATCHES "^\\[(/|\\$ORIGIN|\\$\\{ORIGIN\\})")
                string(STRIP "${line}" shown)
                list(APPEND faults "${file}: entry ${entry} in '${shown}'")
                break()
            endif()
        endforeach()
    endforeach()
endforeach()

if(faults)
    list(JOIN faults "\n  " shown)
    message(FATAL_ERROR "run paths that send the loader to the working directory:\n  ${shown}")
endif()
if(checked EQUAL 0)
    message(FATAL_ERROR "no ELF file among ${FILES} ${NONE} ${DIRS}")
endif()
message(STATUS "${checked} ELF files, no empty or relative run path entry")
