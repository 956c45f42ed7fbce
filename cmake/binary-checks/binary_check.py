#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The checks of the build's machine code and binary tables, one command each:

    binary_check.py [--objdump OBJDUMP] CHECK ARGUMENT...

    arrangement --config CONFIG RULES.toml FILE
        the optimised code of an arrangement of the hash core keeps the
        arrangement that its rules file describes (arrangement.py)
    elf-exports LIBRARY
        the shared library exports exactly the six functions, imports nothing
    elf-soname --soname NAME LIBRARY PROGRAM
        the library's SONAME, the program's need of it, run path and neighbour
    run-paths [--without FILE]... [--below DIR]... [FILE]...
        no ELF file sends the loader to the working directory; the files
        --without names carry no run path at all
    libraries [--only NAME]... [--never REGEX]... FILE
        the libraries that the file needs (ELF) or imports from (PE) are the
        --only ones, and none matches a --never expression at its start;
        with --print, their names instead, one a line, for a test to use
    pe-exports DLL
        the six names at ordinals 1 to 6, undecorated, none popping its arguments
    pe-system-imports FILE...
        the files import from system DLLs (and Ostrand.dll) only
    pe-library-imports PROGRAM
        the program imports the six by name from Ostrand.dll
    pe-library-calls PROGRAM
        the program calls each of the six through its import address table
        slot, uses the slots in no other way, and holds no routine of the six
        names
    pe-exports-only DLL NAME...
        the DLL exports exactly the given names
    pe-package ROOT --version VERSION [--epoch SECONDS]
        every program and DLL in ROOT/bin carries a version resource of
        VERSION and its own file name and the PE time stamp SECONDS (0 by
        default); a 32-bit Ostrand.dll is marked as registering no exception
        handler

Each prints "OK: ..." and exits 0, or a "FAIL: ..." line for every fault and
exits 1; a file it cannot read at all ends it with exit 2.  ELF tables are
read with pyelftools, PE tables with pefile (Debian's python3-pyelftools and
python3-pefile), the code with GNU objdump, the cross one in a cross build.
"""

import argparse
import os
import sys

# The checks read the build, and write nothing into the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import listing  # noqa: E402


def parse(arguments):
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--objdump", default="objdump")
    checks = parser.add_subparsers(dest="check", required=True)
    check = checks.add_parser("arrangement")
    check.add_argument("--config", required=True)
    check.add_argument("rules")
    check.add_argument("file")
    checks.add_parser("elf-exports").add_argument("library")
    check = checks.add_parser("elf-exports-only")
    check.add_argument("library")
    check.add_argument("names", nargs="+")
    check = checks.add_parser("elf-soname")
    check.add_argument("--soname", required=True)
    check.add_argument("library")
    check.add_argument("program")
    check = checks.add_parser("run-paths")
    check.add_argument("--without", action="append", default=[])
    check.add_argument("--below", action="append", default=[])
    check.add_argument("files", nargs="*")
    check = checks.add_parser("libraries")
    check.add_argument("--only", action="append", default=[])
    check.add_argument("--never", action="append", default=[])
    check.add_argument("--print", action="store_true")
    check.add_argument("file")
    checks.add_parser("pe-exports").add_argument("dll")
    checks.add_parser("pe-system-imports").add_argument("files", nargs="+")
    checks.add_parser("pe-library-imports").add_argument("program")
    checks.add_parser("pe-library-calls").add_argument("program")
    check = checks.add_parser("pe-exports-only")
    check.add_argument("dll")
    check.add_argument("names", nargs="+")
    check = checks.add_parser("pe-package")
    check.add_argument("root")
    check.add_argument("--version", required=True)
    check.add_argument("--epoch", type=int, default=0)
    return parser.parse_args(arguments)


def run(options):
    """(failures, report line) of the chosen check."""
    if options.check == "arrangement":
        import arrangement
        return arrangement.check(options.objdump, options.rules, options.file, options.config)
    if options.check == "libraries":
        import libraries
        return libraries.check(options.file, options.only, options.never)
    if options.check.startswith("elf-") or options.check == "run-paths":
        import elf_tables
        if options.check == "elf-exports":
            return elf_tables.exports(options.library)
        if options.check == "elf-exports-only":
            return elf_tables.exports_only(options.library, options.names)
        if options.check == "elf-soname":
            return elf_tables.soname(options.library, options.program, options.soname)
        return elf_tables.run_paths(options.files, options.below, options.without)
    import pe_tables
    if options.check == "pe-exports":
        return pe_tables.exports(options.objdump, options.dll)
    if options.check == "pe-system-imports":
        return pe_tables.system_imports(options.files)
    if options.check == "pe-library-imports":
        return pe_tables.library_imports(options.program)
    if options.check == "pe-exports-only":
        return pe_tables.exports_only(options.dll, options.names)
    if options.check == "pe-package":
        return pe_tables.package(options.root, options.version, options.epoch)
    return pe_tables.library_calls(options.objdump, options.program)


def main(arguments):
    options = parse(arguments)
    try:
        if options.check == "libraries" and options.print:
            import libraries
            print("\n".join(libraries.needed(options.file)))
            return 0
        failures, report = run(options)
    except ImportError as error:
        print(f"binary_check: {error}; scripts/install-deps.sh installs what the checks read "
              "files with", file=sys.stderr)
        return 2
    except listing.Failure as error:
        print(f"binary_check: {error}", file=sys.stderr)
        return 2
    for failure in failures:
        print(f"FAIL: {failure}")
    if failures:
        print(f"{len(failures)} faults" + (f": {report}" if report else ""))
        return 1
    print(report if report.startswith("SKIPPED:") else f"OK: {report}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
