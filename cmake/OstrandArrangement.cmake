# SPDX-License-Identifier: MIT
# ostrand_add_arrangement_test(<name> <file> <rules.cmake>)
# A test that reads the machine code of <file> (a generator expression is
# fine) and checks it against the arrangement that <rules.cmake> describes;
# see CheckArrangement.cmake.  It reports itself skipped in builds that are
# not optimised.  GNU objdump (the cross one in a cross build) reads the code
# of either compiler, and its listing is what the check parses: ELF builds,
# and the Windows builds of the processors below.
if(CMAKE_CROSSCOMPILING)
    set(OSTRAND_GNU_OBJDUMP "${CMAKE_OBJDUMP}")
else()
    find_program(OSTRAND_GNU_OBJDUMP NAMES objdump)
endif()

# Windows builds whose PE listings the check has been proven on.
set(OSTRAND_ARRANGEMENT_PE_PROCESSORS i686 AMD64)

function(ostrand_add_arrangement_test name file rules)
    if(NOT OSTRAND_GNU_OBJDUMP)
        return()
    endif()
    if(WIN32 AND NOT CMAKE_SYSTEM_PROCESSOR IN_LIST OSTRAND_ARRANGEMENT_PE_PROCESSORS)
        return()
    endif()
    add_test(NAME ${name}
        COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${OSTRAND_GNU_OBJDUMP} -DFILE=${file}
                -DRULES=${rules} -DCONFIG=$<CONFIG>
                -P ${PROJECT_SOURCE_DIR}/cmake/CheckArrangement.cmake)
    set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED:")
endfunction()
