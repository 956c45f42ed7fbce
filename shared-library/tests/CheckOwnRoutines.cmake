# cmake -DOBJDUMP=<objdump> -DLIBRARY=<file> -DCONFIG=<build type> -P CheckOwnRoutines.cmake
#
# The library's arrangement holds in its optimised machine code: each
# composite step is a routine of its own that its callers really call, no
# one-line primitive survives as a routine, and the hash code calls nothing
# but its own routines.  Only optimised builds promise this.
cmake_minimum_required(VERSION 3.25)
if(NOT CONFIG MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    message(STATUS "SKIPPED: '${CONFIG}' is not an optimised build")
    return()
endif()

execute_process(COMMAND "${OBJDUMP}" -d --demangle "${LIBRARY}"
    OUTPUT_VARIABLE text ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -d --demangle ${LIBRARY} failed (${rc}): ${err}")
endif()
# Square brackets and semicolons would upset CMake's lists.
string(REGEX REPLACE "[][;]" "_" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

set(exports CityHash32 CityHash64 CityHash64WithSeed CityHash64WithSeeds CityHash128
    CityHash128WithSeed)
# Own routines by name and parameter count, so that the two forms of the
# 32-byte mixing step are told apart and HashLen16 is the form with a multiplier.
set(routines Hash32Len0to4/2 Hash32Len5to12/2 Hash32Len13to24/2 Hash128to64/1 HashLen16/3
    HashLen0to16/2 HashLen17to32/2 HashLen33to64/2 WeakHashLen32WithSeeds/6
    WeakHashLen32WithSeeds/3 CityMurmur/3)
# caller>callee: every own routine is called, from where the arrangement calls it.
set(expected_calls
    CityHash32>Hash32Len0to4/2 CityHash32>Hash32Len5to12/2 CityHash32>Hash32Len13to24/2
    CityHash64>HashLen0to16/2 CityHash64>HashLen17to32/2 CityHash64>HashLen33to64/2
    CityHash64>WeakHashLen32WithSeeds/3 CityHash64>Hash128to64/1
    CityHash64WithSeed>CityHash64 CityHash64WithSeed>Hash128to64/1
    CityHash64WithSeeds>CityHash64 CityHash64WithSeeds>Hash128to64/1
    CityHash128>CityHash128WithSeed CityHash128WithSeed>CityMurmur/3
    CityHash128WithSeed>WeakHashLen32WithSeeds/3 CityHash128WithSeed>Hash128to64/1
    CityMurmur/3>HashLen0to16/2 CityMurmur/3>Hash128to64/1
    HashLen0to16/2>HashLen16/3 HashLen17to32/2>HashLen16/3
    WeakHashLen32WithSeeds/3>WeakHashLen32WithSeeds/6)
# Targets outside the hash code that instrumented or 32-bit PIC code may call.
set(tolerated_target "^(__(asan|ubsan|sanitizer)_|__x86\\.get_pc_thunk\\.)")

# routine_key(<demangled symbol> <out>): the export's name, or for a routine
# in the source's own namespaces "name/parameter count"; empty for the rest.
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
set(calls "")
set(current "")
set(byte_swaps "")
foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-f]+ <(.+)>:$")
        routine_key("${CMAKE_MATCH_1}" current)
        if(current MATCHES "^foreign:" OR (current MATCHES "/" AND NOT current IN_LIST routines))
            list(APPEND failures "a routine that the arrangement writes out: ${current}")
        elseif(current)
            list(APPEND found "${current}")
        endif()
    elseif(current AND line MATCHES "^ *[0-9a-f]+:[ \t][^\t]*\t([a-z][a-z0-9.]*)")
        set(mnemonic "${CMAKE_MATCH_1}")
        if(mnemonic MATCHES "^(bswap|movbe)")
            list(APPEND byte_swaps "${current}")
        endif()
        set(target "")
        if(line MATCHES "\t${mnemonic}[^<]*<(.+)>$")
            set(target "${CMAKE_MATCH_1}")
        endif()
        # A reference to the start of a symbol, not to an offset inside one.
        if(target AND NOT target MATCHES "\\+0x[0-9a-f]+$")
            routine_key("${target}" target_key)
            if(target_key AND NOT target_key MATCHES "^foreign:")
                list(APPEND calls "${current}>${target_key}")
            elseif(NOT target MATCHES "${tolerated_target}")
                list(APPEND failures "${current} refers to ${target}")
            endif()
        endif()
    endif()
endforeach()

foreach(routine IN LISTS routines exports)
    if(NOT routine IN_LIST found)
        list(APPEND failures "no routine ${routine}")
    endif()
endforeach()
foreach(call IN LISTS expected_calls)
    if(NOT call IN_LIST calls)
        list(APPEND failures "no call ${call}")
    endif()
endforeach()
# On x86 the byte reversals must be the processor's byte swap.
if(text MATCHES "file format elf(32-i386|64-x86-64)")
    foreach(routine HashLen33to64/2 CityHash32)
        if(NOT routine IN_LIST byte_swaps)
            list(APPEND failures "no byte-swap instruction in ${routine}")
        endif()
    endforeach()
endif()

if(failures)
    list(REMOVE_DUPLICATES failures)
    list(JOIN failures "\n  " report)
    message(FATAL_ERROR "The library's machine code departs from its arrangement:\n  ${report}")
endif()
list(REMOVE_DUPLICATES calls)
list(LENGTH calls call_count)
message(STATUS "${call_count} distinct calls between the six functions and their own routines")
