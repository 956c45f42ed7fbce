# SPDX-License-Identifier: MIT
# The part of the two Windows toolchains that does not depend on the processor:
# MinGW-w64 cross compilers, static run-time libraries, and Wine as the
# emulator.  The including file sets OSTRAND_MINGW_TRIPLET and
# OSTRAND_WINE_ARCH (win32 or win64) first.
#
# Everything links the compiler's run-time libraries statically, so that the
# programs and the shared library import system DLLs only.  ctest runs every
# test program through cmake/wine-run.sh, in a Wine prefix inside the build
# directory (<build>/wine/win32 or win64), so that nothing of a build is
# written into the source tree; OSTRAND_WINE_PREFIX names another.
set(CMAKE_SYSTEM_NAME Windows)

# The POSIX thread model: the other one has no std::mutex in this compiler
# generation, and GoogleTest needs it.  -static links its thread library in.
set(CMAKE_C_COMPILER ${OSTRAND_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OSTRAND_MINGW_TRIPLET}-g++-posix)
set(CMAKE_ASM_COMPILER ${OSTRAND_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_RC_COMPILER ${OSTRAND_MINGW_TRIPLET}-windres)
set(CMAKE_OBJDUMP ${OSTRAND_MINGW_TRIPLET}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${OSTRAND_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(OSTRAND_STATIC_RUNTIME "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${OSTRAND_STATIC_RUNTIME}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${OSTRAND_STATIC_RUNTIME}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${OSTRAND_STATIC_RUNTIME}")

get_filename_component(OSTRAND_TOOLCHAIN_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(OSTRAND_WINE_RUN "${OSTRAND_TOOLCHAIN_SOURCE_DIR}/cmake/wine-run.sh")
set(OSTRAND_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine/${OSTRAND_WINE_ARCH}"
    CACHE PATH "The Wine prefix that the tests of this build run in (made on first use)")
set(CMAKE_CROSSCOMPILING_EMULATOR "${OSTRAND_WINE_RUN}" "${OSTRAND_WINE_ARCH}" "${OSTRAND_WINE_PREFIX}")
