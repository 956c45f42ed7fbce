# SPDX-License-Identifier: MIT
# GoogleTest: the distribution's prebuilt package for native builds, or the
# sources that Debian's googletest package installs for cross builds, which have
# no prebuilt library for their target.
set(OSTRAND_GTEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH "GoogleTest sources for cross builds")
option(OSTRAND_GTEST_FROM_SOURCE "Build GoogleTest from OSTRAND_GTEST_SOURCE_DIR" ${CMAKE_CROSSCOMPILING})

if(NOT OSTRAND_GTEST_FROM_SOURCE)
    find_package(GTest CONFIG QUIET)
endif()

if(NOT TARGET GTest::gtest_main)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads ${MINGW} CACHE BOOL "" FORCE)
    add_subdirectory("${OSTRAND_GTEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/_deps/googletest" EXCLUDE_FROM_ALL SYSTEM)
    if(NOT TARGET GTest::gtest_main)
        add_library(GTest::gtest ALIAS gtest)
        add_library(GTest::gtest_main ALIAS gtest_main)
    endif()
endif()

include(GoogleTest)
