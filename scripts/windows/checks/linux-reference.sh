#!/usr/bin/env bash
# Fixture "linux_reference" of the Windows checks: the six files of the demo month as the Linux build
# exports them (checks/linux/), which every export of the Windows build must match byte for byte.
# shellcheck source=scripts/windows/checks/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

fresh linux linux.log linux.db
ensure_linux_build
mkdir -p "$checks/linux"
"$linux_build/bin/agregar" export --server "$(demo_copy linux)" --user demo --company 1 \
  --from 01/12/2024 --to 31/12/2024 --out "$checks/linux" --yes 2>"$checks/linux.log" ||
  { cat "$checks/linux.log" >&2; exit 1; }
log "$(cd "$checks/linux" && echo *)"
