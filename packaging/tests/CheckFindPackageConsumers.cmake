# SPDX-License-Identifier: MIT
# Builds the C and the C++ consumer against the installed prefix through
# find_package(Ostrand <version> EXACT CONFIG), on the shared and on the static
# library, and checks what they print; the static one needs no library at run
# time.
include("${CMAKE_CURRENT_LIST_DIR}/ConsumerSupport.cmake")

set(build "${WORK_DIR}/find-package")
configure_consumer("${CMAKE_CURRENT_LIST_DIR}/find-package" "${build}"
    "-DCMAKE_PREFIX_PATH=${PREFIX}" "-DOSTRAND_EXPECTED_VERSION=${VERSION}")
file(STRINGS "${build}/CMakeCache.txt" package_dir REGEX "^Ostrand_DIR:")
if(NOT package_dir MATCHES "^Ostrand_DIR:PATH=${PREFIX}/")
    message(FATAL_ERROR "the package was not found in ${PREFIX}: ${package_dir}")
endif()
run_checked("building the consumers" ${CMAKE_COMMAND} --build "${build}" -j 2)

expect_output("${EXPECTED_C_LINE}" "${build}/c-consumer")
expect_output("${EXPECTED_CXX_LINE}" "${build}/cxx-consumer")
expect_output("${EXPECTED_C_LINE}" "${build}/c-consumer-static")
expect_output("${EXPECTED_BATCH_LINE}" "${build}/batch-consumer")
run_checked("the static consumer's libraries"
    "${PYTHON}" "${BINARY_CHECK}" libraries --never libOstrand "${build}/c-consumer-static")
