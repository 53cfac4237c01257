#!/usr/bin/env bash
# Reads the export table of the module DLL and fails on any name other than the host's four and the
# module's documented extra ones, or on a decorated name (SetEmpresa@8, _DBSyncXE). Also lists the
# DLLs it imports and fails on any that is not part of Windows (a MinGW run-time, Qt, SQLite).
#   bash scripts/windows/check-exports.sh build-windows/project/bin/AgregarRS.dll
set -euo pipefail
dll="$1"
expected="AgregarEscolherEmpresas AgregarUltimoErro DBSyncXE Ex_F_ApuracaoAgregarCarnes LibExit SetEmpresa"

dump="$(i686-w64-mingw32-objdump -p "$dll")"
# The name pointer table: lines "[   n] Name" after its heading, up to the first blank line.
exports="$(awk '/\[Ordinal\/Name Pointer\] Table/ {on=1; next} on && NF==0 {exit} on {print $NF}' <<<"$dump" | sort | xargs)"
imports="$(awk '/DLL Name:/ {print $3}' <<<"$dump" | sort -f | xargs)"
echo "check-exports: $dll"
echo "  exports: $exports"
echo "  imports: $imports"

status=0
if [ "$exports" != "$expected" ]; then
  echo "check-exports: FAILED: expected exactly: $expected" >&2
  status=1
fi
for name in $imports; do
  case "${name,,}" in
  lib*.dll | qt*.dll | *sqlite*.dll | *pthread*.dll | *stdc++*.dll | *gcc*.dll)
    echo "check-exports: FAILED: imports $name, which Windows does not provide" >&2
    status=1
    ;;
  esac
done
[ "$status" -ne 0 ] || echo "check-exports: passed"
exit "$status"
