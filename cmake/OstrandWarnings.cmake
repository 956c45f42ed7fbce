# SPDX-License-Identifier: MIT
# Warnings on every compiler the project builds with (g++, clang, MinGW), as
# errors where Ostrand is the project being built: as a subdirectory of
# another project, whose own flags may ask for more warnings, they stay
# warnings.
option(OSTRAND_WARNINGS_AS_ERRORS "Compile with -Werror" ${PROJECT_IS_TOP_LEVEL})
add_library(ostrand_warnings INTERFACE)
target_compile_options(ostrand_warnings INTERFACE
    $<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>:-Wall -Wextra>
    $<$<COMPILE_LANG_AND_ID:C,GNU,Clang>:-Wall -Wextra>)
if(OSTRAND_WARNINGS_AS_ERRORS)
    target_compile_options(ostrand_warnings INTERFACE $<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang>:-Werror>
        $<$<COMPILE_LANG_AND_ID:C,GNU,Clang>:-Werror>)
endif()
