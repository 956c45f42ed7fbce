# SPDX-License-Identifier: MIT
# Makes the Windows ZIP package (32-bit or x64), checks that it holds the deliverables, and
# uses nothing but the unpacked package as its users do:
#   - the commands of CALLING.txt, as written, in the package's root folder
#     (lines "  $ <command>"; a program <name>.exe starts through the emulator,
#     and the indented lines after it are what it must print);
#   - the version resources, PE time stamps and exception-handler marking of
#     every program and DLL (binary_check.py pe-package), which are stripped,
#     their debug information beside each as NAME.debug, named by its
#     .gnu_debuglink;
#   - the C consumer against the import library, beside the DLL, the C++
#     batch consumer against both import libraries, and the C consumer against
#     the static library, without it; a user's DLL on the static library,
#     linked with ostrand-static.pc's flags, exports its own function alone;
#   - with an MSVC-style toolchain (clang for <arch>-pc-windows-msvc, lld-link,
#     llvm-dlltool), a program without C run-time library that imports only
#     Ostrand.dll and kernel32.dll, linked under /SAFESEH on 32-bit x86, checks
#     the published results through the six functions.
#
# cmake -DCPACK_COMMAND=<cpack> -DBUILD_DIR=<dir> -DWORK_DIR=<dir> -DC_COMPILER=<cc>
#       -DCXX_COMPILER=<c++>
#       -DEXE_LINKER_FLAGS=<flags> -DEMULATOR=<list>
#       -DPYTHON=<python> -DBINARY_CHECK=<cmake/binary-checks/binary_check.py>
#       -DPROCESSOR=<CMAKE_SYSTEM_PROCESSOR> -DVERSION=<version>
#       -DPACKAGE_FILE_NAME=<the ZIP's name without .zip>
#       -DVECTORS_DIR=<dir of published_cells.inc>
#       [-DEPOCH=<seconds>] [-DOBJDUMP=<objdump>]
#       [-DCLANG=<clang> -DLLD_LINK=<lld-link> -DLLVM_DLLTOOL=<llvm-dlltool>]
#       -P CheckWindowsPackage.cmake
include("${CMAKE_CURRENT_LIST_DIR}/ConsumerSupport.cmake")

file(REMOVE_RECURSE "${WORK_DIR}")
run_checked("cpack" "${CPACK_COMMAND}" -G ZIP --config "${BUILD_DIR}/CPackConfig.cmake"
    -B "${WORK_DIR}")
file(GLOB zip "${WORK_DIR}/*.zip")
list(LENGTH zip count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "cpack made ${count} ZIP files in ${WORK_DIR}: ${zip}")
endif()
get_filename_component(top "${zip}" NAME_WLE)
if(NOT top STREQUAL "${PACKAGE_FILE_NAME}")
    message(FATAL_ERROR "the ZIP is ${top}.zip, not ${PACKAGE_FILE_NAME}.zip")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf "${zip}" OUTPUT_VARIABLE listing
    COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "${zip}:\n${listing}")

string(REPLACE "\n" ";" entries "${listing}")
set(missing "")
foreach(entry IN ITEMS CALLING.txt LICENSE.txt THIRD-PARTY-NOTICES.txt
        bin/hashbench-inline.exe bin/hashbench-modular.exe bin/hashbench-library.exe
        bin/ostrandsum.exe
        bin/Ostrand.dll bin/ostrand.py lib/Ostrand.lib lib/Ostrand.def lib/libOstrandStatic.a
        bin/OstrandBatch.dll lib/OstrandBatch.lib lib/OstrandBatch.def
        include/CityHash.h include/CityHash.hpp include/CityHashBatch.h include/OstrandVersion.h
        include/CityHashStream.h include/CityHashStream.hpp
        lib/cmake/Ostrand/OstrandConfig.cmake lib/pkgconfig/ostrand.pc
        lib/pkgconfig/ostrand-batch.pc lib/pkgconfig/ostrand-static.pc)
    if(NOT "${top}/${entry}" IN_LIST entries)
        list(APPEND missing "${entry}")
    endif()
endforeach()
if(missing)
    message(FATAL_ERROR "missing from ${zip}: ${missing}")
endif()

# unpack(<name>): a fresh copy of the package's root folder.
function(unpack name)
    set(folder "${WORK_DIR}/${name}")
    file(MAKE_DIRECTORY "${folder}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${zip}" WORKING_DIRECTORY "${folder}"
        COMMAND_ERROR_IS_FATAL ANY)
    set(root "${folder}/${top}" PARENT_SCOPE)
endfunction()

# CALLING.txt's own commands, in order, in one root folder.  The indented
# lines after "app.c:" are app.c.
unpack(calling)
file(STRINGS "${root}/CALLING.txt" calling)
set(app "")
set(in_app OFF)
set(commands "")
set(pending "")
# Compares what the last program printed with the indented lines after it.
macro(check_pending)
    if(pending)
        string(REPLACE "\r\n" "\n" out "${out}")
        if(NOT out STREQUAL expected)
            message(FATAL_ERROR "CALLING.txt: '${pending}' printed\n${out}\ninstead of\n${expected}")
        endif()
        set(pending "")
    endif()
endmacro()
foreach(line IN LISTS calling)
    if(line MATCHES "app\\.c:$")
        set(in_app ON)
        continue()
    endif()
    if(in_app)
        if(line MATCHES "^  (.*)$")
            string(APPEND app "${CMAKE_MATCH_1}\n")
            continue()
        elseif(line STREQUAL "")
            string(APPEND app "\n")
            continue()
        endif()
        set(in_app OFF)
        file(WRITE "${root}/app.c" "${app}")
    endif()
    if(pending AND line MATCHES "^  ([^$>].*)$")
        string(APPEND expected "${CMAKE_MATCH_1}\n")
        continue()
    endif()
    check_pending()
    if(NOT line MATCHES "^  \\$ (.*)$")
        continue()
    endif()
    set(command "${CMAKE_MATCH_1}")
    # The win64 package's compiler, as CALLING.txt says.
    if(PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
        string(REPLACE "i686-w64-mingw32-" "x86_64-w64-mingw32-" command "${command}")
    endif()
    list(APPEND commands "${command}")
    if(command MATCHES "^[^ ]+\\.exe( |$)")
        separate_arguments(words UNIX_COMMAND "${command}")
        set(run ${EMULATOR} ${words})
    else()
        set(run bash -c "${command}")
    endif()
    execute_process(COMMAND ${run} WORKING_DIRECTORY "${root}"
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "CALLING.txt: '${command}' failed (${status}):\n${out}${err}")
    endif()
    message(STATUS "CALLING.txt: ${command}")
    if(command MATCHES "\\.exe( |$)" AND NOT command MATCHES " -o ")
        set(pending "${command}")
        set(expected "")
    endif()
endforeach()
check_pending()
list(LENGTH commands count)
if(count LESS 4 OR NOT app MATCHES "CityHash")
    message(FATAL_ERROR "CALLING.txt: ${count} commands (${commands}), app.c:\n${app}")
endif()

# The binaries' version resources and headers.
if(NOT EPOCH)
    set(EPOCH 0)
endif()
unpack(binaries)
run_checked("checking the binaries" "${PYTHON}" "${BINARY_CHECK}" pe-package "${root}"
    --version "${VERSION}" --epoch "${EPOCH}")
if(OBJDUMP)
    foreach(binary IN ITEMS hashbench-inline.exe hashbench-modular.exe hashbench-library.exe
            ostrandsum.exe Ostrand.dll)
        foreach(file IN ITEMS "${binary}" "${binary}.debug")
            execute_process(COMMAND "${OBJDUMP}" -h "${root}/bin/${file}" OUTPUT_VARIABLE headers
                COMMAND_ERROR_IS_FATAL ANY)
            set(sections_${file} "${headers}")
        endforeach()
        if(sections_${binary} MATCHES " \\.debug_" OR NOT sections_${binary} MATCHES " \\.gnu_debuglink ")
            message(FATAL_ERROR "bin/${binary} is not stripped with a link to its debug file:\n${sections_${binary}}")
        endif()
        if(NOT sections_${binary}.debug MATCHES " \\.debug_info ")
            message(FATAL_ERROR "bin/${binary}.debug holds no debug information")
        endif()
    endforeach()
endif()

# The C consumer, built against the package alone with this build's compiler:
# through the import library beside the DLL, and on the static library in a
# folder without the DLL.
unpack(consumer)
separate_arguments(link_flags UNIX_COMMAND "${EXE_LINKER_FLAGS}")
run_checked("compiling against the import library"
    "${C_COMPILER}" -std=c99 -pedantic -Wall -Wextra -Werror -DOSTRAND_SHARED
    "-I${root}/include" "${CMAKE_CURRENT_LIST_DIR}/consumer.c" "${root}/lib/Ostrand.lib"
    ${link_flags} -o "${root}/bin/consumer.exe")
expect_output("${EXPECTED_C_LINE}" ${EMULATOR} "${root}/bin/consumer.exe")
# All six functions, the 128-bit ones with their result area and seed as the
# build's convention passes them, against the published values for the byte e4.
run_checked("compiling the six-function consumer against the package"
    "${C_COMPILER}" -std=c99 -pedantic -Wall -Wextra -Werror -DOSTRAND_SHARED
    "-I${root}/include" "${CMAKE_CURRENT_LIST_DIR}/windows_consumer.c" "${root}/lib/Ostrand.lib"
    ${link_flags} -o "${root}/bin/windows_consumer.exe")
expect_output("CityHash32 99929334, CityHash64 541150e87f415e96, WithSeed 1aef0d24b3148a1a, WithSeeds bacc300e1e82345a, CityHash128 c3cdc41e1df33513:2c138ff2596d42f6, WithSeed f58e9082aed3055f:162e192b2957163d"
    ${EMULATOR} "${root}/bin/windows_consumer.exe")
# The batch functions through both import libraries, both DLLs in bin/.
run_checked("compiling the batch consumer against the package"
    "${CXX_COMPILER}" -std=c++17 -pedantic -Wall -Wextra -Werror -DOSTRAND_SHARED
    -DOSTRAND_BATCH_SHARED "-I${root}/include" "${CMAKE_CURRENT_LIST_DIR}/batch_consumer.cpp"
    "${root}/lib/OstrandBatch.lib" "${root}/lib/Ostrand.lib" -static-libgcc -static-libstdc++
    ${link_flags} -o "${root}/bin/batch_consumer.exe")
expect_output("${EXPECTED_BATCH_LINE}" ${EMULATOR} "${root}/bin/batch_consumer.exe")
run_checked("compiling against the static library"
    "${C_COMPILER}" -std=c99 -pedantic -Wall -Wextra -Werror
    "-I${root}/include" "${CMAKE_CURRENT_LIST_DIR}/consumer.c" "${root}/lib/libOstrandStatic.a"
    ${link_flags} -o "${root}/consumer-static.exe")
expect_output("${EXPECTED_C_LINE}" ${EMULATOR} "${root}/consumer-static.exe")
# A user's DLL, with the static library's flags as pkg-config gives them.
find_program(PKG_CONFIG NAMES pkg-config pkgconf REQUIRED)
set(ENV{PKG_CONFIG_PATH} "${root}/lib/pkgconfig")
set(ENV{PKG_CONFIG_LIBDIR} "${root}/lib/pkgconfig")
execute_process(COMMAND "${PKG_CONFIG}" --cflags --libs ostrand-static
    OUTPUT_VARIABLE static_flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(static_flags UNIX_COMMAND "${static_flags}")
run_checked("linking a user's DLL on the static library"
    "${C_COMPILER}" -shared -Wall -Wextra -Werror "${CMAKE_CURRENT_LIST_DIR}/windows/UserLibrary.c"
    ${static_flags} ${link_flags} -o "${root}/user.dll")
run_checked("the user's DLL's exports" "${PYTHON}" "${BINARY_CHECK}" pe-exports-only
    "${root}/user.dll" UserHash)

# The MSVC-style caller, linked under /SAFESEH against the package's import
# library and an import library of kernel32 made from its .def file.
if(NOT CLANG OR NOT LLD_LINK OR NOT LLVM_DLLTOOL)
    message(FATAL_ERROR "the MSVC-style tools are missing: clang '${CLANG}', "
                        "lld-link '${LLD_LINK}', llvm-dlltool '${LLVM_DLLTOOL}'")
endif()
unpack(msvc-style)
# The three kernel32 functions the caller imports, with the bytes of their
# arguments, which the 32-bit stdcall names carry.
set(kernel32 "ExitProcess 4" "GetStdHandle 4" "WriteFile 20")
if(PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    set(target x86_64-pc-windows-msvc)
    set(machine i386:x86-64)
    set(safeseh "")
    list(TRANSFORM kernel32 REPLACE " .*" "")
else()
    set(target i686-pc-windows-msvc)
    set(machine i386)
    set(safeseh /safeseh)
    list(TRANSFORM kernel32 REPLACE " " "@")
endif()
list(JOIN kernel32 "\n    " exports)
file(WRITE "${root}/kernel32.def" "LIBRARY kernel32.dll\nEXPORTS\n    ${exports}\n")
run_checked("compiling the caller for ${target}"
    "${CLANG}" --target=${target} -ffreestanding -O2 -Wall -Wextra -Werror
    -DOSTRAND_SHARED "-I${root}/include" "-I${VECTORS_DIR}"
    -c "${CMAKE_CURRENT_LIST_DIR}/windows/NoRuntimeCaller.c" -o "${root}/caller.obj")
run_checked("kernel32.lib" "${LLVM_DLLTOOL}" -m ${machine} -k -d "${root}/kernel32.def"
    -l "${root}/kernel32.lib")
run_checked("lld-link ${safeseh}"
    "${LLD_LINK}" ${safeseh} /subsystem:console /entry:Start /nodefaultlib
    "${root}/caller.obj" "${root}/lib/Ostrand.lib" "${root}/kernel32.lib"
    "/out:${root}/bin/caller.exe")
run_checked("the caller's DLLs" "${PYTHON}" "${BINARY_CHECK}" libraries
    --only Ostrand.dll --only kernel32.dll "${root}/bin/caller.exe")
execute_process(COMMAND ${EMULATOR} "${root}/bin/caller.exe"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "^[1-9][0-9]* published results, all equal\r?\n$")
    message(FATAL_ERROR "the MSVC-style caller (exit ${status}):\n${out}${err}")
endif()
message(STATUS "MSVC-style caller, linked with ${safeseh}: ${out}")
