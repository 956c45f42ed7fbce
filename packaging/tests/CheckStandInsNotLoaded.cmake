# SPDX-License-Identifier: MIT
# cmake -DPYTHON=<python> -DBINARY_CHECK=<cmake/binary-checks/binary_check.py>
#       -DPROGRAM=<file> -DSTAND_IN=<shared library> -DWORK_DIR=<dir>
#       -P CheckStandInsNotLoaded.cmake
#
# Starts the program from a folder that holds a stand-in for every library it
# needs (libOstrand.so.1, libstdc++.so.6, ...) and checks, with the loader's
# own account of what it binds, that none of the stand-ins is taken, and that
# the program then runs its whole course there.  As a
# control, the same folder named on LD_LIBRARY_PATH does bring them in, so
# they are stand-ins that the loader would accept.
cmake_minimum_required(VERSION 3.25)
unset(ENV{LD_LIBRARY_PATH})
unset(ENV{LD_PRELOAD})

execute_process(COMMAND "${PYTHON}" "${BINARY_CHECK}" libraries --print "${PROGRAM}"
    OUTPUT_VARIABLE needed OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" needed "${needed}")
list(FILTER needed EXCLUDE REGEX "^(libc|ld-linux.*)\\.so")
if(NOT needed MATCHES "libOstrand\\.so")
    message(FATAL_ERROR "${PROGRAM} does not need libOstrand: ${needed}")
endif()

set(folder "${WORK_DIR}/stand-ins")
file(REMOVE_RECURSE "${folder}")
file(MAKE_DIRECTORY "${folder}")
foreach(name IN LISTS needed)
    file(COPY_FILE "${STAND_IN}" "${folder}/${name}")
endforeach()
file(REAL_PATH "${folder}" folder)

# bound_from_folder(<out> [<env>...]): the needed libraries that the loader
# takes from the folder when it starts the program there.
function(bound_from_folder out)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_TRACE_LOADED_OBJECTS=1 ${ARGN} "${PROGRAM}"
        WORKING_DIRECTORY "${folder}" OUTPUT_VARIABLE trace ERROR_VARIABLE err RESULT_VARIABLE rc)
    set(taken "")
    foreach(name IN LISTS needed)
        string(REGEX REPLACE "([.+])" "\\\\\\1" pattern "${name}")
        # "\tname => path (address)", or "\tname (address)" when the loader
        # opened the file by the bare name, as an empty entry makes it do.
        if(NOT trace MATCHES "\t${pattern}( => ([^ \t\n]+))? \\(")
            message(FATAL_ERROR "the loader did not resolve ${name} (exit ${rc}):\n${trace}${err}")
        endif()
        set(path "${name}")
        if(CMAKE_MATCH_2)
            set(path "${CMAKE_MATCH_2}")
        endif()
        if(NOT IS_ABSOLUTE "${path}")
            set(path "${folder}/${path}")
        endif()
        file(REAL_PATH "${path}" path)
        if(path MATCHES "^${folder}/")
            list(APPEND taken "${name}")
        endif()
    endforeach()
    set(${out} "${taken}" PARENT_SCOPE)
endfunction()

bound_from_folder(control "LD_LIBRARY_PATH=.")
if(NOT control STREQUAL needed)
    message(FATAL_ERROR "the loader ignores the stand-ins even when told to look there: "
                        "took ${control} of ${needed}")
endif()
bound_from_folder(taken)
if(taken)
    message(FATAL_ERROR "started in ${folder}, ${PROGRAM} loads the stand-ins ${taken}")
endif()
# And the program runs there as it does anywhere (input at its end).
execute_process(COMMAND "${PROGRAM}" WORKING_DIRECTORY "${folder}" INPUT_FILE /dev/null
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "UnitTest: OK\n" OR NOT out MATCHES "Finished\. Press ENTER")
    message(FATAL_ERROR "started beside the stand-ins, the program fails (exit ${rc}):\n${out}${err}")
endif()
message(STATUS "started beside stand-ins for ${needed}, the program loads none of them")
