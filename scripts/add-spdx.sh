#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Puts the one-line licence identifier at the top of every tracked source file
# that lacks it (after a shebang), in the comment form that check-spdx.sh
# expects: /* */ in C files and headers (C90 reads them), // in C++, # in
# CMake, shell and Python.  Safe to run again; then run scripts/check-spdx.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

added=0
while IFS=$'\t' read -r kind file; do
    case "$kind" in
        c) comment='/* SPDX-License-Identifier: MIT */' ;;
        cxx) comment='// SPDX-License-Identifier: MIT' ;;
        hash) comment='# SPDX-License-Identifier: MIT' ;;
    esac
    grep -qF 'SPDX-License-Identifier:' <(head -n 2 "$file") && continue
    if head -n 1 "$file" | grep -q '^#!'; then
        sed -i "1a\\$comment" "$file"
    else
        sed -i "1i\\$comment" "$file"
    fi
    added=$((added + 1))
done < <(scripts/check-spdx.sh --list)
echo "add-spdx: added the identifier to $added files"
