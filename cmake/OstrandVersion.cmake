# SPDX-License-Identifier: MIT
# OstrandVersion.h: the project version, for C and C++, beside CityHash.h.
# Built and subdirectory users find it through the module interface target,
# installed users in the include directory.
set(OSTRAND_GENERATED_INCLUDE_DIR "${PROJECT_BINARY_DIR}/include")
configure_file("${CMAKE_CURRENT_LIST_DIR}/OstrandVersion.h.in"
    "${OSTRAND_GENERATED_INCLUDE_DIR}/OstrandVersion.h" @ONLY)
target_include_directories(ostrand_cityhash_interface INTERFACE
    $<BUILD_INTERFACE:${OSTRAND_GENERATED_INCLUDE_DIR}>)
