# SPDX-License-Identifier: MIT
# The checks of the build's machine code and binary tables, all run by one
# tool, cmake/binary-checks/binary_check.py (its help lists the checks):
#
# ostrand_add_binary_check(<test name> <check> <argument>...)
#     a test that runs one check; the arguments may be generator expressions
# ostrand_add_arrangement_test(<test name> <file> <rules.toml>)
#     a test that reads the machine code of <file> and checks it against the
#     arrangement that the rules file describes; it reports itself skipped in
#     builds that are not optimised
#
# The tool reads ELF and PE tables with Debian's python3-pyelftools and
# python3-pefile, so it runs on Debian's interpreter where there is one (as
# the Python package's build does), and the code through GNU objdump (the
# cross one in a cross build), which reads the code of either compiler.
# The interpreter is the build's one (cmake/OstrandPython.cmake); the tool
# needs 3.11, for tomllib, which reads the rules files.
if(NOT Python3_Interpreter_FOUND OR Python3_VERSION VERSION_LESS 3.11)
    message(FATAL_ERROR "The binary checks need Python 3.11 or newer (tomllib), "
                        "found '${Python3_EXECUTABLE}' ${Python3_VERSION}")
endif()
set(OSTRAND_BINARY_CHECK "${CMAKE_CURRENT_LIST_DIR}/binary-checks/binary_check.py")
if(CMAKE_CROSSCOMPILING)
    set(OSTRAND_GNU_OBJDUMP "${CMAKE_OBJDUMP}")
else()
    find_program(OSTRAND_GNU_OBJDUMP NAMES objdump)
endif()

# Windows builds whose PE listings the arrangement check has been proven on.
set(OSTRAND_ARRANGEMENT_PE_PROCESSORS i686 AMD64)

function(ostrand_add_binary_check name check)
    set(objdump "")
    if(OSTRAND_GNU_OBJDUMP)
        set(objdump --objdump "${OSTRAND_GNU_OBJDUMP}")
    endif()
    add_test(NAME ${name}
        COMMAND ${Python3_EXECUTABLE} ${OSTRAND_BINARY_CHECK} ${objdump} ${check} ${ARGN})
endfunction()

function(ostrand_add_arrangement_test name file rules)
    if(NOT OSTRAND_GNU_OBJDUMP OR
       (WIN32 AND NOT CMAKE_SYSTEM_PROCESSOR IN_LIST OSTRAND_ARRANGEMENT_PE_PROCESSORS))
        return()
    endif()
    ostrand_add_binary_check(${name} arrangement --config $<CONFIG> ${rules} ${file})
    set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED:")
endfunction()
