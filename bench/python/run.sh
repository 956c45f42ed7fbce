#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Python benchmark: ostrand's compiled module beside python3-xxhash,
# hashlib.blake2b and the ctypes module, then threads hashing lists and
# arrays at once, run by the interpreter that the build found (Debian's);
# writes docs/benchmarks/python.md.
#   bench/python/run.sh [BUILD_DIR [REPORT]]   (default build/release, docs/benchmarks/python.md)
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/preamble.sh
build=${1:-build/release}
report=${2:-docs/benchmarks/python.md}
build_targets "$build" ostrand_python Ostrand
library=$(find "$build/bin" -maxdepth 1 -name 'libOstrand.so.*' | sort | head -n 1)
mkdir -p "$(dirname "$report")"
PYTHONPATH="$build/python/package" PYTHONDONTWRITEBYTECODE=1 "$python" \
    bench/python/python_bench.py --out "$report" \
    --ctypes-module python/ctypes-binding/ostrand.py ${library:+--library "$library"}
PYTHONPATH="$build/python/package" PYTHONDONTWRITEBYTECODE=1 "${python:-/usr/bin/python3}" \
    bench/python/list_threads.py >>"$report"
