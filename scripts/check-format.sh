#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when a tracked C or C++ source differs from what clang-format makes of
# it with the project's .clang-format.  The generated reference table is left
# as its generator writes it.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files '*.c' '*.h' '*.cpp' '*.hpp' ':!harness/reference/CityHashUnitTestData.cpp' |
    xargs clang-format --dry-run -Werror
echo "clang-format: every source is formatted"
