# SPDX-License-Identifier: MIT
# Builds and installs the libraries one kind at a time, as vcpkg and Conan do
# (BUILD_SHARED_LIBS=ON, then OFF), and uses each installed prefix through the
# CMake package's component of that kind: the other kind's files are absent
# and its absence breaks nothing.  The static build carries the symbol prefix
# OSTRAND_NAMESPACE=ostrand_test_, and its user links another copy of the six
# names beside it.
include("${CMAKE_CURRENT_LIST_DIR}/ConsumerSupport.cmake")

foreach(kind IN ITEMS Shared Static)
    set(build "${WORK_DIR}/one-kind-${kind}/build")
    set(prefix "${WORK_DIR}/one-kind-${kind}/prefix")
    file(REMOVE_RECURSE "${prefix}")
    if(kind STREQUAL "Shared")
        set(options -DBUILD_SHARED_LIBS=ON)
        set(present "${LIBDIR}/${SONAME_FILE}" "${LIBDIR}/pkgconfig/ostrand.pc")
        set(absent "${LIBDIR}/${STATIC_FILE}" "${LIBDIR}/pkgconfig/ostrand-static.pc")
        set(expected "${EXPECTED_C_LINE}")
    else()
        set(options -DBUILD_SHARED_LIBS=OFF -DOSTRAND_NAMESPACE=ostrand_test_)
        set(present "${LIBDIR}/${STATIC_FILE}" "${LIBDIR}/pkgconfig/ostrand-static.pc"
            "${LIBDIR}/pkgconfig/ostrand.pc")
        set(absent "${LIBDIR}/${SONAME_FILE}" "${LIBDIR}/${LINKER_FILE}")
        set(expected "Ostrand: 9ae16a3b2f90404f 99929334 3df09dfc64c09a2b, other copy: 21")
    endif()
    configure_consumer("${OSTRAND_SOURCE_DIR}" "${build}" ${options} "-DCMAKE_INSTALL_LIBDIR=${LIBDIR}"
        -DOSTRAND_BUILD_OSTRANDSUM=OFF -DOSTRAND_BUILD_PYTHON=OFF)
    run_checked("building the ${kind} kind" ${CMAKE_COMMAND} --build "${build}" -j 2)
    run_checked("installing the ${kind} kind" ${CMAKE_COMMAND} --install "${build}" --prefix "${prefix}")
    foreach(file IN LISTS present)
        if(NOT EXISTS "${prefix}/${file}")
            message(FATAL_ERROR "the ${kind} build did not install ${file}")
        endif()
    endforeach()
    foreach(file IN LISTS absent)
        if(EXISTS "${prefix}/${file}")
            message(FATAL_ERROR "the ${kind} build installed ${file}")
        endif()
    endforeach()

    set(consumer "${WORK_DIR}/one-kind-${kind}/consumer")
    configure_consumer("${CMAKE_CURRENT_LIST_DIR}/one-kind" "${consumer}"
        "-DCMAKE_PREFIX_PATH=${prefix}" -DKIND=${kind})
    run_checked("building the ${kind} consumer" ${CMAKE_COMMAND} --build "${consumer}")
    expect_output("${expected}" "${consumer}/consumer")
endforeach()

# Both copies are in the static consumer, each under its own names.
execute_process(COMMAND "${NM}" "${consumer}/consumer" OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
foreach(name IN ITEMS CityHash64 ostrand_test_CityHash64)
    if(NOT symbols MATCHES "[0-9a-f]+ [Tt] ${name}\n")
        message(FATAL_ERROR "the static consumer lacks ${name}:\n${symbols}")
    endif()
endforeach()
