#!/usr/bin/env bash
# Fixture "demo_db" of the Windows checks: the demo ERP database (checks/demo.db), written by the
# Linux build (made by scripts/build.sh when missing). Stages work on copies of it.
# shellcheck source=scripts/windows/checks/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

fresh demo.db demo-db.log
ensure_linux_build
"$linux_build/bin/agregar" demo-db "$checks/demo.db" >"$checks/demo-db.log"
log "$(head -1 "$checks/demo-db.log")"
