#!/usr/bin/env bash
# The 32-bit Windows build, cross-built with MinGW-w64, and its whole test
# suite under Wine.  One Wine server runs for the whole test run, so that each
# test program starts warm; it is stopped at the end, also on failure.
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=$(nproc)
jobs=$((jobs < 8 ? jobs : 8))
build=build/windows-i686

# The data folder exchange test needs the native build's program, where the
# native stage has built it.
native_program="$PWD/build/release/bin/hashbench-inline"
[ -x "$native_program" ] || native_program=""

cmake --preset windows-i686 "-DOSTRAND_NATIVE_HASHBENCH=$native_program"
cmake --build --preset windows-i686 -j "$jobs"

# The build made the prefix; its Wine server may still be on its way out.
export WINEPREFIX="$PWD/$build/wine-prefix"
wineserver -w
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
# Starts Wine's own services before the first test is timed.
cmake/wine-run.sh "$WINEPREFIX" cmd /c exit

ctest --preset windows-i686 -j "$jobs"
