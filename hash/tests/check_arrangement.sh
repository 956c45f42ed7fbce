#!/usr/bin/env bash
# Checks that the optimised machine code of a back-end keeps its arrangement:
# own routines stay routines and are called, written-out steps leave no routine
# behind, and instructions that the arrangement forbids do not appear.  A
# compiler that quietly folds an arrangement would make the benchmark lie.
#
# usage: check_arrangement.sh OBJDUMP FILE RULE...
#   defines:NAME        a routine whose name contains NAME exists
#   lacks:NAME          no routine whose name contains NAME exists
#   calls:CALLER:CALLEE the routine named exactly CALLER calls one containing CALLEE
#   avoids:CALLER:CALLEE the routine named exactly CALLER calls none containing CALLEE
#   noinsn:REGEX        no instruction matches REGEX
#   hasinsn:REGEX       some instruction matches REGEX
set -euo pipefail
objdump=$1 file=$2
shift 2

listing=$("$objdump" -dr -C --no-show-raw-insn "$file")

# One "caller's base name<TAB>callee" line per call site (tail calls included), from
# direct targets and from the relocations the assembler left to the linker.
calls=$(awk '
    /^[0-9a-f]+ <.*>:$/ {
        fn = substr($0, index($0, "<") + 1); sub(/>:$/, "", fn)
        base = fn; sub(/^\(anonymous namespace\)::/, "", base); sub(/\(.*/, "", base); sub(/.*::/, "", base)
        next
    }
    /\t(call|jmp)/ {
        target = $0; sub(/.*</, "", target); sub(/>.*/, "", target)
        pending = (target ~ /\+0x/ || target == fn) ? 1 : 0
        if (!pending) print base "\t" target
        next
    }
    pending && /R_X86_64_(PLT32|PC32)/ {
        target = $NF; sub(/-0x[0-9a-f]+$/, "", target); print base "\t" target; pending = 0
    }
' <<<"$listing")
routines=$(grep -E '^[0-9a-f]+ <.*>:$' <<<"$listing" | sed -E 's/^[0-9a-f]+ <(.*)>:$/\1/')

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for rule in "$@"; do
    kind=${rule%%:*} rest=${rule#*:}
    case $kind in
    defines) grep -qF -- "$rest" <<<"$routines" || fail "no routine $rest" ;;
    lacks) ! grep -qF -- "$rest" <<<"$routines" || fail "routine $rest should be written out" ;;
    calls | avoids)
        caller=${rest%%:*} callee=${rest#*:}
        found=0
        while IFS=$'\t' read -r from to; do
            [ "$from" = "$caller" ] && [[ $to == *"$callee"* ]] && found=1
        done <<<"$calls"
        if [ $kind = calls ] && [ $found = 0 ]; then fail "$caller does not call $callee"; fi
        if [ $kind = avoids ] && [ $found = 1 ]; then fail "$caller calls $callee"; fi
        ;;
    noinsn) ! grep -qE -- "$rest" <<<"$listing" || fail "instruction /$rest/ present" ;;
    hasinsn) grep -qE -- "$rest" <<<"$listing" || fail "instruction /$rest/ absent" ;;
    *) fail "unknown rule $rule" ;;
    esac
done

if [ $failures -gt 0 ]; then
    echo "$file: $failures arrangement check(s) failed"
    exit 1
fi
echo "$file: $# arrangement checks passed"
