# SPDX-License-Identifier: MIT
# Compiles the C consumer with the flags that pkg-config gives from the
# installed prefix, and checks what it prints, started without any help to
# the loader: through ostrand.pc with the library's directory as run path,
# through ostrand-static.pc, which needs no library at run time, and fully
# static through ostrand.pc --static, which takes libOstrand.a beside the
# shared library; and the batch functions through ostrand-batch.pc.
include("${CMAKE_CURRENT_LIST_DIR}/ConsumerSupport.cmake")
unset(ENV{LD_LIBRARY_PATH})

set(ENV{PKG_CONFIG_PATH} "${PREFIX}/${LIBDIR}/pkgconfig")
separate_arguments(c_flags UNIX_COMMAND "${C_FLAGS} ${EXE_LINKER_FLAGS}")
file(MAKE_DIRECTORY "${WORK_DIR}")

foreach(module IN ITEMS ostrand ostrand-static)
    execute_process(COMMAND "${PKG_CONFIG}" --modversion ${module} OUTPUT_VARIABLE version
        OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    if(NOT version STREQUAL VERSION)
        message(FATAL_ERROR "${module}.pc gives version '${version}', the project is ${VERSION}")
    endif()
    set(program "${WORK_DIR}/pkg-config-consumer-${module}")
    if(module STREQUAL "ostrand-static" AND SANITIZED)
        # A sanitized C++ object needs the sanitizers' C++ run-time, which
        # only the C++ driver links in.
        separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS} ${EXE_LINKER_FLAGS}")
        foreach(part IN ITEMS cflags libs)
            execute_process(COMMAND "${PKG_CONFIG}" --${part} ${module} OUTPUT_VARIABLE ${part}
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
            separate_arguments(${part} UNIX_COMMAND "${${part}}")
        endforeach()
        run_checked("compiling with ${module}'s flags (${cflags})"
            "${C_COMPILER}" ${c_flags} -std=c99 -pedantic -Wall -Wextra -Werror -c
            "${CMAKE_CURRENT_LIST_DIR}/consumer.c" -o "${program}.o" ${cflags})
        run_checked("linking with ${module}'s flags (${libs})"
            "${CXX_COMPILER}" ${cxx_flags} "${program}.o" -o "${program}" ${libs})
    else()
        execute_process(COMMAND "${PKG_CONFIG}" --cflags --libs ${module} OUTPUT_VARIABLE flags
            OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        separate_arguments(flags UNIX_COMMAND "${flags}")
        if(module STREQUAL "ostrand")
            execute_process(COMMAND "${PKG_CONFIG}" --variable=libdir ${module} OUTPUT_VARIABLE libdir
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
            list(APPEND flags "-Wl,-rpath,${libdir}")
        endif()
        run_checked("compiling with ${module}'s flags (${flags})"
            "${C_COMPILER}" ${c_flags} -std=c99 -pedantic -Wall -Wextra -Werror
            "${CMAKE_CURRENT_LIST_DIR}/consumer.c" -o "${program}" ${flags})
    endif()
    expect_output("${EXPECTED_C_LINE}" "${program}")
endforeach()

# The batch functions through ostrand-batch.pc, which brings ostrand.pc's
# flags: both shared libraries, found through the run path.
execute_process(COMMAND "${PKG_CONFIG}" --cflags --libs ostrand-batch OUTPUT_VARIABLE flags
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(flags UNIX_COMMAND "${flags}")
execute_process(COMMAND "${PKG_CONFIG}" --variable=libdir ostrand-batch OUTPUT_VARIABLE libdir
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS} ${EXE_LINKER_FLAGS}")
set(program "${WORK_DIR}/pkg-config-consumer-ostrand-batch")
run_checked("compiling with ostrand-batch's flags (${flags})"
    "${CXX_COMPILER}" ${cxx_flags} -std=c++17 -pedantic -Wall -Wextra -Werror
    "${CMAKE_CURRENT_LIST_DIR}/batch_consumer.cpp" -o "${program}" ${flags} "-Wl,-rpath,${libdir}")
expect_output("${EXPECTED_BATCH_LINE}" "${program}")

# cc -static with ostrand.pc, as with any library whose archive lies beside
# its shared object (a sanitized build has no static run-time to link).
if(NOT SANITIZED)
    execute_process(COMMAND "${PKG_CONFIG}" --static --cflags --libs ostrand OUTPUT_VARIABLE flags
        OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    set(program "${WORK_DIR}/pkg-config-consumer-fully-static")
    run_checked("linking -static with ostrand.pc's flags (${flags})"
        "${C_COMPILER}" ${c_flags} -static -std=c99 -pedantic -Wall -Wextra -Werror
        "${CMAKE_CURRENT_LIST_DIR}/consumer.c" -o "${program}" ${flags})
    expect_output("${EXPECTED_C_LINE}" "${program}")
endif()
