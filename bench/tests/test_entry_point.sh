#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# bench/run.sh without running a benchmark: its list of suites and reports,
# the commands of a dry run (all suites, a choice of them, a folder of
# another name), and the refusal of an unknown suite or option.
set -euo pipefail
cd "$(dirname "$0")/../.."
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

listed=$(bench/run.sh --list)
[ "$(echo "$listed" | wc -l)" -eq 6 ] || fail "--list does not give six suites: $listed"
while read -r suite report; do
    case "$report" in
    docs/benchmarks/*.md) ;;
    *) fail "suite $suite writes $report, outside docs/benchmarks" ;;
    esac
done <<<"$listed"

all=$(bench/run.sh --dry-run)
for script in scripts/bench.sh bench/batch/run.sh bench/python/run.sh bench/ostrandsum/run.sh \
    bench/js/run.sh bench/database/run.sh; do
    [ -x "$script" ] || fail "$script is not an executable script"
    grep -q "$script" <<<"$all" || fail "a dry run of all suites leaves out $script"
done
[ "$(tail -n 1 <<<"$all")" = "python3 bench/report/doc_figures.py --write" ] ||
    fail "a dry run does not end with writing the documentation's figures"

chosen=$(bench/run.sh --dry-run --out '/tmp/other reports' python ostrandsum)
expected="bench/python/run.sh build/release /tmp/other\\ reports/python.md 
env BENCH_OUT=/tmp/other\\ reports bench/ostrandsum/run.sh 
python3 bench/report/doc_figures.py --write"
[ "$chosen" = "$expected" ] || fail "a dry run of two suites printed:
$chosen"

for argument in nosuch --nosuch --out; do
    status=0
    bench/run.sh --dry-run "$argument" >/dev/null 2>&1 || status=$?
    [ "$status" -eq 2 ] || fail "bench/run.sh $argument exits $status, not 2"
done
echo "bench/run.sh: suites, reports and dry runs as they should be"
