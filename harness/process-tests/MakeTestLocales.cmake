# SPDX-License-Identifier: MIT
# Makes the locales de_DE.UTF-8 (a decimal comma) and ps_AF.UTF-8 (U+066B,
# two bytes) unless they are installed.  Never fails: where one cannot be made
# (no root, no locale sources, not Linux) the test that needs it skips itself.
find_program(locale_program locale)
find_program(localedef_program localedef)
if(NOT locale_program OR NOT localedef_program)
    return()
endif()
execute_process(COMMAND "${locale_program}" -a OUTPUT_VARIABLE installed ERROR_QUIET)
string(TOLOWER "${installed}" installed)
foreach(locale de_DE ps_AF)
    string(TOLOWER "${locale}" lower)
    if(installed MATCHES "${lower}\\.utf-?8")
        continue()
    endif()
    execute_process(COMMAND "${localedef_program}" -i ${locale} -f UTF-8 ${locale}.UTF-8
        RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
    message(STATUS "localedef ${locale}.UTF-8: ${result}")
endforeach()
