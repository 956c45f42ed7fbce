# SPDX-License-Identifier: MIT
# cmake -DPROGRAM=<file> -DSONAME=<name> -DLACKING_LIBRARY=<file> -DMISSING_NAME=<name>
#       -DMARKER=<line> -DWORK_DIR=<dir> [-DEMULATOR=<list>] -P CheckStartsOnlyWithLibrary.cmake
#
# A program built with the library back-end starts and runs beside the
# library, and refuses to start, before any of its own code runs, when it is
# alone in a folder or beside a library that lacks one of the six names.
cmake_minimum_required(VERSION 3.25)
unset(ENV{LD_LIBRARY_PATH})
unset(ENV{LD_PRELOAD})

# run_program(<program> <prefix>): <prefix>_rc, <prefix>_out, <prefix>_err.
function(run_program program prefix)
    execute_process(COMMAND ${EMULATOR} "${program}"
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(${prefix}_rc "${rc}" PARENT_SCOPE)
    set(${prefix}_out "${out}" PARENT_SCOPE)
    set(${prefix}_err "${err}" PARENT_SCOPE)
endfunction()

# expect_refusal(<case> <folder> <loader complaint> [<library>]): copies the
# program (and the library, if given) into a fresh folder and runs it there.
function(expect_refusal case folder complaint)
    file(REMOVE_RECURSE "${folder}")
    file(MAKE_DIRECTORY "${folder}")
    file(COPY "${PROGRAM}" DESTINATION "${folder}")
    if(ARGC GREATER 3)
        file(COPY_FILE "${ARGV3}" "${folder}/${SONAME}")
    endif()
    get_filename_component(name "${PROGRAM}" NAME)
    run_program("${folder}/${name}" run)
    if(run_rc EQUAL 0 OR run_out MATCHES "${MARKER}")
        message(FATAL_ERROR "${case}: the program started (exit ${run_rc}):\n${run_out}${run_err}")
    endif()
    if(NOT run_err MATCHES "${complaint}")
        message(FATAL_ERROR "${case}: the program failed, but not for want of ${complaint} "
                            "(exit ${run_rc}):\n${run_out}${run_err}")
    endif()
    message(STATUS "${case}: refused to start (exit ${run_rc}): ${run_err}")
endfunction()

# The control: where the library is, the program runs and every result is right.
run_program("${PROGRAM}" control)
if(NOT control_rc EQUAL 0 OR NOT control_out MATCHES "^${MARKER}\n")
    message(FATAL_ERROR "The program does not run beside the library "
                        "(exit ${control_rc}):\n${control_out}${control_err}")
endif()

expect_refusal("alone" "${WORK_DIR}/alone" "${SONAME}")
expect_refusal("beside a library without ${MISSING_NAME}" "${WORK_DIR}/lacking-one-name"
               "${MISSING_NAME}" "${LACKING_LIBRARY}")
