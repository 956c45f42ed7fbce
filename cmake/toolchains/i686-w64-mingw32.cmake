# 32-bit x86 Windows, cross-built with MinGW-w64 and run under Wine.
#
# Everything links the compiler's run-time libraries statically, so that the
# programs and the shared library import system DLLs only.  ctest runs every
# test program through cmake/wine-run.sh, with a Wine prefix of the build's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(OSTRAND_MINGW_TRIPLET i686-w64-mingw32)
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

set(OSTRAND_WINE_RUN "${CMAKE_CURRENT_LIST_DIR}/../wine-run.sh")
set(OSTRAND_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix")
set(CMAKE_CROSSCOMPILING_EMULATOR "${OSTRAND_WINE_RUN}" "${OSTRAND_WINE_PREFIX}")
