#!/usr/bin/env bash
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

case $mode in
    exports) check_exports "$@" ;;
    system-imports) check_system_imports "$@" ;;
    library-imports) check_library_imports "$@" ;;
    *)
        echo "unknown check: $mode" >&2
        exit 2
        ;;
esac

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "OK: $mode $(for f in "$@"; do basename "$f"; done | tr '\n' ' ')"
