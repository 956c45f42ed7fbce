# SPDX-License-Identifier: MIT
# 32-bit x86 Linux, cross-built with Debian's i686 GNU toolchain, where size_t
# is 32 bits wide; tests run under qemu-i386.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(OSTRAND_CROSS_TRIPLET i686-linux-gnu)
set(OSTRAND_CROSS_QEMU qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCrossLinux.cmake)
