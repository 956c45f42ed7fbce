#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The one entry point of the benchmarks: runs the suites named (all of them
# when none is) and writes every report into one folder.
#
#   bench/run.sh [--out DIR] [--list] [--dry-run] [SUITE...]
#
# Suites (each is the script named, which also runs alone):
#   core        every function of each arrangement against xxHash, the three
#               programs, the Windows timing loop (scripts/bench.sh)
#   batch       the batch functions, the Python batch functions, Dask (bench/batch/run.sh)
#   python      the Python package beside xxhash and hashlib (bench/python/run.sh)
#   ostrandsum  ostrandsum beside other file hashers (bench/ostrandsum/run.sh)
#   javascript  the npm package in Node and the file page in Chromium (bench/js/run.sh)
#   database    the PostgreSQL and SQLite extensions (bench/database/run.sh)
#
# DIR is docs/benchmarks, the committed reports, unless --out says otherwise.
# --list prints the suites, one a line, with the report each writes;
# --dry-run prints the commands that would run and runs none.  Once the
# suites have run, the figures that the documentation quotes are written
# into its marked blocks from the reports (bench/report/doc_figures.py).
set -euo pipefail
cd "$(dirname "$0")/.."

all_suites=(core batch python ostrandsum javascript database)
out=docs/benchmarks
list=0
dry_run=0
suites=()
while [ $# -gt 0 ]; do
    case "$1" in
    --out)
        [ $# -ge 2 ] || {
            echo "bench/run.sh: --out needs a folder" >&2
            exit 2
        }
        out=$2
        shift 2
        ;;
    --list)
        list=1
        shift
        ;;
    --dry-run)
        dry_run=1
        shift
        ;;
    -h | --help)
        sed -n '3,21p' "$0" | sed 's/^# \{0,1\}//'
        exit 0
        ;;
    -*)
        echo "bench/run.sh: unknown option '$1' (see --help)" >&2
        exit 2
        ;;
    *)
        [[ " ${all_suites[*]} " == *" $1 "* ]] || {
            echo "bench/run.sh: unknown suite '$1' (suites: ${all_suites[*]})" >&2
            exit 2
        }
        suites+=("$1")
        shift
        ;;
    esac
done
[ ${#suites[@]} -gt 0 ] || suites=("${all_suites[@]}")

# Runs suite $1, or under --dry-run prints its command.
run_suite() {
    local -a command
    case "$1" in
    core) command=(scripts/bench.sh --out "$out") ;;
    batch) command=(bench/batch/run.sh build/release "$out/batch.md") ;;
    python) command=(bench/python/run.sh build/release "$out/python.md") ;;
    ostrandsum) command=(env "BENCH_OUT=$out" bench/ostrandsum/run.sh) ;;
    javascript) command=(env "BENCH_OUT=$out" bench/js/run.sh) ;;
    database) command=(bench/database/run.sh build/release "$out/database.md") ;;
    esac
    if [ "$dry_run" -eq 1 ]; then
        printf '%q ' "${command[@]}"
        echo
    else
        echo "bench/run.sh: suite $1" >&2
        "${command[@]}"
    fi
}
# The report that suite $1 writes.
suite_report() {
    case "$1" in
    core) echo "$out/report.md" ;;
    *) echo "$out/$1.md" ;;
    esac
}

if [ "$list" -eq 1 ]; then
    for s in "${all_suites[@]}"; do
        printf '%-11s %s\n' "$s" "$(suite_report "$s")"
    done
    exit 0
fi
for s in "${suites[@]}"; do
    run_suite "$s"
done
if [ "$dry_run" -eq 1 ]; then
    echo "python3 bench/report/doc_figures.py --write"
else
    python3 bench/report/doc_figures.py --write
fi
