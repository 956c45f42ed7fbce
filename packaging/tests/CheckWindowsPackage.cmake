# Makes the Windows ZIP package, checks that it holds the deliverables, and
# builds the C consumer against nothing but the unpacked package: its header
# and import library, run beside its DLL.
include("${CMAKE_CURRENT_LIST_DIR}/ConsumerSupport.cmake")

file(REMOVE_RECURSE "${WORK_DIR}")
run_checked("cpack" "${CPACK_COMMAND}" -G ZIP --config "${BUILD_DIR}/CPackConfig.cmake"
    -B "${WORK_DIR}")
set(top "Ostrand-${VERSION}-win32")
set(zip "${WORK_DIR}/${top}.zip")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf "${zip}" OUTPUT_VARIABLE listing
    COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "${zip}:\n${listing}")

string(REPLACE "\n" ";" entries "${listing}")
set(missing "")
foreach(entry IN ITEMS CALLING.txt
        bin/hashbench-inline.exe bin/hashbench-modular.exe bin/hashbench-library.exe
        bin/ostrandsum.exe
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
