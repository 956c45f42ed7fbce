# SPDX-License-Identifier: MIT
# Install rules and packages of Ostrand: the shared libraries Ostrand and
# OstrandBatch with their SONAME links, the static library OstrandStatic, the public headers, a CMake package
# (find_package(Ostrand CONFIG) gives Ostrand::Ostrand and
# Ostrand::OstrandStatic, Ostrand::OstrandBatch), the pkg-config files
# ostrand.pc, ostrand-batch.pc and ostrand-static.pc, and the licence.  The three harness programs are
# installed beside the library's run path.  Included by the top-level project
# when it is built on its own or with OSTRAND_INSTALL.
include(CMakePackageConfigHelpers)

set(OSTRAND_CMAKE_PACKAGE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/Ostrand")
set(OSTRAND_PUBLIC_HEADERS
    "${PROJECT_SOURCE_DIR}/hash/include/CityHash.h"
    "${PROJECT_SOURCE_DIR}/hash/include/CityHash.hpp"
    "${PROJECT_SOURCE_DIR}/hash/include/CityHashBatch.h"
    "${PROJECT_SOURCE_DIR}/hash/include/CityHashStream.h"
    "${PROJECT_SOURCE_DIR}/hash/include/CityHashStream.hpp"
    "${OSTRAND_GENERATED_INCLUDE_DIR}/OstrandVersion.h")

# The module interface target carries the include directory, so it is
# exported with the library (as Ostrand::Headers).
# A build of one kind installs that one, and its package names that one alone.
set(OSTRAND_INSTALLED_LIBRARIES "")
if(OSTRAND_BUILD_SHARED)
    list(APPEND OSTRAND_INSTALLED_LIBRARIES Ostrand OstrandBatch)
endif()
if(OSTRAND_BUILD_STATIC)
    list(APPEND OSTRAND_INSTALLED_LIBRARIES OstrandStatic)
endif()
install(TARGETS ${OSTRAND_INSTALLED_LIBRARIES} ostrand_cityhash_interface
    EXPORT OstrandTargets
    RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT runtime
    LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT runtime
        NAMELINK_COMPONENT development
    ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT development)
# libOstrandStatic.a, the static library's name before it was libOstrand.a,
# which ostrand-static.pc and existing link lines name.
if(OSTRAND_BUILD_STATIC AND NOT WIN32)
    file(CREATE_LINK "${CMAKE_STATIC_LIBRARY_PREFIX}Ostrand${CMAKE_STATIC_LIBRARY_SUFFIX}"
        "${PROJECT_BINARY_DIR}/libOstrandStatic.a" SYMBOLIC)
    install(FILES "${PROJECT_BINARY_DIR}/libOstrandStatic.a"
        DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT development)
endif()
install(FILES ${OSTRAND_PUBLIC_HEADERS}
    DESTINATION "${OSTRAND_INSTALL_INCLUDEDIR}" COMPONENT development)
if(WIN32)
    # At the root of the ZIP, beside CALLING.txt, where Windows users look.
    install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION . RENAME LICENSE.txt
        COMPONENT documentation)
    # The ordinals, for linkers and languages that bind by module definition.
    if(OSTRAND_BUILD_SHARED)
        install(FILES "${PROJECT_SOURCE_DIR}/shared-library/Ostrand.def"
            "${PROJECT_SOURCE_DIR}/shared-library/batch/OstrandBatch.def"
            DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT development)
    endif()
else()
    install(FILES "${PROJECT_SOURCE_DIR}/LICENSE"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/ostrand" COMPONENT documentation)
endif()

install(EXPORT OstrandTargets
    NAMESPACE Ostrand::
    DESTINATION "${OSTRAND_CMAKE_PACKAGE_DIR}"
    COMPONENT development)
configure_package_config_file("${CMAKE_CURRENT_LIST_DIR}/OstrandConfig.cmake.in"
    "${PROJECT_BINARY_DIR}/OstrandConfig.cmake"
    INSTALL_DESTINATION "${OSTRAND_CMAKE_PACKAGE_DIR}")
# 1.x satisfies any request for 1.y with y <= x; the pointer size must match.
write_basic_package_version_file("${PROJECT_BINARY_DIR}/OstrandConfigVersion.cmake"
    COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/OstrandConfig.cmake"
    "${PROJECT_BINARY_DIR}/OstrandConfigVersion.cmake"
    DESTINATION "${OSTRAND_CMAKE_PACKAGE_DIR}" COMPONENT development)

# ostrand.pc names the prefix it is installed into, as the install step sees
# it (cmake --install --prefix included): pkgconf then recognises the
# system's folders in it (-L/usr/lib/...) and leaves them off the link line,
# where they would come before a user's own.  A Windows ZIP, unpacked
# anywhere, finds the prefix from the file's own place instead.
function(ostrand_pc_path out dir)
    if(IS_ABSOLUTE "${dir}")
        set(${out} "${dir}" PARENT_SCOPE)
    else()
        set(${out} "\${prefix}/${dir}" PARENT_SCOPE)
    endif()
endfunction()
file(RELATIVE_PATH OSTRAND_PC_PREFIX_FROM_PCFILEDIR
    "${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig" "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "/$" "" OSTRAND_PC_PREFIX_FROM_PCFILEDIR "${OSTRAND_PC_PREFIX_FROM_PCFILEDIR}")
if(WIN32)
    set(OSTRAND_PC_PREFIX "\${pcfiledir}/${OSTRAND_PC_PREFIX_FROM_PCFILEDIR}")
else()
    set(OSTRAND_PC_PREFIX "@OSTRAND_PC_INSTALL_PREFIX@")
endif()
ostrand_pc_path(OSTRAND_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
ostrand_pc_path(OSTRAND_PC_INCLUDEDIR "${OSTRAND_INSTALL_INCLUDEDIR}")
# What the static library's link interface carries (hash/CMakeLists.txt).
set(OSTRAND_PC_STATIC_LIBS "")
set(OSTRAND_PC_STATIC_CFLAGS "")
if(MINGW)
    set(OSTRAND_PC_STATIC_LIBS " -Wl,--exclude-libs,${CMAKE_STATIC_LIBRARY_PREFIX}OstrandStatic${CMAKE_STATIC_LIBRARY_SUFFIX}")
endif()
if(OSTRAND_NAMESPACE)
    set(OSTRAND_PC_STATIC_CFLAGS " -DOSTRAND_NAMESPACE=${OSTRAND_NAMESPACE}")
endif()
set(OSTRAND_PC_FILES "")
if(OSTRAND_BUILD_SHARED)
    list(APPEND OSTRAND_PC_FILES ostrand ostrand-batch)
endif()
if(OSTRAND_BUILD_STATIC)
    list(APPEND OSTRAND_PC_FILES ostrand-static)
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(OSTRAND_PC_DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
else()
    set(OSTRAND_PC_DESTINATION "\${OSTRAND_PC_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig")
endif()
# A build of the static library alone gives it under the name ostrand as
# well, so that users name one package whichever kind is installed.
if(NOT OSTRAND_BUILD_SHARED)
    list(APPEND OSTRAND_PC_FILES ostrand)
    set(OSTRAND_PC_SOURCE_ostrand ostrand-static)
endif()
foreach(pc IN LISTS OSTRAND_PC_FILES)
    set(source "${pc}")
    if(OSTRAND_PC_SOURCE_${pc})
        set(source "${OSTRAND_PC_SOURCE_${pc}}")
    endif()
    # Configured once more by the install step, with its prefix, straight
    # into its place (the build tree is shared by installs to other prefixes).
    configure_file("${CMAKE_CURRENT_LIST_DIR}/${source}.pc.in" "${PROJECT_BINARY_DIR}/${pc}.pc.in" @ONLY)
    install(CODE "get_filename_component(OSTRAND_PC_INSTALL_PREFIX \"\${CMAKE_INSTALL_PREFIX}\" ABSOLUTE)
        set(pc_file \"\$ENV{DESTDIR}${OSTRAND_PC_DESTINATION}/${pc}.pc\")
        message(STATUS \"Installing: \${pc_file}\")
        configure_file(\"${PROJECT_BINARY_DIR}/${pc}.pc.in\" \"\${pc_file}\" @ONLY
            FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
        list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${pc_file}\")"
        COMPONENT development)
endforeach()

# The harness programs.  Only hashbench-library needs a run path: the library
# beside it in the build tree, in the library directory once installed.  The
# one run path serves both trees, so the install step never rewrites it: to
# make room for a rewrite, CMake pads the build tree's run path with empty
# entries, and the loader reads an empty entry as the working directory.
file(RELATIVE_PATH OSTRAND_BIN_TO_LIB "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_LIBDIR}")
if(TARGET hashbench-library AND NOT WIN32)
    set_target_properties(hashbench-library PROPERTIES
        BUILD_WITH_INSTALL_RPATH ON
        INSTALL_RPATH "$ORIGIN/${OSTRAND_BIN_TO_LIB};$ORIGIN")
endif()
foreach(program IN ITEMS hashbench-inline hashbench-modular hashbench-library)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT programs)
    endif()
endforeach()

if(WIN32)
    include(OstrandPackage)
endif()
