# ostrand_add_arrangement_test(<name> <file> <rules.cmake>)
# A test that reads the machine code of <file> (a generator expression is
# fine) and checks it against the arrangement that <rules.cmake> describes;
# see CheckArrangement.cmake.  It reports itself skipped in builds that are
# not optimised.  ELF builds only.  GNU objdump (the cross one in a cross build) reads the code
# of either compiler, and its listing is what the check parses.
if(CMAKE_CROSSCOMPILING)
    set(OSTRAND_GNU_OBJDUMP "${CMAKE_OBJDUMP}")
else()
    find_program(OSTRAND_GNU_OBJDUMP NAMES objdump)
endif()

function(ostrand_add_arrangement_test name file rules)
    # The check reads ELF listings; a PE build names its symbols otherwise.
    if(WIN32 OR NOT OSTRAND_GNU_OBJDUMP)
        return()
    endif()
    add_test(NAME ${name}
        COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${OSTRAND_GNU_OBJDUMP} -DFILE=${file}
                -DRULES=${rules} -DCONFIG=$<CONFIG>
                -P ${PROJECT_SOURCE_DIR}/cmake/CheckArrangement.cmake)
    set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED:")
endfunction()
