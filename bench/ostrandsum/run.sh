#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Measures ostrandsum beside xxhsum -H64 and -H3, b3sum and sha256sum: one
# 4 GiB file in the page cache, 100,000 files of 1 to 4 KiB (ostrandsum with
# its default jobs and with -j1), 1 GiB through a pipe, and peak resident
# memory.  Writes docs/benchmarks/ostrandsum.md with its plots.
#   bench/ostrandsum/run.sh [RUNS]      (RUNS per measurement, default 5; medians)
# Scratch files (about 5.5 GiB) go to a temporary folder, OSTRANDSUM_BENCH_DIR
# if set, and are deleted at the end.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-5}
cmake --preset release >/dev/null
cmake --build --preset release -j 4 --target ostrandsum >/dev/null
scratch=$(mktemp -d "${OSTRANDSUM_BENCH_DIR:-${TMPDIR:-/tmp}}/ostrandsum-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
python3 bench/ostrandsum/measure.py --program build/release/bin/ostrandsum \
    --scratch "$scratch" --runs "$runs" --report docs/benchmarks/ostrandsum.md \
    --plot-data "$scratch/plot"
for plot in throughput files; do
    gnuplot -e "data='$scratch/plot-$plot.dat'; output='docs/benchmarks/ostrandsum-$plot.png'" \
        "bench/ostrandsum/$plot.gp"
done
echo "written: docs/benchmarks/ostrandsum.md"
