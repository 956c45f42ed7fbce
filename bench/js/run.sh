#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The JavaScript benchmark: the package in Node beside xxhash-wasm,
# @node-rs/xxhash and the native inline CityHash64 (bench.mjs), then the file
# page hashing a 1 GiB file in headless Chromium (page-bench.mjs).  Builds
# what it needs with the release preset, installs the peers (this folder's
# package-lock.json) into build/bench/js/peers, and writes into build/bench/js
# the raw figures, node.json and page.json, and report.md, the tables of
# docs/benchmarks/javascript.md, copied as javascript-tables.md into the
# folder BENCH_OUT when it is set (as bench/run.sh sets it).  Not part of the tests.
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

big="$out/page-1GiB.bin"
if [ ! -f "$big" ] || [ "$(stat -c %s "$big")" -ne 1073741824 ]; then
    head -c 1073741824 /dev/urandom >"$big"
fi
node bench/js/page-bench.mjs --package build/release/js/package --modules build/release/js/browser-tests \
    --file "$big" --ostrandsum build/release/bin/ostrandsum --runs "$page_runs" >"$out/page.json"
echo "written: $out/page.json"
load_after=$(cut -d' ' -f1 /proc/loadavg)
node bench/js/report.mjs "$out/node.json" "$out/page.json" \
    "$cpu, shared with other work; load average $load_before before and $load_after after the run" \
    "$out/peers/node_modules" >"$out/report.md"
echo "written: $out/report.md"
if [ -n "${BENCH_OUT:-}" ]; then
    mkdir -p "$BENCH_OUT"
    cp "$out/report.md" "$BENCH_OUT/javascript-tables.md"
    echo "written: $BENCH_OUT/javascript-tables.md"
fi
