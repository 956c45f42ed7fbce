# SPDX-License-Identifier: MIT
# Reproducible Windows binaries and packages: the time stamps that a PE file
# and the ZIP's entries carry follow SOURCE_DATE_EPOCH, the variable of
# reproducible builds, as it stood when the build was configured (or in the
# environment of the build, which the linker reads itself); without it the PE
# headers carry 0, so that two builds of the same sources still give the same
# bytes.  Included by the top-level project before its targets on Windows.
set(OSTRAND_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}" CACHE STRING
    "Seconds since 1970 for the time stamps of the Windows binaries and ZIP (empty: none)")
if(NOT OSTRAND_SOURCE_DATE_EPOCH MATCHES "^([0-9]+)?$")
    message(FATAL_ERROR "OSTRAND_SOURCE_DATE_EPOCH must be a number of seconds, not '${OSTRAND_SOURCE_DATE_EPOCH}'")
endif()
if(MINGW)
    if(OSTRAND_SOURCE_DATE_EPOCH STREQUAL "")
        add_link_options(LINKER:--no-insert-timestamp)
    else()
        # GNU ld takes the time stamp from the environment.
        foreach(language IN ITEMS C CXX)
            set(CMAKE_${language}_LINKER_LAUNCHER
                "${CMAKE_COMMAND}" -E env "SOURCE_DATE_EPOCH=${OSTRAND_SOURCE_DATE_EPOCH}")
        endforeach()
    endif()
endif()
