# SPDX-License-Identifier: MIT
# cmake -DOBJDUMP=<objdump> -DFILE=<object, archive or library> -DRULES=<rules.cmake>
#       -DCONFIG=<build type> -P CheckArrangement.cmake
#
# Checks that the optimised machine code of one arrangement of the hash core
# keeps its arrangement: every routine of its own exists exactly once under its
# own name and is called from where the arrangement calls it, with a call and
# a return (never a jump that leaves the callee to return to the caller's
# caller); no written-out step survives as a routine and no copy the compiler
# made of a routine (a .part, .isra, .constprop or .cold clone) stands in for
# one; the code refers to nothing but its own routines; and the instructions
# the arrangement asks for (or forbids) are there (or absent).  A compiler
# that quietly folded an arrangement would make the benchmark lie.  Only
# optimised builds promise this.
#
# It reads GNU objdump's listing of ELF (x86, s390x) and PE (x86) files alike:
# objdump drops the underscore that 32-bit x86 PE puts before every C name.
#
# The rules file sets:
#   routines            every routine the code may hold: the exported names, and
#                       the routines of the anonymous namespace as "name/parameter count"
#   calls               "caller>callee" pairs that must occur as calls
#   absent_calls        "caller>callee" pairs that must not occur
#   byte_swap_in        routines that must use the processor's byte swap (x86)
#   no_byte_swap        TRUE when no byte-swap instruction may occur at all (x86)
#   x86_required        regular expressions every x86 listing must match
#   x86_forbidden       regular expressions no x86 listing may match
#   x86_64_required, x86_64_forbidden, i386_required, i386_forbidden
#                       the same for 64-bit or 32-bit x86 listings only
cmake_minimum_required(VERSION 3.25)
if(NOT CONFIG MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    message(STATUS "SKIPPED: '${CONFIG}' is not an optimised build")
    return()
endif()
execute_process(COMMAND "${OBJDUMP}" -d -r --demangle "${FILE}"
    OUTPUT_VARIABLE text ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -d -r --demangle ${FILE} failed (${rc}): ${err}")
endif()
# Square brackets and semicolons would upset CMake's lists.
string(REGEX REPLACE "[][;]" "_" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

set(architecture "")
if(text MATCHES "file format (elf64-x86-64|pei?-x86-64)")
    set(architecture x86_64)
elseif(text MATCHES "file format (elf32-i386|pei?-i386)")
    set(architecture i386)
endif()

set(exports CityHash32 CityHash64 CityHash64WithSeed CityHash64WithSeeds CityHash128
    CityHash128WithSeed)
include("${RULES}")
# Targets outside the hash code that instrumented or 32-bit PIC code may call.
set(tolerated_target "^(__(asan|ubsan|sanitizer)_|__x86\\.get_pc_thunk\\.)")
# A routine that the compiler derived from another: GCC's "name.part.0" or
# "name.cold" of a C name, "name(...) [clone .isra.0]" of a C++ name.
set(c_clone "^([A-Za-z0-9_]+)\\.(part|isra|constprop|cold|lto_priv)")
set(cxx_clone "^(.*\\)) _clone ")

# routine_key(<demangled symbol> <out>): the export's name, or for a routine
# of the anonymous namespace "name/parameter count"; "foreign:<symbol>" for
# other C++ names; empty for the rest.  A relocation may name a 32-bit PE
# symbol with its underscore.
function(routine_key symbol out)
    set(key "")
    if(symbol MATCHES "^\\(anonymous namespace\\)::([A-Za-z0-9_]+)\\((.*)\\)$")
        set(name "${CMAKE_MATCH_1}")
        string(REGEX REPLACE "[^,]" "" commas "${CMAKE_MATCH_2}")
        string(LENGTH "${commas}" count)
        math(EXPR count "${count} + 1")
        set(key "${name}/${count}")
    elseif(symbol MATCHES "::")
        set(key "foreign:${symbol}")
    elseif(symbol IN_LIST exports)
        set(key "${symbol}")
    elseif(symbol MATCHES "^_(.+)$")
        set(name "${CMAKE_MATCH_1}")
        if(name IN_LIST exports)
            set(key "${name}")
        endif()
    endif()
    set(${out} "${key}" PARENT_SCOPE)
endfunction()

set(failures "")
set(found "")
set(found_calls "")
set(current "")
set(byte_swaps "")
# A branch whose target is not known until the next line: a relocation there
# names the real target (calls left to the linker); otherwise the target is
# the one that objdump printed.  Kind is "call" or "jump".
set(pending_kind "")
set(pending_target "")

# take_branch(<kind> <target symbol>): records the call, or the tail jump,
# that the current routine makes to <target symbol>.
macro(take_branch kind symbol)
    routine_key("${symbol}" target_key)
    if(target_key AND NOT target_key MATCHES "^foreign:")
        if("${kind}" STREQUAL "call")
            list(APPEND found_calls "${current}>${target_key}")
        elseif(NOT target_key STREQUAL current)
            list(APPEND failures "${current} jumps to ${target_key} instead of calling it")
        endif()
    elseif(NOT "${symbol}" MATCHES "${tolerated_target}")
        list(APPEND failures "${current} ${kind}s ${symbol}")
    endif()
endmacro()

macro(flush_pending_branch)
    if(pending_kind)
        if(NOT pending_target MATCHES "\\+0x[0-9a-f]+$")
            take_branch("${pending_kind}" "${pending_target}")
        endif()
        set(pending_kind "")
    endif()
endmacro()

foreach(line IN LISTS lines)
    if(current AND pending_kind
       AND line MATCHES "^\t+[0-9a-f]+:[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]+(.+)$")
        # The relocation of the branch just before: its symbol, less the
        # addend, is the target.
        string(REGEX REPLACE "[+-]0x[0-9a-f]+$" "" symbol "${CMAKE_MATCH_2}")
        take_branch("${pending_kind}" "${symbol}")
        set(pending_kind "")
        continue()
    endif()
    flush_pending_branch()
    if(line MATCHES "^[0-9a-f]+ <(.+)>:$")
        set(symbol "${CMAKE_MATCH_1}")
        set(original "")
        if(symbol MATCHES "${c_clone}")
            set(original "${CMAKE_MATCH_1}")
        elseif(symbol MATCHES "${cxx_clone}")
            set(original "${CMAKE_MATCH_1}")
        endif()
        if(original)
            routine_key("${original}" original)
            if(original AND NOT original MATCHES "^foreign:")
                list(APPEND failures "a copy of ${original} that the compiler made: ${symbol}")
            endif()
            set(current "")
            continue()
        endif()
        routine_key("${symbol}" current)
        if(current MATCHES "^foreign:" OR (current MATCHES "/" AND NOT current IN_LIST routines))
            list(APPEND failures "a routine that the arrangement writes out: ${current}")
        elseif(current)
            list(APPEND found "${current}")
        endif()
    elseif(current AND line MATCHES "^ *[0-9a-f]+:[ \t][^\t]*\t([a-z][a-z0-9.]*)(.*)$")
        set(mnemonic "${CMAKE_MATCH_1}")
        set(operands "${CMAKE_MATCH_2}")
        # Branch prefixes of x86 code built for control-flow protection.
        if(mnemonic MATCHES "^(bnd|notrack)$" AND operands MATCHES "^ +([a-z][a-z0-9.]*)(.*)$")
            set(mnemonic "${CMAKE_MATCH_1}")
            set(operands "${CMAKE_MATCH_2}")
        endif()
        if(mnemonic MATCHES "^(bswap|movbe)")
            list(APPEND byte_swaps "${current}")
        endif()
        set(target "")
        if(operands MATCHES "<(.+)>$")
            set(target "${CMAKE_MATCH_1}")
        endif()
        if(NOT target)
            continue()
        endif()
        # Calls: x86 call, s390x branch and save.  Jumps: x86 jmp and jcc,
        # s390x j, jg and their conditional forms, brc and brcl.
        if(mnemonic MATCHES "^(call|bras)")
            set(pending_kind call)
            set(pending_target "${target}")
        elseif(mnemonic MATCHES "^(j|brc)")
            set(pending_kind jump)
            set(pending_target "${target}")
        elseif(NOT target MATCHES "\\+0x[0-9a-f]+$")
            # Any other reference to the start of a symbol: an address taken.
            routine_key("${target}" target_key)
            if(NOT target_key OR target_key MATCHES "^foreign:")
                if(NOT target MATCHES "${tolerated_target}")
                    list(APPEND failures "${current} refers to ${target}")
                endif()
            endif()
        endif()
    endif()
endforeach()
flush_pending_branch()

foreach(routine IN LISTS routines)
    list(FIND found "${routine}" first)
    if(first EQUAL -1)
        list(APPEND failures "no routine ${routine}")
        continue()
    endif()
    set(others "${found}")
    list(REMOVE_AT others ${first})
    if(routine IN_LIST others)
        list(APPEND failures "more than one routine ${routine}")
    endif()
endforeach()
foreach(call IN LISTS calls)
    if(NOT call IN_LIST found_calls)
        list(APPEND failures "no call ${call}")
    endif()
endforeach()
foreach(call IN LISTS absent_calls)
    if(call IN_LIST found_calls)
        list(APPEND failures "a call the arrangement does not make: ${call}")
    endif()
endforeach()
if(architecture)
    foreach(routine IN LISTS byte_swap_in)
        if(NOT routine IN_LIST byte_swaps)
            list(APPEND failures "no byte-swap instruction in ${routine}")
        endif()
    endforeach()
    if(no_byte_swap AND byte_swaps)
        list(REMOVE_DUPLICATES byte_swaps)
        list(APPEND failures "byte-swap instructions in ${byte_swaps}")
    endif()
    foreach(pattern IN LISTS x86_required ${architecture}_required)
        if(NOT text MATCHES "${pattern}")
            list(APPEND failures "nothing matches /${pattern}/")
        endif()
    endforeach()
    foreach(pattern IN LISTS x86_forbidden ${architecture}_forbidden)
        if(text MATCHES "${pattern}")
            list(APPEND failures "something matches /${pattern}/")
        endif()
    endforeach()
endif()

if(failures)
    list(REMOVE_DUPLICATES failures)
    list(JOIN failures "\n  " report)
    message(FATAL_ERROR "${FILE}: the machine code departs from its arrangement:\n  ${report}")
endif()
list(REMOVE_DUPLICATES found_calls)
list(LENGTH found_calls call_count)
message(STATUS "${FILE}: ${call_count} distinct calls between the six functions and their own routines")
