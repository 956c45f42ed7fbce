# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# The start that every suite's run.sh shares, sourced once the script stands
# at the top of the tree: the machine's description (bench/machine.sh) and
# the build of what the suite measures.

# shellcheck source=bench/machine.sh
source bench/machine.sh

# Builds the TARGETs in the folder BUILD, configuring it with the release
# preset first when it is not yet, and sets `python` to the interpreter that
# the build found (Debian's when it found none), for the suite's Python
# scripts and the packages it built for that interpreter.  The build's
# output goes to BUILD/bench-build.log, shown only when the build fails.
#   build_targets BUILD TARGET...
build_targets() {
    local build=$1 log
    shift
    mkdir -p "$build"
    log=$build/bench-build.log
    if ! {
        if [ ! -f "$build/CMakeCache.txt" ]; then
            cmake --preset release -B "$build"
        fi
        cmake --build "$build" -j 4 --target "$@"
    } >"$log" 2>&1; then
        cat "$log" >&2
        echo "${0##*/}: the build of $* in $build failed (above; kept in $log)" >&2
        return 1
    fi
    python=$(sed -n 's/^Python3_EXECUTABLE:[A-Z]*=//p' "$build/CMakeCache.txt")
    python=${python:-/usr/bin/python3}
}
