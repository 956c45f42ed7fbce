#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the optimised programs and runs the three of them one after the other
# in one working folder, so that they time the same data folder and their
# reports can be compared.  Standard input is at its end, so no program waits
# for ENTER.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release
cmake --build --preset release -j "$(nproc)"

bin="$PWD/build/release/bin"
work="$PWD/build/release/run"
mkdir -p "$work"
cd "$work"
status=0
for program in hashbench-inline hashbench-modular hashbench-library; do
    echo "=== $program ==="
    "$bin/$program" < /dev/null || status=$?
done
exit "$status"
