# Compiles the C consumer with the flags that pkg-config gives for ostrand
# from the installed prefix, and checks what it prints.
include("${CMAKE_CURRENT_LIST_DIR}/ConsumerSupport.cmake")

set(libdir "${PREFIX}/${LIBDIR}")
set(ENV{PKG_CONFIG_PATH} "${libdir}/pkgconfig")
execute_process(COMMAND "${PKG_CONFIG}" --modversion ostrand OUTPUT_VARIABLE version
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(NOT version STREQUAL VERSION)
    message(FATAL_ERROR "ostrand.pc gives version '${version}', the project is ${VERSION}")
endif()
execute_process(COMMAND "${PKG_CONFIG}" --cflags --libs ostrand OUTPUT_VARIABLE flags
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(flags UNIX_COMMAND "${flags}")
separate_arguments(c_flags UNIX_COMMAND "${C_FLAGS} ${EXE_LINKER_FLAGS}")

set(program "${WORK_DIR}/pkg-config-consumer")
file(MAKE_DIRECTORY "${WORK_DIR}")
run_checked("compiling with pkg-config's flags (${flags})"
    "${C_COMPILER}" ${c_flags} -std=c99 -pedantic -Wall -Wextra -Werror
    "${CMAKE_CURRENT_LIST_DIR}/consumer.c" -o "${program}" ${flags})
expect_output("${EXPECTED_C_LINE}" ${CMAKE_COMMAND} -E env "LD_LIBRARY_PATH=${libdir}" "${program}")
