#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The differential fuzzer for a bounded time with a fixed seed, starting from
# the seed corpus in fuzz/corpus.  Any finding (a disagreement of the
# back-ends, a stray read, undefined behaviour, a crash) fails the stage and
# leaves the case in build/fuzz/findings.  Then the JavaScript package's
# stateful fuzzer for half that time, against the release build's package
# (the WebAssembly module is never built with the sanitizers).
#   scripts/stages/fuzz.sh [seconds] [libFuzzer options...]
# The repository's corpus is only read; cases the run finds worth keeping go
# to a scratch corpus in the build folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
shift || true

cmake --preset fuzz
cmake --build --preset fuzz -j "$(( $(nproc) < 8 ? $(nproc) : 8 ))" --target cityhash_fuzz

build=build/fuzz
mkdir -p "$build/scratch-corpus" "$build/findings"
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
"$build/bin/cityhash_fuzz" -seed=1 -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/findings/" "$@" "$build/scratch-corpus" fuzz/corpus

cmake --preset release >/dev/null
if grep -q '^OSTRAND_JS_PACKAGE_DIR:' build/release/CMakeCache.txt; then
    cmake --build --preset release -j 4 --target ostrand_js_package ostrand_hash_cli
    OSTRAND_JS_PACKAGE="$PWD/build/release/js/package" OSTRAND_HASH_CLI="$PWD/build/release/bin/ostrand_hash_cli" \
        node js/package/test/module-fuzz.mjs --seconds "$(( (seconds + 1) / 2 ))" --seed 1
else
    echo "The JavaScript package is not built here: its fuzzer is left out"
fi
