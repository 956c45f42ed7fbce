# SPDX-License-Identifier: MIT
# ostrand_export_exactly(<target> <def file> <version script>): the rules that
# every shared library of the project shares: hidden symbols but for those it
# lists, the project's version and SONAME, and on Windows a DLL whose .def
# file fixes the names and ordinals it exports, with no prefix, an import
# library <target>.lib and the .def file beside it; on ELF the version script
# that keeps everything else local.
function(ostrand_export_exactly target def map)
    set_target_properties(${target} PROPERTIES
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        VERSION ${PROJECT_VERSION}
        SOVERSION ${PROJECT_VERSION_MAJOR})
    if(WIN32)
        # The .def file fixes the ordinals; without it they come out alphabetical.
        target_sources(${target} PRIVATE "${def}")
        set_target_properties(${target} PROPERTIES PREFIX "" IMPORT_PREFIX "" IMPORT_SUFFIX ".lib")
        if(MINGW)
            target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++
                LINKER:--kill-at)
        endif()
        # The import library and the .def file ship beside the DLL.
        if(CMAKE_RUNTIME_OUTPUT_DIRECTORY)
            set_target_properties(${target} PROPERTIES
                ARCHIVE_OUTPUT_DIRECTORY "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
        endif()
        add_custom_command(TARGET ${target} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E copy_if_different "${def}" "$<TARGET_FILE_DIR:${target}>")
        # LLVM's import-library tool, found once; the package tests use it too.
        find_program(OSTRAND_LLVM_DLLTOOL
            NAMES llvm-dlltool llvm-dlltool-16 llvm-dlltool-15 llvm-dlltool-14)
        # On 32-bit x86 the import library is made anew from the .def file in
        # the short form of MSVC's tools, which MinGW's linker reads as well:
        # the GNU linker's own members carry no safe exception handler table,
        # so that an MSVC-style linker refuses them under /SAFESEH (its
        # default there).  x64 has no such table, and there the GNU linker's
        # import library lets --gc-sections drop the call stubs that no
        # program uses.
        if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
            if(OSTRAND_LLVM_DLLTOOL)
                add_custom_command(TARGET ${target} POST_BUILD
                    COMMAND "${OSTRAND_LLVM_DLLTOOL}" -m i386
                            -d "${def}" -l "$<TARGET_LINKER_FILE:${target}>")
            else()
                message(WARNING "llvm-dlltool not found: ${target}.lib is the GNU linker's, "
                                "which MSVC-style linkers refuse under /SAFESEH")
            endif()
        endif()
    else()
        target_link_options(${target} PRIVATE
            "LINKER:--version-script=${map}"
            # The library's own calls bind to its own definitions, not
            # through the PLT.
            "LINKER:-Bsymbolic-functions")
        # A sanitized library leaves its runtime's symbols to the program.
        if(NOT OSTRAND_SANITIZED)
            target_link_options(${target} PRIVATE "LINKER:--no-undefined")
        endif()
        set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${map}")
    endif()
endfunction()
