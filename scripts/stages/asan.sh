#!/usr/bin/env bash
# The whole test suite built by clang with AddressSanitizer and
# UndefinedBehaviorSanitizer; the first report ends the test that made it.
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"
