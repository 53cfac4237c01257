#!/usr/bin/env bash
# The DLL as the ERP calls it, clocks agreeing: the modal window exports the six files, says so, and
# opens their conference in the preview; then LibExit and FreeLibrary.
# shellcheck source=scripts/windows/checks/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

fresh ercall-modal ercall-modal.log ercall-modal.db
run_host ercall-modal "$(demo_copy ercall-modal)" modal || failed "register_host (modal)"
cat "$checks/ercall-modal.log"
window_exported ercall-modal 1
expect_message ercall-modal "Arquivos gerados com sucesso!"
ls "$checks/ercall-modal/"dialogo-*-CF_PreviewXE.png >/dev/null 2>&1 || failed "the conference preview was not shown"
list_pictures "$checks/ercall-modal"
finish
