#!/usr/bin/env bash
# The built DLL from the outside, read by objdump: it exports exactly the four COM
# server entry points, undecorated, and imports only DLLs that Windows itself ships
# (each one present in the Wine prefix's system folder), so no mingw runtime DLL
# (libstdc++, libgcc, libwinpthread) has to travel beside it. Nor is the posix-thread
# runtime linked in statically: it takes a TLS slot at every load and never gives it
# back, so a host that loads and unloads the DLL runs out of slots. Its resources (the
# About page's dialog, icons and strings) are there once each: one entry per type, name
# and language.
set -uo pipefail
objdump=$1
dll=$2
system32=$3
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

headers=$("$objdump" -p "$dll") || { echo "FAIL: objdump cannot read $dll"; exit 1; }

exports=$(awk '/\[Ordinal\/Name Pointer\] Table/ {on = 1; next}
               on && /^[ \t]*\[ *[0-9]+\]/ {sub(/^[^]]*\][ \t]*/, ""); print; next}
               on {on = 0}' <<<"$headers" | sort)
want=$(printf '%s\n' DllCanUnloadNow DllGetClassObject DllRegisterServer DllUnregisterServer)
[ "$exports" = "$want" ] || fail "exports are [$(echo $exports)], want [$(echo $want)]"

imports=$(awk '/DLL Name:/ {print $3}' <<<"$headers")
system_dlls=$(ls "$system32") || { echo "FAIL: no system folder $system32"; exit 1; }
[ -n "$imports" ] || fail "no imported DLLs found"
for name in $imports; do
    case "${name,,}" in
        lib*) fail "imports the runtime DLL $name" ;;
    esac
    if ! grep -qix -- "$name" <<<"$system_dlls"; then
        fail "imports $name, which is not a system DLL"
    fi
done

# objdump's resource tree: type entries indented 3, names 5, languages 7.
resources=$(awk '/The .rsrc Resource Directory section/ {on = 1; next}
                 on && /Resources start at/ {on = 0}
                 on && /Entry:/ {
                     match($0, /^[0-9a-f]+ +/); depth = RLENGTH
                     id = $0; sub(/.*ID: /, "", id); sub(/,.*/, "", id)
                     if (depth == 6) type = id
                     else if (depth == 8) name = id
                     else if (depth == 10) print type "/" name "/" id
                 }' <<<"$headers")
[ -n "$resources" ] || fail "no resources found"
duplicates=$(sort <<<"$resources" | uniq -d)
[ -z "$duplicates" ] || fail "resources present more than once (type/name/language): $(echo $duplicates)"

for name in $imports; do
    case "${name,,}" in
        *pthread*) fail "imports the posix-thread runtime $name" ;;
    esac
done

# The symbol table of the unstripped build names every function linked in.
symbols=$("$objdump" -t "$dll") || { echo "FAIL: objdump cannot read the symbols of $dll"; exit 1; }
if ! grep -q 'DllGetClassObject' <<<"$symbols"; then
    fail "no symbol table to look for the posix-thread runtime in"
fi
pthread=$(grep -oiE '[_a-z0-9]*pthread[_a-z0-9]*' <<<"$symbols" | sort -u | head -n 5)
[ -z "$pthread" ] || fail "the posix-thread runtime is linked in: $(echo $pthread) ..."

if [ $failures -eq 0 ]; then
    echo "dll_surface: exports [$(echo $exports)], imports [$(echo $imports)]," \
        "resources [$(echo $resources)]"
fi
[ $failures -eq 0 ]
