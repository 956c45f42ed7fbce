# SPDX-License-Identifier: MIT
"""Checks Windows binaries as a package's users and tools see them.

    check_windows_binaries.py exports DLL NAME...
        DLL exports exactly the given names.
    check_windows_binaries.py package ROOT --version V [--epoch SECONDS]
        every .exe and .dll in ROOT/bin carries a version resource of the
        project's version and its own file name; the time stamp of its PE
        header is SECONDS (0 without it); a 32-bit Ostrand.dll is marked as
        registering no exception handler (what SafeSEH asks of a module
        without a handler table).
"""

import argparse
import pathlib
import sys

import pefile

NO_SEH = pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_NO_SEH"]


def exported_names(image):
    directory = getattr(image, "DIRECTORY_ENTRY_EXPORT", None)
    if directory is None:
        return []
    return sorted(symbol.name.decode() for symbol in directory.symbols if symbol.name)


def version_strings(image):
    strings = {}
    for info in getattr(image, "FileInfo", None) or []:
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                strings.update({key.decode(): value.decode() for key, value in table.entries.items()})
    return strings


def check_exports(arguments):
    names = exported_names(pefile.PE(arguments.dll, fast_load=False))
    if names != sorted(arguments.names):
        sys.exit(f"{arguments.dll} exports {names}, not {sorted(arguments.names)} alone")
    print(f"{arguments.dll}: exports {names}")


def check_package(arguments):
    faults = []
    binaries = sorted(path for path in (arguments.root / "bin").iterdir()
                      if path.suffix.lower() in (".exe", ".dll"))
    for path in binaries:
        image = pefile.PE(str(path))
        strings = version_strings(image)
        for key, expected in [("FileVersion", arguments.version),
                              ("ProductVersion", arguments.version),
                              ("OriginalFilename", path.name), ("ProductName", "Ostrand")]:
            if strings.get(key) != expected:
                faults.append(f"{path.name}: {key} is {strings.get(key)!r}, not {expected!r}")
        stamp = image.FILE_HEADER.TimeDateStamp
        if stamp != arguments.epoch:
            faults.append(f"{path.name}: PE time stamp {stamp}, not {arguments.epoch}")
        machine_i386 = image.FILE_HEADER.Machine == pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"]
        if path.name == "Ostrand.dll" and machine_i386 and not (
                image.OPTIONAL_HEADER.DllCharacteristics & NO_SEH):
            faults.append("Ostrand.dll (32-bit) is not marked NO_SEH")
        print(f"{path.name}: {strings.get('FileDescription')!r} {strings.get('FileVersion')},"
              f" time stamp {stamp}")
    if not binaries:
        faults.append(f"no binaries in {arguments.root / 'bin'}")
    if faults:
        sys.exit("\n".join(faults))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    commands = parser.add_subparsers(dest="command", required=True)
    exports = commands.add_parser("exports")
    exports.add_argument("dll")
    exports.add_argument("names", nargs="+")
    package = commands.add_parser("package")
    package.add_argument("root", type=pathlib.Path)
    package.add_argument("--version", required=True)
    package.add_argument("--epoch", type=int, default=0)
    arguments = parser.parse_args()
    {"exports": check_exports, "package": check_package}[arguments.command](arguments)


if __name__ == "__main__":
    main()
