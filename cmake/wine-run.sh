#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs one Windows console program of the cross build under Wine, as ctest's
# emulator: wine-run.sh WINEARCH WINEPREFIX PROGRAM [ARGUMENTS...]
#
# WINEARCH is win32 (32-bit Wine) or win64 (64-bit Wine).  The prefix belongs
# to one architecture (the build directory's own, unless the build names
# another); the first program to run in it makes it.  Wine's own
# diagnostics are silenced, a crash ends the program instead of starting the
# debugger (whose report would land on the program's standard output), and the
# program's exit code is passed back unchanged.
set -euo pipefail

if [ $# -lt 3 ]; then
    echo "usage: $0 win32|win64 WINEPREFIX PROGRAM [ARGUMENTS...]" >&2
    exit 2
fi
export WINEARCH=$1
export WINEPREFIX=$2
shift 2
case $WINEARCH in
    win32) wine=(wine) ;;
    # Debian installs the 64-bit loader beside the 32-bit one without putting
    # it on the path; elsewhere it is wine64, or wine itself.
    win64)
        if command -v wine64 >/dev/null; then
            wine=(wine64)
        elif [ -x /usr/lib/wine/wine64 ]; then
            wine=(/usr/lib/wine/wine64)
            export WINELOADER=/usr/lib/wine/wine64
        else
            wine=(wine)
        fi
        ;;
    *)
        echo "$0: WINEARCH must be win32 or win64, not '$WINEARCH'" >&2
        exit 2
        ;;
esac
export WINEDEBUG=-all
# No debugger on a crash; no offer to install the .NET or HTML engines when
# the prefix is made.
export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=;mshtml="
# A program finds its DLLs beside itself, as on Windows, and nowhere else that
# the caller's environment happens to name.
unset WINEPATH

# The first program to run makes the prefix; programs started in parallel (by
# ctest -j, or by builds of the same architecture) wait for it instead of
# making it at the same time.  The marker is written once the prefix is
# complete, since a running Wine server keeps the registry in memory and
# writes it out only later.
ready="$WINEPREFIX/.prefix-complete"
if [ ! -f "$ready" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if [ ! -f "$ready" ]; then
            mkdir -p "$WINEPREFIX"
            "${wine[@]}" wineboot --init >/dev/null 2>&1
            wineserver -w
            touch "$ready"
        fi
    ) 9>"$WINEPREFIX.lock"
fi

exec "${wine[@]}" "$@"
