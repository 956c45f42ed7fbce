#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The batch benchmarks: the sweep of the C batch functions per code path
# against loops of single calls and of XXH3 (ostrand-batch-bench, pinned to
# the idlest processor, with its plot), the Python batch functions against
# Python loops, and Dask's scaling over 1, 2 and 4 worker processes.  Writes
# docs/benchmarks/batch.md and batch-sweep.png beside it, then the batch
# figures that README.md and docs/*.md quote.
#   bench/batch/run.sh [BUILD_DIR [REPORT]]   (default build/release, docs/benchmarks/batch.md)
# SWEEP_ROUNDS (default 5; 3 at a million keys and more), BENCH_ROUNDS (15,
# the Python rounds), DASK_PARTITIONS (32) and DASK_KEYS (1000000) set the sizes.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
report=${2:-docs/benchmarks/batch.md}
rounds=${BENCH_ROUNDS:-15}
sweep_rounds=${SWEEP_ROUNDS:-5}
source bench/preamble.sh
build_targets "$build" ostrand-batch-bench ostrand_python
work=$build/batch-bench
report_dir=$(dirname "$report")
mkdir -p "$work" "$report_dir"

cpu=$(idlest_cpu)
load=$(cut -d' ' -f1-3 /proc/loadavg)
echo "batch bench: the C functions' sweep on processor $cpu"
taskset -c "$cpu" "$build/bin/ostrand-batch-bench" "$sweep_rounds" >"$work/sweep.tsv"
echo "batch bench: Python functions"
PYTHONPATH="$build/python/package" taskset -c "$cpu" "$python" bench/batch/python_batch.py \
    --rounds "$rounds" >"$work/python.md"
echo "batch bench: Dask"
PYTHONPATH="$build/python/package" "$python" bench/batch/dask_scaling.py \
    --partitions "${DASK_PARTITIONS:-32}" --keys "${DASK_KEYS:-1000000}" 2>/dev/null >"$work/dask.md"

{
    echo "# Batch hashing"
    echo
    echo "Measured by \`bench/batch/run.sh\` on $(cpu_model), $(nproc) processors,"
    echo "$(date -u +%Y-%m-%d), $(g++ --version | head -n 1); load average before the"
    echo "run $load. The C figures come from one processor"
    echo "(number $cpu) of a machine that other work shares: nanoseconds per key,"
    echo "medians of $sweep_rounds interleaved rounds (3 from a million keys up)."
    echo
    echo "## C: many keys per call, per code path"
    echo
    echo "The batch functions of \`OstrandStatic\` through each code path's table,"
    echo "against the loop of single calls of the same function over the same keys"
    echo "(the loop a user would write) and a loop of XXH3_64bits inlined. Every"
    echo "batch result is checked against the loop's before it is timed."
    echo
    "$python" bench/batch/batch_report.py "$work/sweep.tsv" "$report_dir/batch-sweep.png" "$work"
    echo
    echo "## Python"
    echo
    echo "Python $("$python" -c 'import platform; print(platform.python_version())') ($python);"
    echo "medians of $rounds interleaved rounds. A new result array of 10,000,000"
    echo "items is 80 MB of fresh memory that the kernel maps in page by page as it"
    echo "is first written, which the last row times by itself; a result buffer"
    echo "given as \`out=\` (made once, used again) leaves only the hashing."
    echo
    cat "$work/python.md"
    echo
    echo "## Dask"
    echo
    cat "$work/dask.md"
} >"$report"
echo "batch bench: wrote $report"
# The batch figures that the pages quote, from the report just written (only
# where it is the one they are read from).
if [ "$report" = docs/benchmarks/batch.md ]; then
    "$python" bench/report/doc_figures.py --write
fi
