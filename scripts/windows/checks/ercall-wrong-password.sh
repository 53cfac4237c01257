#!/usr/bin/env bash
# An error ending DBSyncXE (a wrong password) reaches the user as an error box.
# shellcheck source=scripts/windows/checks/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

fresh ercall-wrong-password ercall-wrong-password.log ercall-wrong-password.db
if AGREGAR_PASSWORD=errada run_host ercall-wrong-password "$(demo_copy ercall-wrong-password)"; then
  failed "DBSyncXE with a wrong password reported no error"
fi
cat "$checks/ercall-wrong-password.log"
grep -q '^erro: ' "$checks/ercall-wrong-password/mensagens.txt" 2>/dev/null ||
  failed "no error box for the wrong password"
log "  error box: $(head -1 "$checks/ercall-wrong-password/mensagens.txt" 2>/dev/null)"
finish
