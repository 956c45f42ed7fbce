# SPDX-License-Identifier: MIT
# ostrand_prefix_names(<target> <prefix>): every name with linkage that the
# static library <target> defines takes <prefix>, so that two copies built
# with two prefixes live in one program each with its own code and state.
# The C functions take it through CityHash.h and CityHashBatch.h, whose
# macro OSTRAND_NAMESPACE the target's users get too, so that they call them
# by their usual names; the C++ namespace ostrand of the batch code (its
# tables and the path in use) is renamed for the target's own sources alone.
function(ostrand_prefix_names target prefix)
    if(NOT prefix MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
        message(FATAL_ERROR "the prefix of ${target}'s names must be a C identifier, not '${prefix}'")
    endif()
    target_compile_definitions(${target} PUBLIC OSTRAND_NAMESPACE=${prefix}
        PRIVATE ostrand=${prefix}ostrand)
endfunction()
