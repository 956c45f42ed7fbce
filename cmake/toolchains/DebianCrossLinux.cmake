# SPDX-License-Identifier: MIT
# Common part of the Linux cross toolchains: Debian's GNU cross compiler for
# OSTRAND_CROSS_TRIPLET, its root for headers and libraries, and qemu-user
# (OSTRAND_CROSS_QEMU) as the emulator through which ctest runs every test
# program, finding the target's C library and loader under that root.
set(CMAKE_SYSTEM_NAME Linux)

set(OSTRAND_CROSS_ROOT /usr/${OSTRAND_CROSS_TRIPLET})
set(CMAKE_C_COMPILER ${OSTRAND_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${OSTRAND_CROSS_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH ${OSTRAND_CROSS_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${OSTRAND_CROSS_QEMU} -L ${OSTRAND_CROSS_ROOT})
