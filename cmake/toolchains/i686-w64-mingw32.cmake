# SPDX-License-Identifier: MIT
# 32-bit x86 Windows, cross-built with MinGW-w64 and run under 32-bit Wine.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(OSTRAND_MINGW_TRIPLET i686-w64-mingw32)
set(OSTRAND_WINE_ARCH win32)
include("${CMAKE_CURRENT_LIST_DIR}/MinGWCrossWindows.cmake")
