# 64-bit big-endian IBM Z Linux, cross-built with Debian's s390x GNU toolchain:
# the host on which the little-endian loads must byte-swap.  ctest runs every
# test program under qemu-s390x, which finds the s390x C library and loader
# under the cross toolchain's root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)

set(OSTRAND_CROSS_TRIPLET s390x-linux-gnu)
set(OSTRAND_CROSS_ROOT /usr/${OSTRAND_CROSS_TRIPLET})
set(CMAKE_C_COMPILER ${OSTRAND_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${OSTRAND_CROSS_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH ${OSTRAND_CROSS_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L ${OSTRAND_CROSS_ROOT})
