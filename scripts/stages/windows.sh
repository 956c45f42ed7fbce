#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A Windows build, cross-built with MinGW-w64, and its whole test suite under
# Wine: scripts/stages/windows.sh [PRESET], by default windows-i686, the
# 32-bit build; windows-x86_64.sh runs it for the 64-bit one.  One Wine server
# runs for the whole test run, so that each test program starts warm; it is
# stopped at the end, also on failure, unless it was running already.
set -euo pipefail
cd "$(dirname "$0")/../.."
preset=${1:-windows-i686}
jobs=$(nproc)
jobs=$((jobs < 8 ? jobs : 8))
build=build/$preset

# The data folder exchange test needs the native build's program: the native
# stage's, brought up to date here (or built, when this stage runs alone), so
# that the test is never left out for want of it.
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target hashbench-inline
native_program="$PWD/build/release/bin/hashbench-inline"
if [ ! -x "$native_program" ]; then
    echo "windows.sh: the native build made no $native_program" >&2
    exit 1
fi

cmake --preset "$preset" "-DOSTRAND_NATIVE_HASHBENCH=$native_program"
cmake --build --preset "$preset" -j "$jobs"

# The build made the architecture's prefix, if it was not there yet.
case $preset in
    *i686) arch=win32 ;;
    *) arch=win64 ;;
esac
WINEPREFIX=$(sed -n 's/^OSTRAND_WINE_PREFIX:PATH=//p' "$build/CMakeCache.txt")
export WINEPREFIX
# The Wine server that made the prefix may still be on its way out; one that
# stays (a persistent server of another run in this prefix) is left alone.
timeout 20 wineserver -w || true
if wineserver -p 2>/dev/null; then
    trap 'wineserver -k 2>/dev/null || true' EXIT
fi
# Starts Wine's own services before the first test is timed.
cmake/wine-run.sh "$arch" "$WINEPREFIX" cmd /c exit

# A test that fails is run once more before it counts as failed: under load,
# Wine now and then loses a program before its first line (exit 1, nothing
# on standard error), which no run of the program on its own shows.  A steady
# fault fails both times; ctest's output keeps the first failure.
ctest --preset "$preset" -j "$jobs" --repeat until-pass:2
