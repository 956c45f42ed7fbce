# cmake -DOBJDUMP=<objdump> -DFILE=<object, archive or library> -DRULES=<rules.cmake>
#       -DCONFIG=<build type> -P CheckArrangement.cmake
#
# Checks that the optimised machine code of one arrangement of the hash core
# keeps its arrangement: every routine of its own exists and is called from
# where the arrangement calls it, no written-out step survives as a routine,
# the code refers to nothing but its own routines, and the instructions the
# arrangement asks for (or forbids) are there (or absent).  A compiler that
# quietly folded an arrangement would make the benchmark lie.  Only optimised
# builds promise this.
#
# The rules file sets:
#   routines            every routine the code may hold: the exported names, and
#                       the routines of the anonymous namespace as "name/parameter count"
#   calls               "caller>callee" pairs that must occur (a tail jump counts)
#   absent_calls        "caller>callee" pairs that must not occur
#   byte_swap_in        routines that must use the processor's byte swap (x86)
#   no_byte_swap        TRUE when no byte-swap instruction may occur at all (x86)
#   x86_64_required     regular expressions the x86-64 listing must match
#   x86_64_forbidden    regular expressions the x86-64 listing must not match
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

set(exports CityHash32 CityHash64 CityHash64WithSeed CityHash64WithSeeds CityHash128
    CityHash128WithSeed)
include("${RULES}")
# Targets outside the hash code that instrumented or 32-bit PIC code may call.
set(tolerated_target "^(__(asan|ubsan|sanitizer)_|__x86\\.get_pc_thunk\\.)")

# routine_key(<demangled symbol> <out>): the export's name, or for a routine
# of the anonymous namespace "name/parameter count"; empty for the rest.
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
    endif()
    set(${out} "${key}" PARENT_SCOPE)
endfunction()

set(failures "")
set(found "")
set(found_calls "")
set(current "")
set(byte_swaps "")
set(unresolved_branch FALSE)
foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-f]+ <(.+)>:$")
        routine_key("${CMAKE_MATCH_1}" current)
        if(current MATCHES "^foreign:" OR (current MATCHES "/" AND NOT current IN_LIST routines))
            list(APPEND failures "a routine that the arrangement writes out: ${current}")
        elseif(current)
            list(APPEND found "${current}")
        endif()
    elseif(current AND line MATCHES "^[ \t]+[0-9a-f]+:[ \t]+(R_[A-Z0-9_]+)[ \t]+(.+)$")
        # A call that the assembler left to the linker: a PLT relocation, or
        # any relocation of the call or jump instruction just before.  Its
        # target is the relocation's symbol, less the addend.
        set(relocation_type "${CMAKE_MATCH_1}")
        set(relocation_symbol "${CMAKE_MATCH_2}")
        set(is_call_target FALSE)
        if(relocation_type MATCHES "PLT" OR unresolved_branch)
            set(is_call_target TRUE)
        endif()
        set(unresolved_branch FALSE)
        if(NOT is_call_target)
            continue()
        endif()
        string(REGEX REPLACE "[+-]0x[0-9a-f]+$" "" symbol "${relocation_symbol}")
        routine_key("${symbol}" target_key)
        if(target_key AND NOT target_key MATCHES "^foreign:")
            list(APPEND found_calls "${current}>${target_key}")
        elseif(NOT symbol MATCHES "${tolerated_target}")
            list(APPEND failures "${current} calls ${symbol}")
        endif()
    elseif(current AND line MATCHES "^ *[0-9a-f]+:[ \t][^\t]*\t([a-z][a-z0-9.]*)")
        set(mnemonic "${CMAKE_MATCH_1}")
        set(unresolved_branch FALSE)
        if(mnemonic MATCHES "^(bswap|movbe)")
            list(APPEND byte_swaps "${current}")
        endif()
        set(target "")
        if(line MATCHES "\t${mnemonic}[^<]*<(.+)>$")
            set(target "${CMAKE_MATCH_1}")
        endif()
        # A branch that the assembler left to the linker points into its own
        # routine; the relocation on the next line names the target.
        if(target MATCHES "\\+0x[0-9a-f]+$" AND mnemonic MATCHES "^(call|jmp|brasl|jg)")
            set(unresolved_branch TRUE)
        endif()
        # A reference to the start of a symbol, not to an offset inside one.
        if(target AND NOT target MATCHES "\\+0x[0-9a-f]+$")
            routine_key("${target}" target_key)
            if(target_key AND NOT target_key MATCHES "^foreign:")
                list(APPEND found_calls "${current}>${target_key}")
            elseif(NOT target MATCHES "${tolerated_target}")
                list(APPEND failures "${current} refers to ${target}")
            endif()
        endif()
    endif()
endforeach()

foreach(routine IN LISTS routines)
    if(NOT routine IN_LIST found)
        list(APPEND failures "no routine ${routine}")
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
if(text MATCHES "file format elf(32-i386|64-x86-64)")
    foreach(routine IN LISTS byte_swap_in)
        if(NOT routine IN_LIST byte_swaps)
            list(APPEND failures "no byte-swap instruction in ${routine}")
        endif()
    endforeach()
    if(no_byte_swap AND byte_swaps)
        list(REMOVE_DUPLICATES byte_swaps)
        list(APPEND failures "byte-swap instructions in ${byte_swaps}")
    endif()
endif()
if(text MATCHES "file format elf64-x86-64")
    foreach(pattern IN LISTS x86_64_required)
        if(NOT text MATCHES "${pattern}")
            list(APPEND failures "nothing matches /${pattern}/")
        endif()
    endforeach()
    foreach(pattern IN LISTS x86_64_forbidden)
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
