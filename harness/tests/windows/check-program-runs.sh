#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a harness program of the Windows build under the emulator, in a fresh
# working folder with standard input at its end, for what only the Windows
# build shows:
#
#   check-program-runs.sh decimal-comma WORK PROGRAM -- EMULATOR...
#       with the user's decimal separator a comma, every time prints with a
#       comma; every line ends in CR LF, as a Windows console program's do
#   check-program-runs.sh exchange WORK PROGRAM NATIVE -- EMULATOR...
#       a data folder written by the native program NATIVE is loaded unchanged
#       by PROGRAM, and one written by PROGRAM is loaded unchanged by NATIVE
set -euo pipefail

mode=$1
work=$2
program=$3
shift 3
native=""
if [ "$mode" = exchange ]; then
    native=$1
    shift
fi
[ "${1:-}" = "--" ] && shift
emulator=("$@")

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

data=TovelaPerfTestData

# run_in FOLDER OUTPUT COMMAND...: runs COMMAND in FOLDER with standard input
# at its end, standard output to OUTPUT and standard error beside it; sets
# $status to its exit code.
run_in() {
    local folder=$1 output=$2
    shift 2
    status=0
    (cd "$folder" && "$@" </dev/null >"$output" 2>"$output.stderr") || status=$?
}

# Names, sizes, modification times and contents of the data folder.
snapshot() {
    (cd "$1/$data" && find . -type f -printf '%p %s %T@\n' | sort && find . -type f -exec sha256sum {} + | sort)
}

fresh() {
    rm -rf "${work:?}/$1"
    mkdir -p "$work/$1"
    echo "$work/$1"
}

check_decimal_comma() {
    local folder out
    folder=$(fresh comma)
    out="$folder/output.txt"
    run_in "$folder" "$out" env LC_ALL=de_DE.UTF-8 "${emulator[@]}" "$program"
    [ "$status" -eq 0 ] || fail "exit code $status"
    grep -qx $'UnitTest: OK\r' "$out" || fail "no \"UnitTest: OK\""
    grep -qE $'^UnitTest Time: -?[0-9]+,[0-9]{12}\r$' "$out" || fail "the reference test's time has no comma"
    local times
    times=$(grep -cE $'^CityHash[0-9A-Za-z]+: +[0-9]+,[0-9]{7}\r$' "$out" || true)
    # Six repetitions of six passes, and six averages.
    [ "$times" -eq 42 ] || fail "$times of the 42 pass and average times print with a comma"
    if grep -qE '[0-9]\.[0-9]' "$out"; then
        fail "a number prints with a full stop: $(grep -m1 -E '[0-9]\.[0-9]' "$out")"
    fi
    local lines crlf
    lines=$(wc -l <"$out")
    crlf=$(grep -c $'\r$' "$out" || true)
    if [ "$lines" -eq 0 ] || [ "$crlf" -ne "$lines" ]; then
        fail "$crlf of $lines lines end in CR LF"
    fi
    [ -s "$out.stderr" ] && fail "standard error: $(head -3 "$out.stderr")"
    [ "$failures" -eq 0 ] || cat "$out"
}

# exchange_one WRITER READER NAME: the folder WRITER makes, READER loads
# without changing it.  WRITER and READER are command lines split at blanks.
exchange_one() {
    local name=$3 folder before after
    local -a writer reader
    read -r -a writer <<<"$1"
    read -r -a reader <<<"$2"
    folder=$(fresh "$name")
    run_in "$folder" "$folder/writer.txt" "${writer[@]}"
    [ "$status" -eq 0 ] || fail "$name: the writer exited with $status"
    [ "$(find "$folder/$data" -name '*.cht' | wc -l)" -eq 256 ] || fail "$name: the writer left no 256 files"
    before=$(snapshot "$folder")
    sleep 0.05 # a rewrite would show in the modification times
    run_in "$folder" "$folder/reader.txt" "${reader[@]}"
    [ "$status" -eq 0 ] || fail "$name: the reader exited with $status"
    grep -q '^UnitTest: OK' "$folder/reader.txt" || fail "$name: the reader's reference test failed"
    grep -q '^#1..#6 Averedge time:' "$folder/reader.txt" || fail "$name: the reader's report is incomplete"
    after=$(snapshot "$folder")
    [ "$before" = "$after" ] || fail "$name: the reader changed the data folder"
}

check_exchange() {
    [ -x "$native" ] || {
        echo "no native program: $native"
        exit 2
    }
    exchange_one "env LC_ALL=C $native" "${emulator[*]} $program" native-to-windows
    exchange_one "${emulator[*]} $program" "env LC_ALL=C $native" windows-to-native
}

case $mode in
    decimal-comma) check_decimal_comma ;;
    exchange) check_exchange ;;
    *)
        echo "unknown check: $mode" >&2
        exit 2
        ;;
esac

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "OK: $mode $(basename "$program")"
