#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and passes every test: the native suite, then the sanitizer, cross and
# emulated suites.  Each stage is a script of its own in scripts/stages/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

stages=(
    native
    database
    debian
    valgrind
    asan
    linux-i686
    s390x
    fuzz
    windows
    windows-x86_64
)
for stage in "${stages[@]}"; do
    echo "=== stage: $stage ==="
    start=$SECONDS
    "scripts/stages/$stage.sh"
    echo "=== stage $stage passed in $((SECONDS - start)) s ==="
done
