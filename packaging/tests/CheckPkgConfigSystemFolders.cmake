# SPDX-License-Identifier: MIT
# Installs the libraries into a prefix that pkgconf is told is the system's,
# beside a library of the system whose name a user's own folder holds too,
# and links a program as a Makefile would: pkg-config's flags first, then the
# user's folder.  ostrand.pc must give -lOstrand alone, so that the linker
# takes the user's copy, not the system's.
include("${CMAKE_CURRENT_LIST_DIR}/ConsumerSupport.cmake")
unset(ENV{LD_LIBRARY_PATH})

set(work "${WORK_DIR}/system-folders")
set(system "${work}/usr")
set(system_lib "${system}/${LIBDIR}")
set(own "${work}/own")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${own}" "${system_lib}")
foreach(component IN ITEMS runtime development)
    run_checked("cmake --install --component ${component}"
        ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${system}" --component ${component})
endforeach()

# Each copy of libclash.so has a run-time name of its own, so that the program
# shows which one the linker took.
separate_arguments(c_flags UNIX_COMMAND "${C_FLAGS}")
foreach(copy IN ITEMS own system)
    set(folder "${${copy}}")
    if(copy STREQUAL "system")
        set(folder "${system_lib}")
    endif()
    run_checked("building the ${copy} libclash.so"
        "${C_COMPILER}" ${c_flags} -shared -fPIC "-DCLASH_ORIGIN=\"${copy}\""
        "-Wl,-soname,libclash-${copy}.so.1" "${CMAKE_CURRENT_LIST_DIR}/system-folders/Clash.c"
        -o "${folder}/libclash-${copy}.so.1")
    file(CREATE_LINK "libclash-${copy}.so.1" "${folder}/libclash.so" SYMBOLIC)
endforeach()

set(ENV{PKG_CONFIG_PATH} "${system_lib}/pkgconfig")
set(ENV{PKG_CONFIG_SYSTEM_LIBRARY_PATH} "${system_lib}")
set(ENV{PKG_CONFIG_SYSTEM_INCLUDE_PATH} "${system}/${INCLUDEDIR}")
execute_process(COMMAND "${PKG_CONFIG}" --libs ostrand OUTPUT_VARIABLE libs
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${PKG_CONFIG}" --cflags ostrand OUTPUT_VARIABLE cflags
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(libs UNIX_COMMAND "${libs}")
separate_arguments(cflags UNIX_COMMAND "${cflags}")
# The compiler searches the system's folders as it does /usr/lib and /usr/include.
set(ENV{LIBRARY_PATH} "${system_lib}")
set(ENV{CPATH} "${system}/${INCLUDEDIR}")
set(program "${work}/program")
run_checked("linking with ostrand.pc's flags (${libs}) before the user's own folder"
    "${C_COMPILER}" ${c_flags} ${EXE_LINKER_FLAGS} ${cflags}
    "${CMAKE_CURRENT_LIST_DIR}/system-folders/Program.c" -o "${program}"
    ${libs} "-L${own}" -lclash "-Wl,-rpath,${own}:${system_lib}")
expect_output("own 9ae16a3b2f90404f" "${program}")
if(NOT libs STREQUAL "-lOstrand")
    message(FATAL_ERROR "pkg-config --libs ostrand gave '${libs}', not -lOstrand alone")
endif()
