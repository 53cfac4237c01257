#!/usr/bin/env bash
# The DLL as the ERP calls it, on a database whose products lack their AGREGAR link: the module
# opens the configuration window.
# shellcheck source=scripts/windows/checks/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

fresh ercall-configuration ercall-configuration.log unlinked.db
run_host ercall-configuration "$(unlinked_copy unlinked)" modal || failed "register_host (configuration)"
cat "$checks/ercall-configuration.log"
ls "$checks/ercall-configuration/"dialogo-*.png >/dev/null 2>&1 || failed "the configuration window was not shown"
list_pictures "$checks/ercall-configuration"
finish
