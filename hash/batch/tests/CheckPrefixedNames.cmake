# SPDX-License-Identifier: MIT
# Every name that ARCHIVE defines for other objects to link to, C or C++,
# carries PREFIX: a weak definition (an inline function's copy, the same in
# every object) is the only exception, since the linker keeps one of equal
# copies.
execute_process(COMMAND "${NM}" --defined-only -g "${ARCHIVE}"
    OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" lines "${listing}")
set(unprefixed "")
set(prefixed 0)
foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[0-9a-fA-F]* *([A-Za-z]) (.+)$")
        continue()
    endif()
    set(type "${CMAKE_MATCH_1}")
    set(name "${CMAKE_MATCH_2}")
    if(type MATCHES "^[WVwvu]$")
        continue()
    endif()
    if(name MATCHES "^_*${PREFIX}" OR name MATCHES "^_Z.*[0-9]+${PREFIX}")
        math(EXPR prefixed "${prefixed} + 1")
    else()
        list(APPEND unprefixed "${type} ${name}")
    endif()
endforeach()
if(unprefixed)
    string(REPLACE ";" "\n  " unprefixed "${unprefixed}")
    message(FATAL_ERROR "${ARCHIVE} defines names without the prefix ${PREFIX}:\n  ${unprefixed}")
endif()
if(prefixed LESS 30)
    message(FATAL_ERROR "${ARCHIVE}: only ${prefixed} prefixed names, the listing was not read:\n${listing}")
endif()
message(STATUS "${prefixed} names, each with the prefix ${PREFIX}")
