# SPDX-License-Identifier: MIT
# Takes the project in as a subdirectory of another project with warnings of
# its own: the parent's whole build makes the consumer, which links
# Ostrand::Ostrand and prints its vectors, and of Ostrand only what the
# consumer needs; no test of the project is registered and nothing is
# installed.
include("${CMAKE_CURRENT_LIST_DIR}/ConsumerSupport.cmake")

set(build "${WORK_DIR}/subdirectory")
configure_consumer("${CMAKE_CURRENT_LIST_DIR}/subdirectory" "${build}"
    "-DOSTRAND_SOURCE_DIR=${OSTRAND_SOURCE_DIR}")
run_checked("building the parent project" ${CMAKE_COMMAND} --build "${build}" -j 2)
expect_output("${EXPECTED_C_LINE}" "${build}/consumer")
file(GLOB_RECURSE archives RELATIVE "${build}" "${build}/*.a")
if(archives)
    message(FATAL_ERROR "the parent's build made libraries it does not link: ${archives}")
endif()

execute_process(COMMAND "${CTEST_COMMAND}" --test-dir "${build}" -N OUTPUT_VARIABLE listing)
if(NOT listing MATCHES "Total Tests: 0")
    message(FATAL_ERROR "the subdirectory registered tests:\n${listing}")
endif()

set(prefix "${WORK_DIR}/subdirectory-prefix")
file(REMOVE_RECURSE "${prefix}")
run_checked("cmake --install" ${CMAKE_COMMAND} --install "${build}" --prefix "${prefix}")
file(GLOB_RECURSE installed "${prefix}/*")
if(installed)
    message(FATAL_ERROR "the subdirectory installed files: ${installed}")
endif()
