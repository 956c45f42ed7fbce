#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Configures, builds and tests one CMake preset (configure, build and test
# presets share its name), with at most 8 parallel jobs.
#   scripts/build-and-test.sh PRESET [extra configure arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
preset=$1
shift
jobs=$(($(nproc) < 8 ? $(nproc) : 8))
cmake --preset "$preset" "$@"
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
