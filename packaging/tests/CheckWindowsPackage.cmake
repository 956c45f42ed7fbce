# Makes the Windows ZIP package (PACKAGE_FILE_NAME.zip, 32-bit or x64),
# checks that it holds the deliverables, and builds two C consumers against
# nothing but the unpacked package: its header and import library, run beside
# its DLL.
include("${CMAKE_CURRENT_LIST_DIR}/ConsumerSupport.cmake")

file(REMOVE_RECURSE "${WORK_DIR}")
run_checked("cpack" "${CPACK_COMMAND}" -G ZIP --config "${BUILD_DIR}/CPackConfig.cmake"
    -B "${WORK_DIR}")
set(top "${PACKAGE_FILE_NAME}")
set(zip "${WORK_DIR}/${top}.zip")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf "${zip}" OUTPUT_VARIABLE listing
    COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "${zip}:\n${listing}")

string(REPLACE "\n" ";" entries "${listing}")
set(missing "")
foreach(entry IN ITEMS CALLING.txt
        bin/hashbench-inline.exe bin/hashbench-modular.exe bin/hashbench-library.exe
        bin/Ostrand.dll bin/ostrand.py lib/Ostrand.lib lib/Ostrand.def
        include/CityHash.h include/CityHash.hpp include/OstrandVersion.h
        lib/cmake/Ostrand/OstrandConfig.cmake lib/pkgconfig/ostrand.pc)
    if(NOT "${top}/${entry}" IN_LIST entries)
        list(APPEND missing "${entry}")
    endif()
endforeach()
if(missing)
    message(FATAL_ERROR "missing from ${zip}: ${missing}")
endif()

set(unpacked "${WORK_DIR}/unpacked")
file(MAKE_DIRECTORY "${unpacked}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${zip}" WORKING_DIRECTORY "${unpacked}"
    COMMAND_ERROR_IS_FATAL ANY)
set(root "${unpacked}/${top}")
separate_arguments(link_flags UNIX_COMMAND "${EXE_LINKER_FLAGS}")
run_checked("compiling against the package"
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
