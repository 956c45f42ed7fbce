#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The database benchmark: the PostgreSQL and SQLite extensions over 10^7 rows
# against the databases' own functions, on the idlest core; writes
# docs/benchmarks/database.md.
#   bench/database/run.sh [BUILD_DIR [REPORT]]   (default build/release, docs/benchmarks/database.md)
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/preamble.sh
build=${1:-build/release}
report=${2:-docs/benchmarks/database.md}
build_targets "$build" ostrand_postgresql ostrand_sqlite
mkdir -p "$(dirname "$report")"
PYTHONDONTWRITEBYTECODE=1 "$python" bench/database/measure.py \
    --build "$build" --out "$report" --core "$(idlest_cpu)"
