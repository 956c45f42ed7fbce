#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The JavaScript benchmark: the package in Node beside xxhash-wasm,
# @node-rs/xxhash and the native inline CityHash64 (bench.mjs), every batch
# form against its loop of one-key calls (many-bench.mjs), then the file page
# hashing a 1 GiB file in headless Chromium (page-bench.mjs).  Builds what it
# needs with the release preset, installs the peers (this folder's
# package-lock.json) into build/bench/js/peers, and writes into build/bench/js
# the raw figures, node.json, many.json and page.json, and report.md, the
# tables of docs/benchmarks/javascript.md; when BENCH_OUT is set (as
# bench/run.sh sets it), the tables replace those between the markers of
# BENCH_OUT/javascript.md (write-tables.mjs).  Not part of the tests.
#   bench/js/run.sh [ROUNDS] [PAGE_RUNS]     (default 41 rounds, 5 page runs;
#                                             the committed report: 101 and 7)
# The 1 GiB file (random bytes) is made once in build/bench/js and kept.
set -euo pipefail
cd "$(dirname "$0")/../.."
rounds=${1:-41}
page_runs=${2:-5}
out=build/bench/js
mkdir -p "$out"
source bench/preamble.sh
build_targets build/release ostrand_js_page ostrand-js-native ostrandsum
js/browser-tests/install.sh "$out/peers" bench/js
js/browser-tests/install.sh build/release/js/browser-tests

cpu="$(cpu_model), $(nproc) logical CPUs"
load_before=$(cut -d' ' -f1 /proc/loadavg)
echo "CPU: $cpu; Node $(node --version)"

node bench/js/bench.mjs --package build/release/js/package --native build/release/bin/ostrand-js-native \
    --modules "$out/peers" --rounds "$rounds" >"$out/node.json"
echo "written: $out/node.json"
# The batch forms' sweep on one core of its own where the machine has one to
# spare: the calls it compares are short, and a move between cores shows.
sweep_core=()
if command -v taskset >/dev/null && [ "$(nproc)" -gt 1 ]; then
    sweep_core=(taskset -c "$(($(nproc) - 1))")
fi
"${sweep_core[@]}" node bench/js/many-bench.mjs --package build/release/js/package \
    --rounds "$((rounds < 15 ? rounds : 15))" >"$out/many.json"
echo "written: $out/many.json"

big="$out/page-1GiB.bin"
if [ ! -f "$big" ] || [ "$(stat -c %s "$big")" -ne 1073741824 ]; then
    head -c 1073741824 /dev/urandom >"$big"
fi
node bench/js/page-bench.mjs --package build/release/js/package --modules build/release/js/browser-tests \
    --file "$big" --ostrandsum build/release/bin/ostrandsum --runs "$page_runs" >"$out/page.json"
echo "written: $out/page.json"
load_after=$(cut -d' ' -f1 /proc/loadavg)
node bench/js/report.mjs "$out/node.json" "$out/many.json" "$out/page.json" \
    "$cpu, shared with other work; load average $load_before before and $load_after after the run" \
    "$out/peers/node_modules" >"$out/report.md"
echo "written: $out/report.md"
if [ -n "${BENCH_OUT:-}" ]; then
    mkdir -p "$BENCH_OUT"
    [ -f "$BENCH_OUT/javascript.md" ] || cp docs/benchmarks/javascript.md "$BENCH_OUT/javascript.md"
    node bench/js/write-tables.mjs "$BENCH_OUT/javascript.md" "$out/report.md"
    echo "written: the tables of $BENCH_OUT/javascript.md"
fi
