#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs the fenced blocks of README.md and the pages of docs/ as they are written.

The convention, for whoever adds a block to the README
-------------------------------------------------------
Every fenced block except a ```text one carries a marker, an HTML comment on
the line right before its opening fence (GitHub shows none of it):

    <!-- readme-test: SESSION ACTION [ARGUMENT] -->

SESSION names the environment that the block runs in: each session starts in
a fresh copy of the source tree (the files git tracks; without git every file
outside a CMake build tree), with an empty HOME of its own and none of PKG_CONFIG_PATH,
LD_LIBRARY_PATH, PYTHONPATH, CMAKE_PREFIX_PATH, OSTRAND_LIBRARY or the
compiler flags CFLAGS, CXXFLAGS, CPPFLAGS and LDFLAGS set, like a
new user's shell in a fresh clone.  The blocks of one session run in the order
of the README, in one bash shell (set -euo pipefail), so a cd or an export
carries over to the session's later blocks.  ACTION is one of:

    run          the block's lines are typed into the session's shell; any
                 failing command fails the test
    python       the block runs as a script with python3, in the session's
                 current folder and environment
    node         the block runs as a script with node, written into the
                 session's current folder (so that packages installed there
                 resolve), as CommonJS when it requires a package with
                 require(), else as an ES module
    file NAME    the block is written to NAME (relative to the session's
                 current folder), for a later block to use
    output       the block is what the previous run, python or node block printed
                 last on standard output (its final lines, whole, in order;
                 the build output of cmake before them does not count)
    skip REASON  the block is not run; REASON says why (and what else runs it)
    copy PAGE    the block is not run: it is a copy, word for word, of a block
                 of the same session on PAGE (a path from the file's folder),
                 which runs there; a copy that differs fails the check

The files are given in reading order (the README first, then the pages): a
session may go on from one file into the next, its blocks running in the
order of the files and, within each, of its lines.

A ```text block without a marker is an excerpt and is not checked; any other
block without a marker, or a marker without a block, fails the test.  A new
session needs no change here: the build registers one test per session name
it finds in the files (readme.SESSION), and runs them on the native build.

Usage:
    readme_blocks.py README.md docs/PAGE.md... --list
    readme_blocks.py README.md docs/PAGE.md... --check
    readme_blocks.py README.md docs/PAGE.md... --session NAME --source DIR --work DIR
"""

import argparse
import os
import re
import shutil
import subprocess
import sys

MARKER = re.compile(r"^<!--\s*readme-test:\s*(\S+)\s+(\S+)\s*(.*?)\s*-->\s*$")
FENCE = re.compile(r"^(`{3,}|~{3,})\s*([^`\s]*)[^`]*$")
ACTIONS = {"run", "python", "node", "file", "output", "skip", "copy"}
# A distribution's package build sets the compiler flags for its own
# toolchain (-Wl,-z,relro and the like), which a cross build for Windows
# cannot take; a new user's shell has none of them.
CLEARED = ["PKG_CONFIG_PATH", "LD_LIBRARY_PATH", "PYTHONPATH", "CMAKE_PREFIX_PATH",
           "OSTRAND_LIBRARY", "LD_PRELOAD", "CFLAGS", "CXXFLAGS", "CPPFLAGS", "LDFLAGS"]


class Block:
    def __init__(self, line, language, text, session, action, argument):
        self.file = ""
        self.line = line
        self.language = language
        self.text = text
        self.session = session
        self.action = action
        self.argument = argument

    def where(self):
        return f"{self.file} line {self.line}"


def read_files(paths):
    """The blocks of every file in reading order, each knowing its file;
    raises ValueError on a fault of the convention in any of them."""
    blocks, faults = [], []
    for path in paths:
        try:
            mine = read_blocks(path)
        except ValueError as fault:
            faults.append(str(fault))
            continue
        for b in mine:
            b.file = os.path.relpath(path, os.path.dirname(os.path.abspath(paths[0])))
            if b.action == "copy":
                fault = copy_fault(path, b)
                if fault:
                    faults.append(f"{path}: line {b.line}: {fault}")
        blocks += mine
    if faults:
        raise ValueError("\n".join(faults))
    return blocks


def copy_fault(path, block):
    """Why a copy block is not a copy of a block of its page, or None."""
    page = os.path.join(os.path.dirname(os.path.abspath(path)), block.argument)
    if not os.path.isfile(page):
        return f"the page {block.argument} of a copy block does not exist"
    originals = [b for b in read_blocks(page) if b.session == block.session
                 and b.action not in ("copy", "skip")]
    if not any(b.text == block.text and b.language == block.language for b in originals):
        return (f"the block is no copy of any block of session '{block.session}'"
                f" on {block.argument}")
    return None


def read_blocks(readme):
    """Every fenced block with its marker; raises ValueError on a fault of the convention."""
    with open(readme, encoding="utf-8") as f:
        lines = f.read().split("\n")
    blocks, faults = [], []
    marker = None
    i = 0
    while i < len(lines):
        m = MARKER.match(lines[i])
        if m:
            if marker:
                faults.append(f"line {marker[0]}: marker without a block")
            marker = (i + 1, m.group(1), m.group(2), m.group(3))
            if m.group(2) not in ACTIONS:
                faults.append(f"line {i + 1}: unknown action '{m.group(2)}'")
            elif m.group(2) in ("file", "skip", "copy") and not m.group(3):
                faults.append(f"line {i + 1}: '{m.group(2)}' needs an argument")
            i += 1
            continue
        f = FENCE.match(lines[i])
        if not f:
            if marker and lines[i].strip():
                faults.append(f"line {marker[0]}: marker without a block")
                marker = None
            i += 1
            continue
        fence, language, start = f.group(1), f.group(2), i + 1
        i += 1
        body = []
        while i < len(lines) and not (lines[i].startswith(fence[0] * len(fence))
                                      and lines[i].strip(fence[0]) == ""):
            body.append(lines[i])
            i += 1
        if i == len(lines):
            faults.append(f"line {start}: block without a closing fence")
        i += 1
        text = "\n".join(body) + "\n"
        if marker and marker[0] == start - 1:
            blocks.append(Block(start, language, text, marker[1], marker[2], marker[3]))
        elif language != "text":
            faults.append(f"line {start}: a ```{language} block without a readme-test marker")
        marker = None
    if marker:
        faults.append(f"line {marker[0]}: marker without a block")
    for b in blocks:
        if b.action == "output":
            earlier = [o for o in blocks if o.session == b.session and o.line < b.line
                       and o.action in ("run", "python", "node", "output")]
            if not earlier or earlier[-1].action == "output":
                faults.append(f"line {b.line}: output block without a run block before it")
    if faults:
        raise ValueError("\n".join(f"{readme}: {fault}" for fault in faults))
    return blocks


def copy_source(source, target):
    """The files that belong to the source tree: in a git checkout the tracked
    ones, elsewhere (a release tarball, a distribution's source package) every
    file outside a CMake build tree; never target itself, which may lie inside
    the source (a distribution's build folder usually does)."""
    source, target = os.path.abspath(source), os.path.abspath(target)
    if os.path.exists(os.path.join(source, ".git")):
        listed = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached"],
                                check=True, capture_output=True).stdout.decode().split("\0")
        for name in filter(None, listed):
            path = os.path.join(source, name)
            if os.path.isfile(path) and not os.path.islink(path):
                os.makedirs(os.path.dirname(os.path.join(target, name)), exist_ok=True)
                shutil.copy2(path, os.path.join(target, name))
        return
    for folder, subfolders, files in os.walk(source):
        # A build tree (any folder with a CMakeCache.txt: build/, Debian's
        # obj-<triplet>, Fedora's redhat-linux-build, ...) is left out whole.
        subfolders[:] = sorted(
            d for d in subfolders
            if d != ".git" and not os.path.islink(os.path.join(folder, d))
            and not os.path.isfile(os.path.join(folder, d, "CMakeCache.txt"))
            and not _is_within(os.path.join(folder, d), target))
        if "CMakeCache.txt" in files:
            continue
        copied = os.path.join(target, os.path.relpath(folder, source))
        os.makedirs(copied, exist_ok=True)
        for name in files:
            shutil.copy2(os.path.join(folder, name), os.path.join(copied, name), follow_symlinks=False)


def _is_within(path, folder):
    """Whether path is folder or lies inside it."""
    path, folder = os.path.realpath(path), os.path.realpath(folder)
    return os.path.commonpath([path, folder]) == folder


def session_script(blocks, scratch):
    """One bash script that types the session's blocks in order."""
    # What a block prints goes to its capture file, and is shown once the
    # block ends, also when it fails.
    parts = ["set -euo pipefail", "capture=/dev/null",
             "trap 'cat \"$capture\" 2>/dev/null || true' EXIT", "set -x"]
    for n, b in enumerate(blocks):
        parts.append(f": {b.where()}, {b.action} {b.argument}".rstrip())
        capture = shell_quote(os.path.join(scratch, f"{n}.out"))
        if b.action == "run":
            parts.append(f"capture={capture}")
            parts.append("{\n" + b.text + "} > \"$capture\"")
        elif b.action == "python":
            script = os.path.join(scratch, f"{n}.py")
            with open(script, "w", encoding="utf-8") as f:
                f.write(b.text)
            parts.append(f"capture={capture}")
            parts.append(f"python3 {shell_quote(script)} > \"$capture\"")
        elif b.action == "node":
            # Node resolves a script's packages from the script's own folder.
            script = f"readme-block-{n}.{'cjs' if 'require(' in b.text else 'mjs'}"
            parts.append(f"cat > {script} <<'README_BLOCK_END'\n{b.text}README_BLOCK_END")
            parts.append(f"capture={capture}")
            parts.append(f"node {script} > \"$capture\"")
            parts.append(f"rm -f {script}")
        elif b.action == "file":
            delimiter = "README_BLOCK_END"
            while delimiter in b.text:
                delimiter += "_"
            parts.append(f"mkdir -p \"$(dirname {shell_quote(b.argument)})\"")
            parts.append(f"cat > {shell_quote(b.argument)} <<'{delimiter}'\n{b.text}{delimiter}")
            continue
        parts.append('{ set +x; } 2>/dev/null; cat "$capture"; capture=/dev/null; set -x')
    return "\n".join(parts) + "\n"


def shell_quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


def run_session(blocks, name, source, work):
    mine = [b for b in blocks if b.session == name]
    if not mine:
        print(f"no block of session '{name}' in the files given", file=sys.stderr)
        return 1
    for b in mine:
        if b.action == "skip":
            print(f"{b.where()}: not run: {b.argument}")
    runnable = [b for b in mine if b.action in ("run", "python", "node", "file")]
    root = os.path.join(work, name)
    shutil.rmtree(root, ignore_errors=True)
    tree, home, scratch = (os.path.join(root, d) for d in ("ostrand", "home", "scratch"))
    for d in (home, scratch):
        os.makedirs(d)
    copy_source(source, tree)
    env = {k: v for k, v in os.environ.items() if k not in CLEARED}
    env["HOME"] = home
    script = session_script(runnable, scratch)
    status = subprocess.run(["bash", "-c", script], cwd=tree, env=env).returncode
    if status != 0:
        print(f"session '{name}' failed (exit {status}); the trace above shows the command",
              file=sys.stderr)
        return 1
    failures = 0
    for b in mine:
        if b.action != "output":
            continue
        source_block = [o for o in runnable if mine.index(o) < mine.index(b)
                        and o.action != "file"][-1]
        with open(os.path.join(scratch, f"{runnable.index(source_block)}.out"),
                  encoding="utf-8", errors="replace") as f:
            printed = f.read()
        printed_lines = printed.rstrip("\n").split("\n")
        expected_lines = b.text.rstrip("\n").split("\n")
        if printed_lines[-len(expected_lines):] != expected_lines:
            print(f"{b.where()}: the block at {source_block.where()} printed\n"
                  f"{printed}which does not end with\n{b.text}", file=sys.stderr)
            failures += 1
    if failures == 0:
        checked = sum(1 for b in mine if b.action not in ("skip", "copy"))
        print(f"session '{name}': {checked} blocks as written")
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("files", nargs="+", metavar="FILE",
                        help="the README, then the pages, in reading order")
    parser.add_argument("--list", action="store_true", help="print the session names")
    parser.add_argument("--check", action="store_true", help="check the markers only")
    parser.add_argument("--session")
    parser.add_argument("--source")
    parser.add_argument("--work")
    args = parser.parse_args()
    try:
        blocks = read_files(args.files)
    except ValueError as fault:
        print(fault, file=sys.stderr)
        return 1
    if args.list:
        print("\n".join(dict.fromkeys(b.session for b in blocks)))
        return 0
    if args.check:
        skipped = [b for b in blocks if b.action == "skip"]
        copies = sum(1 for b in blocks if b.action == "copy")
        print(f"{len(blocks)} marked blocks in {len(args.files)} files, {len(skipped)} of them"
              f" not run, {copies} copies of blocks that run:")
        for b in skipped:
            print(f"  {b.where()}: {b.argument}")
        return 0
    if not (args.session and args.source and args.work):
        parser.error("--session, --source and --work go together")
    return run_session(blocks, args.session, os.path.abspath(args.source),
                       os.path.abspath(args.work))


if __name__ == "__main__":
    sys.exit(main())
