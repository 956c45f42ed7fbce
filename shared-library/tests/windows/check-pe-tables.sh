#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Reads the export and import tables of the Windows build with the cross
# objdump and checks them.
#
#   check-pe-tables.sh OBJDUMP exports Ostrand.dll
#       exactly the six names, undecorated, at ordinals 1 to 6, and the code
#       at each export address returns with a plain "ret" (the caller removes
#       the arguments)
#   check-pe-tables.sh OBJDUMP system-imports FILE...
#       each file imports from system DLLs only (no compiler run-time DLL);
#       Ostrand.dll is allowed too
#   check-pe-tables.sh OBJDUMP library-imports PROGRAM.exe
#       the program imports the six functions by name from "Ostrand.dll"
#   check-pe-tables.sh OBJDUMP library-calls PROGRAM.exe
#       the program calls each of the six through its import address table
#       slot ("call *slot", or "call *%reg" after loading the slot), uses the
#       slots in no other way (no "jmp *slot" stub), and holds no routine of
#       the six names
set -euo pipefail

objdump=$1
mode=$2
shift 2

functions=(CityHash32 CityHash64 CityHash64WithSeed CityHash64WithSeeds CityHash128 CityHash128WithSeed)
system_dlls='^(KERNEL32|msvcrt|ntdll|USER32|ADVAPI32|GDI32|SHELL32|ole32|OLEAUT32|WS2_32|bcrypt|api-ms-win-[a-z0-9-]+)\.dll$'

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# "DLL NAME" lines, then one "DLL NAME MEMBER" line per imported member, from
# the import tables; a member imported by ordinal shows as "<ordinal>".
imports() {
    "$objdump" -p "$1" | awk '
        /^\tDLL Name: / { dll = $3; print dll; next }
        /^\tvma: / { next }
        /^$/ { dll = ""; next }
        dll != "" && NF >= 3 && $1 ~ /^[0-9a-f]+$/ { print dll, $3; next }
        dll != "" && NF >= 1 { print dll, "<ordinal>" }'
}

check_exports() {
    local dll=$1 dump
    dump=$("$objdump" -p "$dll")

    local name base count
    name=$(awk '/^Name[ \t]/ { print $3 }' <<<"$dump")
    base=$(awk '/^Ordinal Base/ { print $3 }' <<<"$dump")
    # The first "Export Address Table" line is the count, the second the address.
    count=$(awk '/^\tExport Address Table[ \t]+[0-9a-f]+$/ { print $4; exit }' <<<"$dump")
    [ "$name" = "Ostrand.dll" ] || fail "export table names the library \"$name\""
    [ "$base" = "1" ] || fail "ordinal base is $base, not 1"
    [ "$((16#${count:-0}))" -eq 6 ] || fail "$((16#${count:-0})) exports, not 6"

    # "[index] name" rows: ordinal = base + index.
    local named
    named=$(awk -v base="${base:-1}" '
        /^\[Ordinal\/Name Pointer\] Table/ { table = 1; next }
        table && /^$/ { table = 0 }
        table { gsub(/[][]/, " "); print $1 + base, $2 }' <<<"$dump" | sort -n)
    local expected="" ordinal=1 fn
    for fn in "${functions[@]}"; do
        expected+="$ordinal $fn"$'\n'
        ordinal=$((ordinal + 1))
    done
    if [ "$named"$'\n' != "$expected" ]; then
        fail "exports by ordinal are:"$'\n'"$named"$'\n'"expected:"$'\n'"$expected"
    fi
    if grep -q '@' <<<"$named"; then
        fail "decorated export names"
    fi

    # The callee must not pop: no "ret $n" in the code at any of the six
    # export addresses.  The 128-bit ones matter most, since a callee-popped
    # hidden result pointer is a common default for 32-bit code.
    local image_base code
    image_base=$(awk '/^ImageBase/ { print $2 }' <<<"$dump")
    code=$("$objdump" -d --no-show-raw-insn "$dll")
    # Addresses in the listing have 8 hex digits for i686 and 16 for x64.
    local width
    width=$(awk '/^[0-9a-f]+ <.*>:$/ { print length($1); exit }' <<<"$code")
    local ordinal_rva
    ordinal_rva=$(awk '
        /^Export Address Table -- / { table = 1; next }
        table && /^$/ { table = 0 }
        table { gsub(/[][]/, " "); print $3, $4 }' <<<"$dump")
    while read -r ordinal rva; do
        [ -n "$ordinal" ] || continue
        local address body fn=${functions[$((ordinal - 1))]:-ordinal $ordinal}
        address=$(printf '%0*x' "${width:-8}" $((16#$image_base + 16#$rva)))
        body=$(awk -v start="^$address <" '
            $0 ~ start { inside = 1; next }
            inside && /^[0-9a-f]+ </ { exit }
            inside { print }' <<<"$code")
        if [ -z "$body" ]; then
            fail "$fn: no function starts at its export address $address"
        elif grep -qE '\sret[lw]?\s+\$' <<<"$body"; then
            fail "$fn removes its own arguments: $(grep -E '\sret[lw]?\s+\$' <<<"$body" | head -1)"
        fi
    done <<<"$ordinal_rva"
}

check_system_imports() {
    local file dll
    for file in "$@"; do
        local dlls
        dlls=$(imports "$file" | awk 'NF == 1')
        [ -n "$dlls" ] || fail "$(basename "$file"): no import table"
        while read -r dll; do
            [ -n "$dll" ] || continue
            if [ "$dll" != "Ostrand.dll" ] && ! [[ $dll =~ $system_dlls ]]; then
                fail "$(basename "$file") imports from $dll"
            fi
        done <<<"$dlls"
    done
}

check_library_imports() {
    local program=$1 members expected
    members=$(imports "$program" | awk '$1 == "Ostrand.dll" && NF == 2 { print $2 }' | sort)
    expected=$(printf '%s\n' "${functions[@]}" | sort)
    if [ "$members" != "$expected" ]; then
        fail "$(basename "$program") imports from Ostrand.dll:"$'\n'"${members:-(nothing)}"$'\n'"expected, by name:"$'\n'"$expected"
    fi
}

# "FUNCTION ADDRESS" per import address table slot of Ostrand.dll, the
# address in lower-case hexadecimal without leading zeros.  The rows of the
# import directory and the DLL blocks after them come in the same order; the
# slots of one DLL follow each other from its First Thunk.
library_slots() {
    local dump image_base slot_size
    dump=$("$objdump" -p "$1")
    image_base=$(awk '/^ImageBase/ { print $2 }' <<<"$dump")
    slot_size=4
    grep -qE '^Magic[[:space:]]+020b' <<<"$dump" && slot_size=8
    local member thunk index
    while read -r member thunk index; do
        printf '%s %x\n' "$member" $((16#$image_base + 16#$thunk + index * slot_size))
    done < <(awk '
        /^ [0-9a-f]+\t[0-9a-f]+ [0-9a-f]+ [0-9a-f]+ [0-9a-f]+ [0-9a-f]+$/ { thunk = $6; next }
        /^\tDLL Name: / { dll = $3; index_in_dll = 0; next }
        /^$/ { dll = ""; next }
        dll == "Ostrand.dll" && NF == 3 && $1 ~ /^[0-9a-f]+$/ { print $3, thunk, index_in_dll++ }' <<<"$dump")
}

check_library_calls() {
    local program=$1 name slots code
    name=$(basename "$program")
    slots=$(library_slots "$program")
    [ "$(wc -l <<<"$slots")" -eq 6 ] || fail "$name: the import slots of Ostrand.dll are:"$'\n'"$slots"
    code=$("$objdump" -d --no-show-raw-insn --demangle "$program")

    local fn routine
    for fn in "${functions[@]}"; do
        routine=$(grep -E "^[0-9a-f]+ <_?$fn>:\$" <<<"$code" || true)
        [ -z "$routine" ] || fail "$name holds a routine of its own named $fn: $routine"
    done

    # An instruction names a slot by its absolute address: as the operand in
    # 32-bit code ("*0x4073a8", "0x4073a8,%eax"), in the comment that objdump
    # adds to a RIP-relative operand in 64-bit code ("# 140009010 <...>").  A
    # call is "call *slot", or a load of the slot into a register that a
    # "call *%register" of the same routine then uses (the compiler may keep
    # the address in a register across a loop).  Every other use is reported.
    local uses kind rest called=""
    uses=$(awk -v slots="$(tr '\n' ' ' <<<"$slots")" '
        BEGIN {
            n = split(slots, s, " ")
            for (i = 1; i < n; i += 2) slot[s[i + 1]] = s[i]
        }
        function drop(r) {
            if (!called[r]) print "UNCALLED", loaded[r], where[r]
            delete loaded[r]
            delete called[r]
        }
        function drop_all(r) { for (r in loaded) drop(r) }
        /^[0-9a-f]+ <.*>:$/ { drop_all(); next }
        /^ *[0-9a-f]+:\t/ {
            line = $0
            sub(/^ *[0-9a-f]+:\t/, "", line)
            address = ""
            if (match(line, /# (0x)?[0-9a-f]+/)) {
                address = substr(line, RSTART + 2, RLENGTH - 2)
            } else if (match(line, /[*, \t]0x[0-9a-f]+(,|$)/)) {
                address = substr(line, RSTART + 1, RLENGTH - 1)
                sub(/,$/, "", address)
            }
            sub(/^0x/, "", address)
            sub(/^0+/, "", address)
            if (address in slot) {
                if (line ~ /^call[lq]? +\*/) {
                    print "CALL", slot[address]
                } else if (line ~ /^mov[lq]? +[^,]*,%[a-z0-9]+( |$)/) {
                    register = line
                    sub(/^mov[lq]? +[^,]*,/, "", register)
                    sub(/ .*$/, "", register)
                    if (register in loaded) drop(register)
                    loaded[register] = slot[address]
                    where[register] = line
                    called[register] = 0
                } else {
                    print "OTHER", slot[address], line
                }
            } else if (line ~ /^call[lq]? +\*%[a-z0-9]+ *$/) {
                register = line
                sub(/^call[lq]? +\*/, "", register)
                sub(/ *$/, "", register)
                if (register in loaded) {
                    print "CALL", loaded[register]
                    called[register] = 1
                }
            } else if (match(line, /,%[a-z0-9]+$/)) {
                register = substr(line, RSTART + 1)
                if (register in loaded) drop(register)
            }
        }
        END { drop_all() }' <<<"$code")

    while read -r kind fn rest; do
        case $kind in
            CALL) called+=" $fn " ;;
            OTHER) fail "$name uses the import slot of $fn other than by a call: $rest" ;;
            UNCALLED) fail "$name loads the import slot of $fn and does not call it: $rest" ;;
        esac
    done <<<"$uses"
    for fn in "${functions[@]}"; do
        [[ $called == *" $fn "* ]] || fail "$name never calls $fn through its import slot"
    done
}

case $mode in
    exports) check_exports "$@" ;;
    system-imports) check_system_imports "$@" ;;
    library-imports) check_library_imports "$@" ;;
    library-calls) check_library_calls "$@" ;;
    *)
        echo "unknown check: $mode" >&2
        exit 2
        ;;
esac

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "OK: $mode $(for f in "$@"; do basename "$f"; done | tr '\n' ' ')"
