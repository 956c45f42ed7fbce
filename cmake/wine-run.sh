#!/usr/bin/env bash
# Runs one Windows console program of the cross build under Wine, as ctest's
# emulator: wine-run.sh WINEPREFIX PROGRAM [ARGUMENTS...]
#
# The prefix belongs to one build directory.  Wine's own diagnostics are
# silenced, a crash ends the program instead of starting the debugger (whose
# report would land on the program's standard output), and the program's exit
# code is passed back unchanged.
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 WINEPREFIX PROGRAM [ARGUMENTS...]" >&2
    exit 2
fi
export WINEPREFIX="$1"
shift
export WINEARCH=win32
export WINEDEBUG=-all
# No debugger on a crash; no offer to install the .NET or HTML engines when
# the prefix is made.
export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=;mshtml="
# A program finds its DLLs beside itself, as on Windows, and nowhere else that
# the caller's environment happens to name.
unset WINEPATH

# The first program to run makes the prefix; tests started in parallel wait
# for it instead of making it at the same time.  The marker is written once
# the prefix is complete, since a running Wine server keeps the registry in
# memory and writes it out only later.
ready="$WINEPREFIX/.prefix-complete"
if [ ! -f "$ready" ]; then
    mkdir -p "$WINEPREFIX"
    (
        flock 9
        if [ ! -f "$ready" ]; then
            wineboot --init >/dev/null 2>&1
            touch "$ready"
        fi
    ) 9>"$WINEPREFIX.lock"
fi

exec wine "$@"
