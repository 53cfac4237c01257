#!/usr/bin/env bash
# agregar.exe under Wine: it exports the demo month, the six files byte-identical to the Linux
# build's; its check reports as the Linux build's check does and writes the conference PDF; its
# import loads the sample state file.
# shellcheck source=scripts/windows/checks/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

fresh windows windows.log windows.db check-linux.log check.log check.err conferencia.pdf 'conferencia-*.png' \
  import.db import.log
mkdir -p "$checks/windows"
if wine "$bin/agregar.exe" export --server "$(winpath "$(demo_copy windows)")" --user demo --company 1 \
  --from 01/12/2024 --to 31/12/2024 --out "$(winpath "$checks/windows")" --yes 2>"$checks/windows.log"; then
  compare_files "$checks/linux" "$checks/windows"
else
  cat "$checks/windows.log" >&2
  failed "agregar.exe export"
fi
# The check's report and exit code as the Linux build's, whatever it finds: the demo month's head
# counts with a fraction make lines longer than their layout, an error.
linux_check=0
"$linux_build/bin/agregar" check "$checks/linux" >"$checks/check-linux.log" 2>&1 || linux_check=$?
windows_check=0
wine "$bin/agregar.exe" check "$(winpath "$checks/windows")" --summary "$(winpath "$checks/conferencia.pdf")" \
  >"$checks/check.log" 2>"$checks/check.err" || windows_check=$?
if [[ $windows_check != "$linux_check" ]] ||
  ! diff <(tail -n +2 "$checks/check-linux.log") <(tail -n +2 "$checks/check.log" | tr -d '\r') >&2; then
  cat "$checks/check.log" "$checks/check.err" >&2
  failed "agregar.exe check (exit $windows_check, Linux $linux_check)"
fi
# The conference as a PDF, drawn by the Windows build; its pages as pictures where poppler is at hand.
if [[ "$(head -c 5 "$checks/conferencia.pdf" 2>/dev/null)" == "%PDF-" ]]; then
  log "  conference: $(grep -ac '/Type /Page$' "$checks/conferencia.pdf") page(s) in $checks/conferencia.pdf"
  if command -v pdftoppm >/dev/null; then pdftoppm -r 60 -png "$checks/conferencia.pdf" "$checks/conferencia"; fi
else
  cat "$checks/check.err" >&2
  failed "agregar.exe check --summary wrote no PDF"
fi
if wine "$bin/agregar.exe" import --server "$(winpath "$(demo_copy import)")" --user demo \
  "$(winpath "$root/data/produtos_agregar_exemplo.csv")" >"$checks/import.log" 2>&1; then
  log "  import: $(tail -1 "$checks/import.log" | tr -d '\r')"
else
  cat "$checks/import.log" >&2
  failed "agregar.exe import"
fi
list_pictures "$checks"/conferencia-*.png
finish
