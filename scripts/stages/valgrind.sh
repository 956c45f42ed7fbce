#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# One end-to-end run of each harness program under valgrind's memcheck, in a
# fresh working folder with standard input at its end: no memory error and no
# leak of any kind.  The first program generates the data folder, the other
# two load it, so both ways of making the data set are checked.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
cmake --preset release
cmake --build --preset release -j "$jobs" --target hashbench-inline hashbench-modular hashbench-library

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
for program in hashbench-inline hashbench-modular hashbench-library; do
    status=0
    valgrind --tool=memcheck --error-exitcode=1 --leak-check=full --show-leak-kinds=all \
        --errors-for-leak-kinds=all --track-fds=yes --log-file="$program.valgrind" \
        "$root/build/release/bin/$program" </dev/null >"$program.out" || status=$?
    if [ "$status" -ne 0 ] || [ "$(tail -n 1 "$program.out")" != "Finished. Press ENTER to exit..." ]; then
        echo "valgrind: $program failed (exit code $status)" >&2
        cat "$program.valgrind" >&2
        tail -n 5 "$program.out" >&2
        exit 1
    fi
    echo "valgrind: $program: no error, no leak"
done
count=$(find TovelaPerfTestData -name '*.cht' | wc -l)
if [ "$count" -ne 256 ]; then
    echo "valgrind: expected 256 data files, found $count" >&2
    exit 1
fi
