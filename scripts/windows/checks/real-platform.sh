#!/usr/bin/env bash
# The windows on Qt's real windows platform, on an X screen (Xvfb) with a window manager (openbox),
# Wine's desktop made on it (a wineserver of its own): the fields' borders at 125 and 150 %, read
# back from the screen by frame_edges.exe (Qt's style alone must lose some at 125 %, or the check
# would be blind), then the export window through the ERP's calls: as it opens (the focused field
# framed), its folder chooser opened with F4 typed on the screen (at C:\, its types in Portuguese)
# and a file error whose path must show Windows separators (its export folder is a file), a second
# one whose run writes its files and opens the conference in the preview, and a third whose products
# lack their link, where F4 typed in the configuration's code cell opens the AGREGAR search. The
# window automation's screen requests (tela-*.pedido) are answered by grabbing the screen (tela-*.png),
# its key requests (tecla-*.pedido) by typing the key on it.
# shellcheck source=scripts/windows/checks/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

screen="$checks/real-platform"
x_session="$checks/x-session"
fresh real-platform real-platform.log real-platform.db real-platform-unlinked.db x-session
database="$(demo_copy real-platform)"
unlinked="$(unlinked_copy real-platform-unlinked)"
frame_edges() { # NAME SCALE [--estilo-do-qt]: the borders' picture and report, NAME.png and NAME.log
  WINEQT_SCALE_FACTOR="$2" timeout 300 wine "$bin/frame_edges.exe" "$(winpath "$screen/$1.png")" "${@:3}" \
    >"$screen/$1.log" 2>&1
}
on_screen() { # on the X screen; the status is the export window's run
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
  start_wineserver
  export WINEQT_QPA_PLATFORM=windows
  frame_edges bordas-125 1.25
  frame_edges bordas-150 1.5
  frame_edges bordas-125-estilo-do-qt 1.25 --estilo-do-qt
  AGREGAR_AUTOMACAO_TELA=1 run_host real-platform "$database" modal
  status=$?
  # A second window whose run writes its files: the conference opens in the preview on the screen.
  AGREGAR_AUTOMACAO_TELA=1 run_host real-platform/conferencia "$database" modal || status=1
  # A third whose products lack their link: the configuration opens its AGREGAR search with F4.
  AGREGAR_AUTOMACAO_TELA=1 run_host real-platform/configuracao "$unlinked" modal || status=1
  kill "$watcher" "$wm" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  return "$status"
}
# xvfb-run picks a free display and keeps its server while its command runs: the command tells the
# display and waits until told to end (the functions above need this shell, not xvfb-run's). The
# cleanup of the fixture "wine" removes the file too, should this stage be stopped.
start_screen() { # FILE: prints the display and authority into FILE, then holds the screen until FILE goes
  # shellcheck disable=SC2016 # expanded by xvfb-run's shell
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
trap 'rm -f "$x_session"' EXIT
host_status=1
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
# The other tests' persistent wineserver again, without the screen.
start_wineserver
start_wine || start_wine || failed "Wine did not start again after the real platform"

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
grep -qF "export-1\\" "$screen/mensagens.txt" 2>/dev/null ||
  failed "real-platform: no file error naming the path with Windows separators"
log "  file error: $(grep '^erro: ' "$screen/mensagens.txt" 2>/dev/null | head -1)"
chooser="$(find "$screen" -name 'dialogo-*-FolderDialog.txt' | head -1)"
log "  folder chooser: $(tr '\n' ' ' <"$chooser" 2>/dev/null)"
grep -qxF "pasta: C:\\" "$chooser" 2>/dev/null || failed "real-platform: the folder chooser did not start at the drive's root"
{ grep -q '^tipos: .*Pasta' "$chooser" && ! grep -q 'File Folder' "$chooser"; } 2>/dev/null ||
  failed "real-platform: the folder chooser's types are not Portuguese"
ls "$screen/"tela-*.png >/dev/null 2>&1 || failed "real-platform: no screen captured"
ls "$screen/conferencia/"tela-dialogo-*-CF_PreviewXE.png >/dev/null 2>&1 ||
  failed "real-platform: the conference preview was not on the screen"
ls "$screen/"tela-dialogo-*-FolderDialog.png >/dev/null 2>&1 ||
  failed "real-platform: F4 in the folder field did not open the folder chooser"
ls "$screen/configuracao/"tela-dialogo-*-F_PesquisaGlobal7.png >/dev/null 2>&1 ||
  failed "real-platform: F4 in the code cell did not open the AGREGAR search"
list_pictures "$screen"
finish
