# SPDX-License-Identifier: MIT
# 64-bit big-endian IBM Z Linux, cross-built with Debian's s390x GNU toolchain:
# the host on which the little-endian loads must byte-swap; tests run under
# qemu-s390x.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(OSTRAND_CROSS_TRIPLET s390x-linux-gnu)
set(OSTRAND_CROSS_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCrossLinux.cmake)
