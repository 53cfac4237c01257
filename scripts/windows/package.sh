#!/usr/bin/env bash
# Makes dist/agregar-rs-win32-VERSION.zip from the Windows build (scripts/windows/build.sh): the
# module DLL, agregar.exe, agregar-host.exe, agregar.conf, the sample state file, Qt's Portuguese
# texts (qtbase_pt_BR.qm, read from beside the programs) and a LEIA-ME.txt in Portuguese (Windows-1252, CR LF, as Notepad of any version reads it).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${AGREGAR_WINDOWS_BUILD_DIR:-$root/build-windows}"
bin="$build/project/bin"
version="$(sed -n 's/^project(agregar .*VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"

[ -f "$bin/AgregarRS.dll" ] || bash "$root/scripts/windows/build.sh"

staging="$build/package/agregar-rs-win32-$version"
rm -rf "$staging" && mkdir -p "$staging"
cp "$bin/AgregarRS.dll" "$bin/agregar.exe" "$bin/agregar-host.exe" "$staging/"
i686-w64-mingw32-strip "$staging"/*.dll "$staging"/*.exe
# Text files in the Windows way (the state's sample already is).
cp "$root/data/produtos_agregar_exemplo.csv" "$staging/"
sed 's/\r*$/\r/' "$root/config/agregar.conf" >"$staging/agregar.conf"
sed 's/\r*$/\r/' "$root/windows/dist/LEIA-ME.txt" | iconv -f UTF-8 -t WINDOWS-1252 >"$staging/LEIA-ME.txt"
cp "$bin/qtbase_pt_BR.qm" "$staging/"

mkdir -p "$root/dist"
zip_file="$root/dist/agregar-rs-win32-$version.zip"
rm -f "$zip_file"
(cd "$(dirname "$staging")" && zip -q -r -X "$zip_file" "$(basename "$staging")")
echo "package: $zip_file ($(du -h "$zip_file" | cut -f1))"
(cd "$(dirname "$staging")" && find "$(basename "$staging")" -type f | sort | sed 's/^/  /')
