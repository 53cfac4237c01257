#!/usr/bin/env bash
# The Windows checks: builds the Windows programs (scripts/windows/build.sh, with the cached static
# Qt), makes sure Wine runs (scripts/windows/setup-wine.sh), then, under Wine:
#   1. the Windows test programs (CTest, each run through wine);
#   2. agregar.exe exports the demo month: the six files byte-identical to the Linux build's, accepted
#      by agregar.exe check, which writes the conference PDF; agregar.exe import loads the sample
#      state file;
#   3. the DLL called as the ERP calls it (tests/windows/register_host.cpp: register convention in
#      assembly, stdcall SetEmpresa), non-modal and modal windows exported through the module's window
#      automation, the clock check refusing a shifted server clock, LibExit, FreeLibrary;
#   4. an error ending DBSyncXE (wrong password) reaching the user as an error box;
#   5. the export and configuration windows, pictured offscreen;
#   6. the ODBC route (QODBC to the machine's i386 unixODBC and SQLite ODBC driver): agregar.exe and
#      the window export the six files byte-identical; a wrong password and a server name holding
#      ";" end in a Portuguese error, with the password in no output.
#   7. a Pascal host built with Free Pascal (the ERP's stand-in) loading, using and unloading the
#      DLL again and again in one process, and ending with it loaded (first the module's own
#      thread-exit destructors in a probe DLL, tests/windows/thread_exit_host.cpp).
#   8. on Qt's real windows platform, on an X screen (Xvfb) with a window manager: the fields' borders
#      at 125 and 150 % read back from the screen (frame_edges.exe), then the export window through
#      the ERP's calls: as it opens (the focused field framed), its folder chooser opened with F4
#      typed on the screen (at C:\, its types in Portuguese) and a file error whose
#      path must show Windows separators, a second one whose run writes its files and opens the
#      conference in the preview, and a third whose products lack their link, where F4 typed in the
#      configuration's code cell opens the AGREGAR search; the screen itself is captured at each
#      step (tela-*.png).
# Everything it makes goes to build-windows/checks/ (screenshots, files, logs). Exit 1 on any failure.
# Needs the Linux build too (build/, made by scripts/build.sh when missing), for the reference files.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# shellcheck source=scripts/windows/wine-env.sh
source "$root/scripts/windows/wine-env.sh"
linux_build="${AGREGAR_BUILD_DIR:-$root/build}"
bin="$AGREGAR_WINDOWS_BUILD_DIR/project/bin"
checks="$AGREGAR_WINDOWS_BUILD_DIR/checks"
failures=0
started=$(date +%s)
stage_started=$started

log() { echo "windows-test: $*" >&2; }
stage() {
  local now
  now=$(date +%s)
  log "--- $1 (previous stage $((now - stage_started)) s)"
  stage_started=$now
}
failed() {
  log "FAILED: $*"
  failures=$((failures + 1))
}
winpath() { winepath -w "$1" 2>/dev/null; }
compare_files() { # REFERENCE FOLDER
  local name
  for name in EMPRESAS PRODFRIG NOTASENT NOTASEN1 NOTASSAI NOTASSA1; do
    if [ -f "$1/$name.TXT" ] && cmp "$1/$name.TXT" "$2/$name.TXT"; then
      log "  $name.TXT identical ($(wc -l <"$1/$name.TXT") lines): $2"
    else
      failed "$name.TXT differs: $2"
    fi
  done
}

stage "build"
bash "$root/scripts/windows/build.sh"
[ -x "$linux_build/bin/agregar" ] || bash "$root/scripts/build.sh"

stage "Wine set-up"
bash "$root/scripts/windows/setup-wine.sh"

# A persistent wineserver: each program then starts in about a second instead of twenty. The first
# start after the set-up may time out under the emulator; it is tried once more.
wineserver -k 2>/dev/null || true
wineserver -p
trap 'rm -f "$checks/x-session"; wineserver -k 2>/dev/null || true' EXIT
if ! timeout 180 wine cmd /c exit 0; then
  log "Wine did not start; trying once more"
  timeout 180 wine cmd /c exit 0 || { log "Wine does not start"; exit 1; }
fi

rm -rf "$checks"
mkdir -p "$checks"
export WINEQT_QPA_PLATFORM=offscreen
export WINEQT_QPA_FONTDIR=/usr/share/fonts/truetype/dejavu
export AGREGAR_PASSWORD=demo

stage "Windows test programs (CTest through wine)"
ctest --test-dir "$AGREGAR_WINDOWS_BUILD_DIR/project" --output-on-failure --timeout 600 ||
  failed "Windows test programs"

stage "agregar.exe: export, check, import"
"$linux_build/bin/agregar" demo-db "$checks/demo.db" >"$checks/demo-db.log"
mkdir -p "$checks/linux" "$checks/windows"
"$linux_build/bin/agregar" export --server "$checks/demo.db" --user demo --company 1 \
  --from 01/12/2024 --to 31/12/2024 --out "$checks/linux" --yes 2>"$checks/linux.log"
if wine "$bin/agregar.exe" export --server "$(winpath "$checks/demo.db")" --user demo --company 1 \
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
cp "$checks/demo.db" "$checks/import.db"
if wine "$bin/agregar.exe" import --server "$(winpath "$checks/import.db")" --user demo \
  "$(winpath "$root/data/produtos_agregar_exemplo.csv")" >"$checks/import.log" 2>&1; then
  log "  import: $(tail -1 "$checks/import.log" | tr -d '\r')"
else
  cat "$checks/import.log" >&2
  failed "agregar.exe import"
fi

# The ERP's calls. DEFAULT COMPANY is 2 and SetEmpresa makes it 1: the window must preselect 1.
run_host() { # NAME DATABASE MODE...
  local name="$1" database="$2"
  shift 2
  mkdir -p "$checks/$name"
  AGREGAR_AUTOMACAO="$(winpath "$checks/$name")" AGREGAR_AUTOMACAO_PERIODO="01/12/2024-31/12/2024" \
    timeout 600 wine "$bin/register_host.exe" "$(winpath "$bin/AgregarRS.dll")" "$(winpath "$database")" demo 1 "$@" \
    >"$checks/$name.log" 2>&1
}
set_clock_shift() { # DATABASE SECONDS
  sqlite3 "$1" "UPDATE ORA_RELOGIO SET DESLOCAMENTO_SEGUNDOS = $2"
}
expect_message() { # NAME TEXT
  grep -qF "$2" "$checks/$1/mensagens.txt" 2>/dev/null || failed "$1: no message \"$2\""
}
window_exported() { # NAME N
  [ "$(tr -d '\r\n' <"$checks/$1/janela-$2.txt" 2>/dev/null)" = "1" ] || failed "$1: window $2 did not preselect company 1"
  compare_files "$checks/linux" "$checks/$1/export-$2"
}

stage "the DLL as the ERP calls it: server clock 5 hours ahead, non-modal then modal"
cp "$checks/demo.db" "$checks/clock.db"
set_clock_shift "$checks/clock.db" $((5 * 3600))
run_host ercall-shifted-clock "$checks/clock.db" nao-modal modal || failed "register_host (shifted clock)"
cat "$checks/ercall-shifted-clock.log"
window_exported ercall-shifted-clock 1
expect_message ercall-shifted-clock "Data/hora do servidor é muito diferente do computador local."
[ ! -e "$checks/ercall-shifted-clock/janela-2.txt" ] || failed "the modal window opened despite the clock"

stage "the DLL as the ERP calls it: clocks agree, modal"
run_host ercall-modal "$checks/demo.db" modal || failed "register_host (modal)"
cat "$checks/ercall-modal.log"
window_exported ercall-modal 1
expect_message ercall-modal "Arquivos gerados com sucesso!"
ls "$checks/ercall-modal/"dialogo-*-CF_PreviewXE.png >/dev/null 2>&1 || failed "the conference preview was not shown"

stage "an error ending DBSyncXE reaches the user (wrong password)"
if AGREGAR_PASSWORD=errada run_host ercall-wrong-password "$checks/demo.db"; then
  failed "DBSyncXE with a wrong password reported no error"
fi
cat "$checks/ercall-wrong-password.log"
grep -q '^erro: ' "$checks/ercall-wrong-password/mensagens.txt" 2>/dev/null ||
  failed "no error box for the wrong password"
log "  error box: $(head -1 "$checks/ercall-wrong-password/mensagens.txt" 2>/dev/null)"

stage "the configuration window (a product without its AGREGAR link)"
cp "$checks/demo.db" "$checks/unlinked.db"
sqlite3 "$checks/unlinked.db" "UPDATE VORTA_VEN__PRODUTO SET ID_PRODUTO_AGREGAR = NULL"
run_host ercall-configuration "$checks/unlinked.db" modal || failed "register_host (configuration)"
cat "$checks/ercall-configuration.log"
ls "$checks/ercall-configuration/"dialogo-*.png >/dev/null 2>&1 || failed "the configuration window was not shown"

# The production route: Qt's ODBC driver inside the DLL and agregar.exe, set up in agregar.conf as a
# site does. Wine's odbc32 hands every call to the machine's i386 unixODBC; the i386 SQLite ODBC
# driver serves it, its connection made an ERP session by the routines extension built for i386
# Linux. agregar.exe names the ODBC driver, the window (register_host) a DSN.
stage "the ODBC route: QODBC through Wine's odbc32, unixODBC and the SQLite ODBC driver"
odbc="$checks/odbc"
mkdir -p "$odbc"
cp "$checks/demo.db" "$odbc/demo.db"
routines="$(bash "$root/scripts/windows/build-routines-i386.sh")"
printf '[AGREGAR SQLite3 i386]\nDriver=/usr/lib/i386-linux-gnu/odbc/libsqlite3odbc.so\n' >"$odbc/odbcinst.ini"
printf '[AGREGAR_ERP]\nDriver=AGREGAR SQLite3 i386\nDatabase=%s\nLoadExt=%s\n' "$odbc/demo.db" "$routines" \
  >"$odbc/odbc.ini"
odbc_conf() { # FILE ODBC_DRIVER ODBC_ATTRIBUTES
  printf '[database]\n%s\ndriver=odbc\nodbc_driver=%s\nodbc_server_attribute=Database\nodbc_attributes="%s"\nodbc_target=sqlite\n' \
    "$(grep '^role_password=' "$root/config/agregar.conf")" "$2" "$3" >"$1"
}
odbc_conf "$odbc/driver.conf" "AGREGAR SQLite3 i386" "LoadExt=$routines"
odbc_conf "$odbc/dsn.conf" "" ""
odbc_failures=$failures
# The module's log (to stderr, which Qt would otherwise send to the Windows debugger) names the Qt
# driver and goes into the outputs searched for the password.
odbc_run() { # CONF PROGRAM ARGUMENTS... (the password in AGREGAR_PASSWORD)
  AGREGAR_CONFIG="$(winpath "$1")" ODBCSYSINI="$odbc" ODBCINI="$odbc/odbc.ini" \
    WINEQT_LOGGING_RULES="agregar.*=true" WINEQT_FORCE_STDERR_LOGGING=1 wine "${@:2}"
}
odbc_export() { # SERVER OUT
  odbc_run "$odbc/driver.conf" "$bin/agregar.exe" export --server "$1" --user demo --company 1 \
    --from 01/12/2024 --to 31/12/2024 --out "$(winpath "$2")" --yes
}
odbc_window() { # NAME
  mkdir -p "$checks/$1"
  AGREGAR_AUTOMACAO="$(winpath "$checks/$1")" AGREGAR_AUTOMACAO_PERIODO="01/12/2024-31/12/2024" \
    odbc_run "$odbc/dsn.conf" "$bin/register_host.exe" "$(winpath "$bin/AgregarRS.dll")" AGREGAR_ERP demo 1 modal \
    >"$checks/$1.log" 2>&1
}
mkdir -p "$odbc/exe"
odbc_export "$odbc/demo.db" "$odbc/exe" >"$odbc/exe.log" 2>&1 ||
  { cat "$odbc/exe.log" >&2; failed "agregar.exe export through ODBC"; }
compare_files "$checks/linux" "$odbc/exe"
odbc_window odbc-janela || { cat "$checks/odbc-janela.log" >&2; failed "register_host through ODBC"; }
window_exported odbc-janela 1
for output in "$odbc/exe.log" "$checks/odbc-janela.log"; do
  grep -aq 'aberta: "QODBC"' "$output" || failed "$output: the connection did not go through QODBC"
done
[ "$failures" -eq "$odbc_failures" ] && log "odbc route: six files identical"

# A wrong password holding separators, and a server name holding ";", "{" and "}" whose tail would
# make the SQLite ODBC driver create the file if it took it as an attribute: each ends in a Portuguese
# error, and the password is in no output.
secret='Errada;PWD=demo}{'
injected="$odbc/injetado{1}.db;NoCreat=0"
AGREGAR_PASSWORD="$secret" odbc_export "$odbc/demo.db" "$odbc/erro" >"$odbc/erro-senha.log" 2>&1 &&
  failed "agregar.exe exported through ODBC with a wrong password"
AGREGAR_PASSWORD="$secret" odbc_export "$injected" "$odbc/erro" >"$odbc/erro-servidor.log" 2>&1 &&
  failed "agregar.exe exported through ODBC from a server name holding ;"
AGREGAR_PASSWORD="$secret" odbc_window odbc-janela-senha && failed "DBSyncXE through ODBC with a wrong password reported no error"
for output in "$odbc/erro-senha.log" "$odbc/erro-servidor.log" "$checks/odbc-janela-senha/mensagens.txt"; do
  grep -aq 'Não foi possível conectar ao banco de dados: ' "$output" 2>/dev/null || failed "no Portuguese error in $output"
  log "  ${output#"$checks"/}: $(grep -ah 'Não foi possível conectar' "$output" 2>/dev/null | head -1 | tr -d '\r')"
done
if grep -arlF -- "$secret" "$odbc" "$checks"/odbc-janela* >&2; then
  failed "the password is in the files above"
fi
[ ! -e "$odbc/injetado{1}.db" ] || failed "the server name's tail reached the SQLite ODBC driver as an attribute"
log "  the ODBC route took $(($(date +%s) - stage_started)) s"

stage "the ERP's life: a Pascal host, five sessions and more in one process"
# tests/windows/pascal_host.dpr declares the exports as the Delphi ERP does. Every cycle must leave
# the process at FreeLibrary and export the same six files; no exception may be raised inside the
# module, during a session, at an unload or at process exit (a +seh trace of the whole run).
bash "$root/scripts/windows/build-fpc.sh" "$root/tests/windows/pascal_host.dpr" "$bin"
# First the module's own thread-exit destructors, in a DLL of their own.
wine "$bin/thread_exit_host.exe" "$(winpath "$bin/thread_exit_probe.dll")" >"$checks/thread-exit.log" 2>&1 ||
  failed "thread_exit_host"
tr -d '\r' <"$checks/thread-exit.log" >&2
pascal_host() { # NAME CYCLE...
  local name="$1"
  shift
  AGREGAR_AUTOMACAO="$(winpath "$checks/$name")" AGREGAR_AUTOMACAO_PERIODO="01/12/2024-31/12/2024" WINEDEBUG=+seh,+loaddll \
    timeout 900 wine "$bin/pascal_host.exe" "$(winpath "$bin/AgregarRS.dll")" "$(winpath "$checks/demo.db")" demo 1 "$@" \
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
[ -n "$second" ] && [ -n "$fifth" ] && [ $((fifth * 10)) -le $((second * 11)) ] && [ $((fifth * 10)) -ge $((second * 9)) ] ||
  failed "private memory after cycle 5 not within 10 % of cycle 2"

stage "the windows on Qt's real windows platform (Wine on Xvfb, openbox)"
# Everything below runs on one X screen with a window manager, Wine's desktop made on it (a fresh
# wineserver): the fields' borders at 125 and 150 %, read back from the screen by frame_edges.exe
# (Qt's style alone must lose some at 125 %, or the check would be blind), then the export window
# through the ERP's calls. Its export folder is a file, so the run stops on a file error that names
# a path; a second export window writes its files and opens their conference in the preview. The window automation's screen requests (tela-*.pedido) are answered by grabbing the screen, its key requests (tecla-*.pedido) by typing the key on it.
screen="$checks/real-platform"
frame_edges() { # NAME SCALE [--estilo-do-qt]: the borders' picture and report, NAME.png and NAME.log
  WINEQT_SCALE_FACTOR="$2" timeout 300 wine "$bin/frame_edges.exe" "$(winpath "$screen/$1.png")" "${@:3}" \
    >"$screen/$1.log" 2>&1
}
on_screen() { # under xvfb-run; the status is the export window's run
  local request name watcher wm status
  openbox >/dev/null 2>&1 &
  wm=$!
  (
    while :; do
      for request in "$screen"/tela-*.pedido "$screen"/{conferencia,configuracao}/tela-*.pedido; do
        [ -e "$request" ] || continue
        name="${request%.pedido}"
        import -window root "$name.tmp.png" && mv "$name.tmp.png" "$name.png"
        rm -f "$request"
      done
      for request in "$screen"/tecla-*.pedido "$screen"/{conferencia,configuracao}/tecla-*.pedido; do
        [ -e "$request" ] || continue
        xdotool key "$(cat "$request")"
        rm -f "$request"
      done
      sleep 0.2
    done
  ) &
  watcher=$!
  wineserver -k 2>/dev/null || true
  wineserver -p
  export WINEQT_QPA_PLATFORM=windows
  frame_edges bordas-125 1.25
  frame_edges bordas-150 1.5
  frame_edges bordas-125-estilo-do-qt 1.25 --estilo-do-qt
  AGREGAR_AUTOMACAO_TELA=1 run_host real-platform "$checks/demo.db" modal
  status=$?
  # A second window whose run writes its files: the conference opens in the preview on the screen.
  AGREGAR_AUTOMACAO_TELA=1 run_host real-platform/conferencia "$checks/demo.db" modal || status=1
  # A third whose products lack their link: the configuration opens its AGREGAR search with F4.
  AGREGAR_AUTOMACAO_TELA=1 run_host real-platform/configuracao "$checks/unlinked.db" modal || status=1
  kill "$watcher" "$wm" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  return "$status"
}
# xvfb-run picks a free display and keeps its server while its command runs: the command tells the
# display and waits until told to end (the functions above need this shell, not xvfb-run's).
start_screen() { # FILE: prints the display and authority into FILE, then holds the screen until FILE goes
  xvfb-run -a -s "-screen 0 1280x800x24" sh -c 'echo "$DISPLAY $XAUTHORITY" >"$1"; while [ -e "$1" ]; do sleep 0.5; done' \
    sh "$1" &
  screen_holder=$!
  for _ in $(seq 60); do
    [ -s "$1" ] && break
    sleep 0.5
  done
  read -r DISPLAY XAUTHORITY <"$1" && export DISPLAY XAUTHORITY
}
stop_screen() { # FILE
  rm -f "$1"
  wait "$screen_holder" 2>/dev/null || true
  unset DISPLAY XAUTHORITY
}
host_status=1
x_session="$checks/x-session"
for attempt in 1 2; do # the emulated start-up may time out once; a run that started is not retried
  rm -rf "$screen" && mkdir -p "$screen" && touch "$screen/export-1"
  start_screen "$x_session" || { log "no X screen"; break; }
  log "  X screen $DISPLAY"
  on_screen && host_status=0
  stop_screen "$x_session"
  [ "$host_status" -eq 0 ] && break
  grep -q '^escala' "$screen/bordas-125.log" 2>/dev/null && break
  log "the real platform did not start (attempt $attempt)"
done
[ "$host_status" -eq 0 ] || failed "register_host on the real platform"
cat "$checks/real-platform.log" "$checks/real-platform/conferencia.log" "$checks/real-platform/configuracao.log" 2>/dev/null || true
for name in bordas-125 bordas-150 bordas-125-estilo-do-qt; do
  log "  $name: $(tail -1 "$screen/$name.log" 2>/dev/null | tr -d '\r')"
done
for name in bordas-125 bordas-150; do
  grep -q "^0 de " "$screen/$name.log" 2>/dev/null || { cat "$screen/$name.log" >&2 || true; failed "$name: fields lost borders"; }
done
# Qt's style alone loses some at 125 %: a check that saw none would be blind.
grep -q '^[1-9][0-9]* de .* campos com borda faltando' "$screen/bordas-125-estilo-do-qt.log" 2>/dev/null ||
  failed "bordas-125-estilo-do-qt: the check did not see the borders Qt's style loses"
grep -qF 'export-1\' "$screen/mensagens.txt" 2>/dev/null ||
  failed "real-platform: no file error naming the path with Windows separators"
log "  file error: $(grep '^erro: ' "$screen/mensagens.txt" 2>/dev/null | head -1)"
chooser="$(find "$screen" -name 'dialogo-*-FolderDialog.txt' | head -1)"
log "  folder chooser: $(tr '\n' ' ' <"$chooser" 2>/dev/null)"
grep -qxF 'pasta: C:\' "$chooser" 2>/dev/null || failed "real-platform: the folder chooser did not start at the drive's root"
{ grep -q '^tipos: .*Pasta' "$chooser" && ! grep -q 'File Folder' "$chooser"; } 2>/dev/null ||
  failed "real-platform: the folder chooser's types are not Portuguese"
ls "$screen/"tela-*.png >/dev/null 2>&1 || failed "real-platform: no screen captured"
ls "$screen/conferencia/"tela-dialogo-*-CF_PreviewXE.png >/dev/null 2>&1 ||
  failed "real-platform: the conference preview was not on the screen"
ls "$screen/"tela-dialogo-*-FolderDialog.png >/dev/null 2>&1 ||
  failed "real-platform: F4 in the folder field did not open the folder chooser"
ls "$screen/configuracao/"tela-dialogo-*-F_PesquisaGlobal7.png >/dev/null 2>&1 ||
  failed "real-platform: F4 in the code cell did not open the AGREGAR search"
log "  the real platform took $(($(date +%s) - stage_started)) s"
wineserver -p

log "screenshots:"
find "$checks" -name '*.png' | sort | sed 's/^/  /' >&2
log "--- done in $(($(date +%s) - started)) s, $failures failure(s)"
[ "$failures" -eq 0 ]
