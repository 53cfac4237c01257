#!/usr/bin/env bash
# Builds the Debian package from the build tree, checks what it holds, unpacks it into a scratch root
# and runs the programs from there: the demo database, the export of its month, and the host loading
# the installed module. Nothing they load may come from the build or source tree.
# Usage: test_package.sh BUILD_DIR SOURCE_DIR CPACK
set -euo pipefail
build="$(cd "$1" && pwd)"
source="$(cd "$2" && pwd)"
cpack="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack" >&2
    exit 1
}
debs=("$work"/out/agregar_*.deb)
[ -f "${debs[0]}" ] || { echo "FAIL: cpack made no agregar_*.deb" >&2; exit 1; }
deb="${debs[0]}"

# Every file of the package with its mode and owner; nothing more, nothing less.
expected="$(sort <<'LIST'
-rw-r----- root/root ./etc/agregar/agregar.conf
-rwxr-xr-x root/root ./usr/bin/agregar
-rwxr-xr-x root/root ./usr/bin/agregar-host
-rw-r--r-- root/root ./usr/lib/agregar/libagregar_routines.so
-rw-r--r-- root/root ./usr/lib/agregar/libagregarrs.so
-rw-r--r-- root/root ./usr/share/agregar/produtos_agregar_exemplo.csv
LIST
)"
actual="$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | sort)"
[ "$actual" = "$expected" ] || fail "package contents differ:
$(diff <(echo "$expected") <(echo "$actual") || true)"

# The settings file stays the administrator's across upgrades; postinst hands it to the group.
dpkg-deb -e "$deb" "$work/control"
[ "$(cat "$work/control/conffiles")" = /etc/agregar/agregar.conf ] || fail "conffiles: $(cat "$work/control/conffiles")"
sh -n "$work/control/postinst" || fail "postinst does not parse"
grep -q 'chown root:agregar /etc/agregar/agregar.conf\|chown root:agregar "$conf"' "$work/control/postinst" \
    || fail "postinst does not give the settings file to the group agregar"
# Computed by dpkg-shlibdeps (the linked libraries) and stated by hand (what Qt loads at run time).
depends="$(dpkg-deb -f "$deb" Depends)"
for package in libqt6core6 libqt6widgets6 libsqlite3-0 libstdc++6 libqt6sql6-sqlite qt6-translations-l10n passwd; do
    [[ ", $depends," == *", $package "* || ", $depends," == *", $package,"* ]] || fail "Depends lacks $package: $depends"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"

# No file names a run-time search path into the trees it was built from.
for file in "$root"/usr/bin/* "$root"/usr/lib/agregar/*; do
    paths="$(readelf -d "$file" | grep -E 'R(UN)?PATH' || true)"
    [[ "$paths" != *"$build"* && "$paths" != *"$source"* ]] || fail "$file: $paths"
done

export AGREGAR_CONFIG="$root/etc/agregar/agregar.conf" QT_QPA_PLATFORM=offscreen
unset AGREGAR_ROLE_PASSWORD AGREGAR_PASSWORD

# The loader's record of every object each program loads.
loaded_from_trees() {
    grep -h 'file=' "$work"/ld."$1".* | grep -e "$build" -e "$source" || true
}

# demo-db finds the sample AGREGAR table only in the installed share folder.
LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld.demo" "$root/usr/bin/agregar" demo-db "$work/demo.db" >"$work/demo.log" 2>&1 \
    || fail "agregar demo-db: $(cat "$work/demo.log")"

mkdir "$work/export"
AGREGAR_PASSWORD=demo LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld.export" "$root/usr/bin/agregar" export \
    --server "$work/demo.db" --user demo --company 1 --from 01/12/2024 --to 31/12/2024 --out "$work/export" --yes \
    >"$work/export.log" 2>&1 || fail "agregar export: $(cat "$work/export.log")"
for name in EMPRESAS.TXT PRODFRIG.TXT NOTASENT.TXT NOTASEN1.TXT NOTASSAI.TXT NOTASSA1.TXT; do
    [ -s "$work/export/$name" ] || fail "export wrote no $name"
done

# The host loads the installed module, which reports the refused logon (a wrong password) before any
# window would open.
status=0
AGREGAR_PASSWORD=wrong LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld.host" timeout 120 "$root/usr/bin/agregar-host" \
    --server "$work/demo.db" --user demo >"$work/host.log" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "agregar-host exited with $status: $(cat "$work/host.log")"
grep -q "file=$root/usr/lib/agregar/libagregarrs.so " "$work"/ld.host.* \
    || fail "agregar-host did not load the installed module: $(cat "$work/host.log")"

for program in demo export host; do
    from_trees="$(loaded_from_trees "$program")"
    [ -z "$from_trees" ] || fail "$program loaded files of the build or source tree: $from_trees"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures failed" >&2
    exit 1
fi
echo "package: $(basename "$deb") installs and exports the demo month from $root"
