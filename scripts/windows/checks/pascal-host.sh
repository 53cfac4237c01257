#!/usr/bin/env bash
# The ERP's life: a Pascal host built with Free Pascal (tests/windows/pascal_host.dpr declares the
# exports as the Delphi ERP does) loads, uses and unloads the DLL again and again in one process,
# and at last ends with it loaded. Every cycle must leave the process at FreeLibrary and export the
# same six files; no exception may be raised inside the module, during a session, at an unload or at
# process exit (a +seh trace of the whole run). First the module's own thread-exit destructors, in
# a probe DLL of their own (tests/windows/thread_exit_host.cpp).
# shellcheck source=scripts/windows/checks/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

fresh thread-exit.log 'pascal-cycles*' 'pascal-exit*' pascal.db
bash "$root/scripts/windows/build-fpc.sh" "$root/tests/windows/pascal_host.dpr" "$bin"
wine "$bin/thread_exit_host.exe" "$(winpath "$bin/thread_exit_probe.dll")" >"$checks/thread-exit.log" 2>&1 ||
  failed "thread_exit_host"
tr -d '\r' <"$checks/thread-exit.log" >&2
database="$(demo_copy pascal)"
pascal_host() { # NAME CYCLE...
  local name="$1"
  shift
  AGREGAR_AUTOMACAO="$(winpath "$checks/$name")" AGREGAR_AUTOMACAO_PERIODO="01/12/2024-31/12/2024" WINEDEBUG=+seh,+loaddll \
    timeout 900 wine "$bin/pascal_host.exe" "$(winpath "$bin/AgregarRS.dll")" "$(winpath "$database")" demo 1 "$@" \
    >"$checks/$name.log" 2>"$checks/$name.trace" || failed "pascal_host $*"
  tr -d '\r' <"$checks/$name.log" >&2
  exceptions_inside_module "$checks/$name.log" "$checks/$name.trace" >"$checks/$name.module-exceptions"
  [ ! -s "$checks/$name.module-exceptions" ] ||
    { cat "$checks/$name.module-exceptions" >&2; failed "$name: exceptions inside the module (see $checks/$name.trace)"; }
}
# The trace's exceptions raised at an address inside the module, in any of the places the host's log
# says it was loaded at.
exceptions_inside_module() { # LOG TRACE
  local ranges=() range line lo hi address
  while read -r lo hi; do ranges+=("$((16#$lo)) $((16#$hi))"); done \
    < <(tr -d '\r' <"$1" | sed -n 's/.*módulo em \([0-9A-F]*\)-\([0-9A-F]*\).*/\1 \2/p')
  grep ':seh:dispatch_exception' "$2" | while read -r line; do
    address=$(sed -n 's/.*addr=\(0x\)\{0,1\}\([0-9A-Fa-f]*\).*/\2/p' <<<"$line")
    for range in "${ranges[@]}"; do
      read -r lo hi <<<"$range"
      if [ -n "$address" ] && ((16#$address >= lo && 16#$address < hi)); then
        echo "$line"
        break
      fi
    done
  done
}
pascal_host pascal-cycles completo completo completo completo completo sem-libexit fica-libexit
for cycle in 1 2 3 4 5 6 7; do
  window_exported "pascal-cycles-ciclo-$cycle" 1
  expect_message "pascal-cycles-ciclo-$cycle" "Arquivos gerados com sucesso!"
  if grep -q '^erro: ' "$checks/pascal-cycles-ciclo-$cycle/mensagens.txt" 2>/dev/null; then
    failed "pascal-cycles: an error box in cycle $cycle"
  fi
done
pascal_host pascal-exit fica
window_exported pascal-exit-ciclo-1 1
private_kib() { sed -n "s/^ciclo $1: memória privada \([0-9]*\) KiB.*/\1/p" "$checks/pascal-cycles.log"; }
second=$(private_kib 2) fifth=$(private_kib 5)
log "  private memory after cycle 2: ${second:-?} KiB, after cycle 5: ${fifth:-?} KiB"
if ! { [ -n "$second" ] && [ -n "$fifth" ] && [ $((fifth * 10)) -le $((second * 11)) ] && [ $((fifth * 10)) -ge $((second * 9)) ]; }; then
  failed "private memory after cycle 5 not within 10 % of cycle 2"
fi
finish
