# SPDX-License-Identifier: MIT
"""Checks of ELF files' dynamic tables, read with pyelftools: what the shared
library exports and imports, its SONAME and the programs' need of it, and the
run paths of everything the build or an install makes."""

import os

from elftools.common.exceptions import ELFError
from elftools.elf.dynamic import DynamicSection
from elftools.elf.elffile import ELFFile

import family
import listing

FUNCTIONS = sorted(family.FUNCTIONS)
INSTRUMENTATION = ("__asan_", "__ubsan_", "__sanitizer_")


def _open(path, follow_links=True):
    """The file for reading; with follow_links False, a link put in its place
    since it was listed is refused rather than followed."""
    flags = os.O_RDONLY | (0 if follow_links else os.O_NOFOLLOW)
    try:
        return os.fdopen(os.open(path, flags), "rb")
    except OSError as error:
        raise listing.Failure(f"{path}: {error.strerror}") from error


def _elf(stream, path):
    try:
        return ELFFile(stream)
    except ELFError as error:
        raise listing.Failure(f"{path}: not an ELF file ({error})") from error


def _dynamic_tags(elf):
    """(tag, value) of every entry of the dynamic section, in order."""
    entries = []
    for section in elf.iter_sections():
        if isinstance(section, DynamicSection):
            for tag in section.iter_tags():
                if tag.entry.d_tag == "DT_NEEDED":
                    entries.append(("NEEDED", tag.needed))
                elif tag.entry.d_tag == "DT_SONAME":
                    entries.append(("SONAME", tag.soname))
                elif tag.entry.d_tag == "DT_RUNPATH":
                    entries.append(("RUNPATH", tag.runpath))
                elif tag.entry.d_tag == "DT_RPATH":
                    entries.append(("RPATH", tag.rpath))
    return entries


def needed(path):
    """The NEEDED entries of the file's dynamic section, in order."""
    with _open(path) as stream:
        return [value for tag, value in _dynamic_tags(_elf(stream, path)) if tag == "NEEDED"]


def _defined_and_imported(library):
    """The names the library's dynamic symbol table defines, sorted, and the
    global names it takes from other libraries."""
    with _open(library) as stream:
        symbols = _elf(stream, library).get_section_by_name(".dynsym")
        defined, imported = [], []
        for symbol in symbols.iter_symbols() if symbols else []:
            if not symbol.name:
                continue
            if symbol["st_shndx"] != "SHN_UNDEF":
                defined.append(symbol.name)
            elif symbol["st_info"]["bind"] == "STB_GLOBAL":
                imported.append(symbol.name)
    return sorted(defined), imported


def exports_only(library, names):
    """The library's dynamic symbol table defines exactly the given names."""
    defined, _ = _defined_and_imported(library)
    if defined != sorted(names):
        extra = "\n  ".join(sorted(set(defined) - set(names))) or "(none)"
        missing = "\n  ".join(sorted(set(names) - set(defined))) or "(none)"
        return [f"{library} must export exactly {len(names)} names; beyond them it defines:"
                f"\n  {extra}\nand it lacks:\n  {missing}"], ""
    return [], f"Exports: {';'.join(defined)}"


def exports(library):
    """The library's dynamic symbol table defines exactly the six hash
    functions, and the library imports no function: every undefined dynamic
    symbol is a weak one, as the hooks of the C start-up files are (an
    instrumented build's imports are not checked)."""
    defined, imported = _defined_and_imported(library)
    if defined != FUNCTIONS:
        shown = "\n  ".join(defined)
        return [f"The library must export exactly the six hash functions; it defines:\n  {shown}"], ""
    if any(name.startswith(INSTRUMENTATION) for name in imported):
        return [], f"Exports: {';'.join(defined)}; imports not checked in an instrumented build"
    if imported:
        shown = "\n  ".join(imported)
        return [f"The library must call no other library; it imports:\n  {shown}"], ""
    return [], f"Exports: {';'.join(defined)}; imports: none"


def soname(library, program, name):
    """The library carries the SONAME, a program built with the library
    back-end records that name as what it needs, and a file of that name lies
    beside the program, where the program's run path sends the loader."""
    with _open(library) as stream:
        names = [value for tag, value in _dynamic_tags(_elf(stream, library)) if tag == "SONAME"]
    if not names:
        return [f"{library} has no SONAME"], ""
    if names[0] != name:
        return [f"{library} has SONAME {names[0]}, expected {name}"], ""
    with _open(program) as stream:
        tags = _dynamic_tags(_elf(stream, program))
    if ("NEEDED", name) not in tags:
        return [f"{program} does not record {name} as NEEDED"], ""
    if not any(tag in ("RUNPATH", "RPATH") and "$ORIGIN" in value for tag, value in tags):
        return [f"{program} has no run path through $ORIGIN"], ""
    if not os.path.exists(os.path.join(os.path.dirname(program), name)):
        return [f"{name} is not beside {program}"], ""
    return [], f"SONAME {name}, needed by the program and present beside it"


def _files_below(directory):
    """Every file below the folder, links neither followed nor listed."""
    found = []
    for root, folders, files in os.walk(directory, followlinks=False):
        folders.sort()
        found += [os.path.join(root, name) for name in sorted(files)]
    return found


def run_paths(files, directories, without):
    """No ELF program or shared library among `files`, `without` and the files
    below `directories` has a run path (RUNPATH or RPATH) with an empty entry,
    which the loader takes as the working directory, or a relative one, which
    it takes relative to the working directory: only absolute entries and
    entries that start with $ORIGIN pass.  The files in `without` carry no
    run path at all."""
    candidates = list(files) + list(without)
    for directory in directories:
        candidates += _files_below(directory)
    faults, checked = [], 0
    for path in dict.fromkeys(candidates):
        if not os.path.exists(path):
            faults.append(f"{path}: missing")
            continue
        if os.path.islink(path):
            continue
        with _open(path, follow_links=False) as stream:
            if stream.read(4) != b"\x7fELF":
                continue
            stream.seek(0)
            tags = _dynamic_tags(_elf(stream, path))
        checked += 1
        paths = [(tag, value) for tag, value in tags if tag in ("RUNPATH", "RPATH")]
        if paths and path in without:
            shown = "; ".join(f"{tag} {value}" for tag, value in paths)
            faults.append(f"{path}: needs no run path, has {shown}")
            continue
        for tag, value in paths:
            for entry in value.split(":"):
                if not entry.startswith(("/", "$ORIGIN", "${ORIGIN}")):
                    faults.append(f"{path}: entry [{entry}] in '{tag} {value}'")
                    break
    if faults:
        shown = "\n  ".join(faults)
        return [f"run paths that send the loader to the working directory:\n  {shown}"], ""
    if checked == 0:
        return [f"no ELF file among {' '.join(candidates)}"], ""
    return [], f"{checked} ELF files, no empty or relative run path entry"
