# SPDX-License-Identifier: MIT
# Warnings as errors on every compiler the project builds with (g++, clang, MinGW).
add_library(ostrand_warnings INTERFACE)
target_compile_options(ostrand_warnings INTERFACE
    $<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>:-Wall -Wextra -Werror>
    $<$<COMPILE_LANG_AND_ID:C,GNU,Clang>:-Wall -Wextra -Werror>)
