# Makes the locale de_DE.UTF-8 unless it is installed.  Never fails: where it
# cannot be made (no root, no locale sources, not Linux) the test that needs it
# skips itself.
find_program(locale_program locale)
find_program(localedef_program localedef)
if(NOT locale_program OR NOT localedef_program)
    return()
endif()
execute_process(COMMAND "${locale_program}" -a OUTPUT_VARIABLE installed ERROR_QUIET)
string(TOLOWER "${installed}" installed)
if(installed MATCHES "de_de\\.utf-?8")
    return()
endif()
execute_process(COMMAND "${localedef_program}" -i de_DE -f UTF-8 de_DE.UTF-8
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
message(STATUS "localedef de_DE.UTF-8: ${result}")
