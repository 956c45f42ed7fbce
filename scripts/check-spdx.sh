#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when a tracked source file does not begin with the one-line licence
# identifier, as a comment of its language, after a shebang if it has one:
#   C++ (*.cpp *.hpp *.inc), JavaScript and TypeScript (*.js *.mjs *.cjs *.ts *.mts *.cts)
#       // SPDX-License-Identifier: MIT     or  /* SPDX-License-Identifier: MIT */
#   C and assembly (*.c *.h *.h.in *.S), which C90 compilers and the assembler's
#   preprocessor read
#       /* SPDX-License-Identifier: MIT */
#   CMake (CMakeLists.txt *.cmake *.cmake.in), shell (*.sh, and extensionless
#   files whose shebang names a shell), Python (*.py)
#       # SPDX-License-Identifier: MIT
# Files that a generator writes carry it too: the generator writes it.
#   scripts/check-spdx.sh            checks, lists every file that lacks the line
#   scripts/check-spdx.sh --list     prints the files it checks, with their kind
set -euo pipefail
cd "$(dirname "$0")/.."

# kind_of FILE: c (block comment), cxx (line comment), hash (# comment), or
# nothing for a file that is not checked.
kind_of() {
    local file=$1
    case "$file" in
        *.c | *.h | *.h.in | *.S) echo c ;;
        *.cpp | *.hpp | *.inc | *.js | *.mjs | *.cjs | *.ts | *.mts | *.cts) echo cxx ;;
        CMakeLists.txt | */CMakeLists.txt | *.cmake | *.cmake.in | *.sh | *.py) echo hash ;;
        */*.* | *.*) ;;
        *)
            if head -n 1 "$file" | grep -Eq '^#!.*\b(ba|da|z)?sh\b'; then
                echo hash
            fi
            ;;
    esac
}

# first_line FILE: the line that must carry the identifier (after a shebang).
first_line() {
    local file=$1 line
    line=$(head -n 1 "$file")
    if [[ $line == '#!'* ]]; then
        line=$(sed -n 2p "$file")
    fi
    printf '%s\n' "$line"
}

list=false
[ "${1:-}" = --list ] && list=true

missing=0
checked=0
while IFS= read -r -d '' file; do
    [ -f "$file" ] || continue
    kind=$(kind_of "$file")
    [ -n "$kind" ] || continue
    if $list; then
        printf '%s\t%s\n' "$kind" "$file"
        continue
    fi
    checked=$((checked + 1))
    line=$(first_line "$file")
    case "$kind:$line" in
        c:'/* SPDX-License-Identifier: MIT */') ;;
        cxx:'// SPDX-License-Identifier: MIT' | cxx:'/* SPDX-License-Identifier: MIT */') ;;
        hash:'# SPDX-License-Identifier: MIT') ;;
        *)
            echo "no SPDX line: $file" >&2
            missing=$((missing + 1))
            ;;
    esac
done < <(git ls-files -z)
$list && exit 0

if [ "$missing" -ne 0 ]; then
    echo "check-spdx: $missing of $checked source files lack 'SPDX-License-Identifier: MIT'" >&2
    exit 1
fi
echo "check-spdx: every one of the $checked source files carries the licence identifier"
