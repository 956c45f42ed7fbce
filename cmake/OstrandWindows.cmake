# SPDX-License-Identifier: MIT
# What the Windows binaries carry beyond their code, included by the
# top-level project once every target is defined:
#   - a version resource (VERSIONINFO) in both DLLs and in every program of
#     the package, which Explorer's properties and installers read;
#   - on 32-bit x86, Ostrand.dll and OstrandBatch.dll marked as registering no structured exception
#     handler (IMAGE_DLLCHARACTERISTICS_NO_SEH), which is what a process that
#     enforces SafeSEH asks of a module without a handler table: GNU ld writes
#     no such table, and none is needed, since GCC's exceptions on this target
#     are DWARF-based and the library registers no handler.
# The time stamps of the PE headers are set where the targets are linked
# (OstrandReproducible.cmake).
enable_language(RC)

# ostrand_add_version_info(<target> <description>)
function(ostrand_add_version_info target description)
    if(NOT TARGET ${target})
        return()
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "SHARED_LIBRARY")
        set(OSTRAND_RC_FILE_TYPE VFT_DLL)
        set(suffix ".dll")
    else()
        set(OSTRAND_RC_FILE_TYPE VFT_APP)
        set(suffix ".exe")
    endif()
    get_target_property(output_name ${target} OUTPUT_NAME)
    if(NOT output_name)
        set(output_name ${target})
    endif()
    set(OSTRAND_RC_INTERNAL_NAME "${output_name}")
    set(OSTRAND_RC_FILE_NAME "${output_name}${suffix}")
    set(OSTRAND_RC_DESCRIPTION "${description}")
    set(rc "${PROJECT_BINARY_DIR}/version-info/${target}.rc")
    configure_file("${PROJECT_SOURCE_DIR}/cmake/OstrandVersionInfo.rc.in" "${rc}" @ONLY)
    target_sources(${target} PRIVATE "${rc}")
endfunction()

ostrand_add_version_info(Ostrand "CityHash 1.1 hash functions")
ostrand_add_version_info(OstrandBatch "CityHash 1.1 hash functions over many keys per call")
ostrand_add_version_info(hashbench-inline "Ostrand verification and benchmark, inline back-end")
ostrand_add_version_info(hashbench-modular "Ostrand verification and benchmark, modular back-end")
ostrand_add_version_info(hashbench-library "Ostrand verification and benchmark, through Ostrand.dll")
ostrand_add_version_info(ostrandsum "Ostrand file hashing program")

if(NOT CMAKE_SIZEOF_VOID_P EQUAL 8 AND MINGW)
    target_link_options(Ostrand PRIVATE LINKER:--no-seh)
    target_link_options(OstrandBatch PRIVATE LINKER:--no-seh)
endif()
