# SPDX-License-Identifier: MIT
# A parent that fetches Ostrand with OSTRAND_INSTALL=ON installs Ostrand with
# its own program: the program runs from the install prefix alone, once the
# build tree has gone, and Ostrand's own install step succeeds too.
include("${CMAKE_CURRENT_LIST_DIR}/ConsumerSupport.cmake")
unset(ENV{LD_LIBRARY_PATH})

set(build "${WORK_DIR}/installing-parent")
set(prefix "${WORK_DIR}/installing-parent-prefix")
configure_consumer("${CMAKE_CURRENT_LIST_DIR}/installing-parent" "${build}"
    "-DOSTRAND_SOURCE_DIR=${OSTRAND_SOURCE_DIR}" -DOSTRAND_INSTALL=ON "-DCMAKE_INSTALL_LIBDIR=${LIBDIR}")
run_checked("building the parent project" ${CMAKE_COMMAND} --build "${build}" -j 2)
file(REMOVE_RECURSE "${prefix}")
run_checked("cmake --install" ${CMAKE_COMMAND} --install "${build}" --prefix "${prefix}")
run_checked("cmake --install of Ostrand's folder"
    ${CMAKE_COMMAND} --install "${build}/_deps/ostrand-build" --prefix "${prefix}")
foreach(file IN ITEMS "${LIBDIR}/${LINKER_FILE}" "${LIBDIR}/${STATIC_FILE}"
        "${LIBDIR}/cmake/Ostrand/OstrandConfig.cmake")
    if(NOT EXISTS "${prefix}/${file}")
        message(FATAL_ERROR "the parent's install left out ${file}")
    endif()
endforeach()

file(REMOVE_RECURSE "${build}")
expect_output("${EXPECTED_C_LINE}" "${prefix}/bin/consumer")
