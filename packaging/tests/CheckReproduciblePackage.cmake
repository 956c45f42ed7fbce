# SPDX-License-Identifier: MIT
# Makes the Windows ZIP twice, with the given binaries of the build dated anew
# in between (as a later relink of the same sources leaves them), and fails
# unless both ZIPs are the same bytes.  The PE headers' own time stamps are
# checked with the package (binary_check.py pe-package).
#
# cmake -DCPACK_COMMAND=<cpack> -DBUILD_DIR=<dir> -DWORK_DIR=<dir> -DBINARIES=<files>
#       -P CheckReproduciblePackage.cmake
include("${CMAKE_CURRENT_LIST_DIR}/ConsumerSupport.cmake")

file(REMOVE_RECURSE "${WORK_DIR}")
unset(ENV{SOURCE_DATE_EPOCH})
foreach(round IN ITEMS first second)
    if(round STREQUAL "second")
        # A ZIP entry's time has a resolution of two seconds.
        execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 2)
        file(TOUCH_NOCREATE ${BINARIES})
    endif()
    run_checked("cpack (${round})" "${CPACK_COMMAND}" -G ZIP --config "${BUILD_DIR}/CPackConfig.cmake"
        -B "${WORK_DIR}/${round}")
    file(GLOB zip "${WORK_DIR}/${round}/*.zip")
    file(SHA256 "${zip}" ${round}_digest)
endforeach()
if(NOT first_digest STREQUAL second_digest)
    message(FATAL_ERROR "two packings gave different ZIPs: ${first_digest}, ${second_digest}")
endif()
message(STATUS "both packings: ${first_digest}")
