#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Measures ostrandsum beside xxhsum -H64 and -H3, b3sum and sha256sum: one
# 2 GiB file in the page cache (and CityHash64 of it in memory, the
# yardstick), 100,000 files of 1 to 4 KiB (ostrandsum with its default jobs
# and with fewer), 1 GiB through a pipe, and the peak resident memory of
# ostrandsum for a large file, a 5 GiB pipe, /dev/zero and a list of 10
# million lines.  Writes docs/benchmarks/ostrandsum.md with its plots (into
# the folder BENCH_OUT instead when it is set, as bench/run.sh --out sets it).
#   bench/ostrandsum/run.sh [RUNS]      (RUNS per measurement, default 5; medians)
# Scratch files (about 3.5 GiB, and up to 5 GiB more while the 5 GiB pipe is
# copied) go to a temporary folder, OSTRANDSUM_BENCH_DIR
# if set, and are deleted at the end.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-5}
reports=${BENCH_OUT:-docs/benchmarks}
mkdir -p "$reports"
source bench/preamble.sh
build_targets build/release ostrandsum ostrandsum-in-memory
scratch=$(mktemp -d "${OSTRANDSUM_BENCH_DIR:-${TMPDIR:-/tmp}}/ostrandsum-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
"$python" bench/ostrandsum/measure.py --program build/release/bin/ostrandsum \
    --in-memory build/release/bin/ostrandsum-in-memory \
    --scratch "$scratch" --runs "$runs" --report "$reports/ostrandsum.md" \
    --plot-data "$scratch/plot"
for plot in throughput files; do
    gnuplot -e "data='$scratch/plot-$plot.dat'; output='$reports/ostrandsum-$plot.png'" \
        "bench/ostrandsum/$plot.gp"
done
echo "written: $reports/ostrandsum.md"
