#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Fails when a source file outside hash/ includes a private header of the
hash core.

What the rest of the tree may see of the core is its installed headers
(hash/include/) and the faces it keeps for the other rooms (any public/
folder under hash/); every other header under hash/ is the core's own
business, which the core must be free to change without another room
noticing.

    check_public_includes.py ROOT

ROOT is the top of a source tree.  The files checked are git's tracked files
where ROOT is a git checkout, else every file under ROOT outside build trees
(folders that hold a CMakeCache.txt).  An include is taken to name a private
header when its file name is that of a private header of the core and of no
header elsewhere (which it could then be meant for), and its folders, if it
names any, are the last folders of that header's path.
"""

import os
import re
import subprocess
import sys
from pathlib import PurePosixPath

HEADER_SUFFIXES = {".h", ".hh", ".hpp", ".inc"}
SOURCE_SUFFIXES = HEADER_SUFFIXES | {".c", ".cc", ".cpp", ".cxx", ".S", ".mm"}
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
SKIPPED_FOLDERS = {".git", "node_modules", "__pycache__"}


def tree_files(root):
    try:
        listed = subprocess.run(["git", "-C", root, "ls-files", "-z"], check=True,
                                capture_output=True).stdout
        if listed:
            return sorted(name for name in listed.decode().split("\0") if name)
    except (OSError, subprocess.CalledProcessError):
        pass
    files = []
    for folder, subfolders, names in os.walk(root):
        if "CMakeCache.txt" in names:
            subfolders[:] = []
            continue
        subfolders[:] = sorted(name for name in subfolders if name not in SKIPPED_FOLDERS)
        relative = os.path.relpath(folder, root)
        for name in names:
            files.append(str(PurePosixPath(relative, name)) if relative != "." else name)
    return sorted(files)


def in_core(path):
    return path.parts[0] == "hash"


def is_open(path):
    """An installed header or one in a public/ folder of the core."""
    return path.parts[:2] == ("hash", "include") or "public" in path.parts[:-1]


def private_includes(root):
    paths = [PurePosixPath(name) for name in tree_files(root)]
    headers = [path for path in paths if path.suffix in HEADER_SUFFIXES]
    private = {}
    elsewhere = set()
    for header in headers:
        if in_core(header) and not is_open(header):
            private.setdefault(header.name, []).append(header)
        else:
            elsewhere.add(header.name)
    findings = []
    for path in paths:
        if in_core(path) or path.suffix not in SOURCE_SUFFIXES:
            continue
        try:
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
                lines = source.readlines()
        except OSError:
            continue
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            included = PurePosixPath(match.group(1))
            if included.name in elsewhere:
                continue
            folders = [part for part in included.parts[:-1] if part not in (".", "..")]
            for header in private.get(included.name, []):
                if not folders or list(header.parts[-len(folders) - 1:-1]) == folders:
                    findings.append(f"{path}:{number}: includes {match.group(1)}, "
                                    f"a private header of the hash core ({header})")
                    break
    return findings


def main(argv):
    if len(argv) != 2:
        print("usage: check_public_includes.py ROOT", file=sys.stderr)
        return 2
    findings = private_includes(argv[1])
    for finding in findings:
        print(finding)
    if findings:
        print(f"{len(findings)} include(s) of the hash core's private headers outside hash/: "
              "use an installed header or a public/ face of the core")
        return 1
    print("no file outside hash/ includes a private header of the hash core")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
