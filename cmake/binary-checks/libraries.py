# SPDX-License-Identifier: MIT
"""The libraries a program needs, as the loader reads them: the NEEDED
entries of an ELF file's dynamic section, the DLLs of a PE file's import
table."""

import re

import listing


def needed(path):
    try:
        with open(path, "rb") as stream:
            magic = stream.read(4)
    except OSError as error:
        raise listing.Failure(f"{path}: {error.strerror}") from error
    if magic == b"\x7fELF":
        import elf_tables
        return elf_tables.needed(path)
    if magic[:2] == b"MZ":
        import pe_tables
        return pe_tables.imported_dlls(path)
    raise listing.Failure(f"{path}: neither an ELF nor a PE file")


def check(path, only, never):
    """The file needs exactly the libraries `only` (when given), and none whose
    name matches one of the regular expressions `never`."""
    names = needed(path)
    failures = []
    if only and sorted(set(names)) != sorted(set(only)):
        failures.append(f"{path} needs {', '.join(names) or 'nothing'}, "
                        f"not {', '.join(only)} alone")
    failures += [f"{path} needs {name}" for name in names
                 if any(re.match(pattern, name) for pattern in never)]
    return failures, f"{path} needs {', '.join(names) or 'nothing'}"
