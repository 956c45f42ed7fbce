# SPDX-License-Identifier: MIT
# Builds Ostrand as a subdirectory of a parent whose directory options make
# -Wpedantic, -Wconversion and -Wuseless-cast errors: both libraries compile
# under them, and the parent's programs print their vectors.
include("${CMAKE_CURRENT_LIST_DIR}/ConsumerSupport.cmake")

set(build "${WORK_DIR}/strict-parent")
configure_consumer("${CMAKE_CURRENT_LIST_DIR}/strict-parent" "${build}"
    "-DOSTRAND_SOURCE_DIR=${OSTRAND_SOURCE_DIR}")
run_checked("building the parent project" ${CMAKE_COMMAND} --build "${build}" -j 2)
expect_output("${EXPECTED_C_LINE}" "${build}/consumer")
expect_output("${EXPECTED_CXX_LINE}" "${build}/consumer_cxx")
