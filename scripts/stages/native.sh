#!/usr/bin/env bash
# The native optimised build and its whole test suite, after the format check.
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=$(nproc)
if command -v git >/dev/null && git rev-parse --git-dir >/dev/null 2>&1; then
    scripts/check-format.sh
fi
cmake --preset release
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs"
