#!/usr/bin/env bash
# The DLL as the ERP calls it (tests/windows/register_host.cpp: the register convention in assembly,
# stdcall SetEmpresa), with the server clock 5 hours ahead: the non-modal window exports the six
# files through the module's window automation; the modal one is refused by the clock check.
# shellcheck source=scripts/windows/checks/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

fresh ercall-shifted-clock ercall-shifted-clock.log clock.db
clock_db="$(demo_copy clock)"
set_clock_shift "$clock_db" $((5 * 3600))
run_host ercall-shifted-clock "$clock_db" nao-modal modal || failed "register_host (shifted clock)"
cat "$checks/ercall-shifted-clock.log"
window_exported ercall-shifted-clock 1
expect_message ercall-shifted-clock "Data/hora do servidor é muito diferente do computador local."
[ ! -e "$checks/ercall-shifted-clock/janela-2.txt" ] || failed "the modal window opened despite the clock"
finish
