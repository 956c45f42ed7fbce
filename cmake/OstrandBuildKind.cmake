# SPDX-License-Identifier: MIT
# What kind of build this is, decided once for every room:
#
# OSTRAND_SANITIZED          ON where the C or C++ flags build with a
#                            sanitizer (the asan and fuzz presets); rooms whose
#                            programs are loaded by processes without the
#                            sanitizer runtime (Python, the databases, Node)
#                            leave themselves out, and the slow tests shrink
# OSTRAND_ADDRESS_SANITIZED  ON where that sanitizer includes address, which
#                            the fuzzer's instrumentation needs
set(ostrand_flags "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS}")
if(ostrand_flags MATCHES "-fsanitize=")
    set(OSTRAND_SANITIZED ON)
else()
    set(OSTRAND_SANITIZED OFF)
endif()
if(ostrand_flags MATCHES "-fsanitize=[^ ]*address")
    set(OSTRAND_ADDRESS_SANITIZED ON)
else()
    set(OSTRAND_ADDRESS_SANITIZED OFF)
endif()
unset(ostrand_flags)
