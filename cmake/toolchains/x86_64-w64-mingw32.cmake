# SPDX-License-Identifier: MIT
# 64-bit x86 Windows (x64), cross-built with MinGW-w64 and run under 64-bit
# Wine.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(OSTRAND_MINGW_TRIPLET x86_64-w64-mingw32)
set(OSTRAND_WINE_ARCH win64)
include("${CMAKE_CURRENT_LIST_DIR}/MinGWCrossWindows.cmake")
