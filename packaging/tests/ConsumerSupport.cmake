# SPDX-License-Identifier: MIT
# Helpers of the consumer tests (cmake -P scripts).
cmake_policy(VERSION 3.25)

# run_checked(<what> <command>...): runs the command, fails the test with its
# output unless it exits with 0.
function(run_checked what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${what} failed (${status}):\n${out}\n${err}")
    endif()
endfunction()

# expect_output(<expected line> <command>...): runs the command and fails the
# test unless it exits with 0 and prints exactly the expected line (with
# either line end).
function(expect_output expected)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(REPLACE "\r\n" "\n" out "${out}")
    if(NOT status EQUAL 0 OR NOT out STREQUAL "${expected}\n")
        message(FATAL_ERROR "${ARGN}\nexit code ${status}, printed:\n${out}${err}\nexpected:\n${expected}")
    endif()
endfunction()

# configure_consumer(<source dir> <build dir> <extra -D arguments>...): a
# fresh configuration with the compilers and flags of the project under test.
function(configure_consumer source build)
    file(REMOVE_RECURSE "${build}")
    run_checked("configuring ${source}"
        ${CMAKE_COMMAND} -S "${source}" -B "${build}" -G "${GENERATOR}"
        "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}"
        "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
        "-DCMAKE_C_FLAGS=${C_FLAGS}" "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
        "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}"
        "-DCMAKE_SHARED_LINKER_FLAGS=${SHARED_LINKER_FLAGS}"
        -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
        ${ARGN})
endfunction()

set(EXPECTED_C_LINE
    "Ostrand ${VERSION}: CityHash64() = 0x9ae16a3b2f90404f, CityHash32(e4) = 0x99929334")
set(EXPECTED_CXX_LINE
    "CityHash128() = 0x3df09dfc64c09a2b 0x3cb540c392e51e29, CityHash64(e4) = 0x541150e87f415e96")
set(EXPECTED_BATCH_LINE
    "batch: 59798944198adf19 95665c6b8bcdc424 f3cf39a3a5f2cf07, checked 0 1, same")
