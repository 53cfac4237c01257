# shellcheck shell=bash
# What the stages of the Windows checks share; sourced by each scripts/windows/checks/*.sh. Each
# stage is a CTest test of the Windows build (cmake/WindowsChecks.cmake), run under Wine with the
# environment of scripts/windows/wine-env.sh; it writes into build-windows/checks/ and reads there
# only what it made itself or what a fixture made: the demo database (demo.db, demo-db.sh) and the
# Linux build's export of the demo month (linux/, linux-reference.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
# shellcheck source=scripts/windows/wine-env.sh
source "$root/scripts/windows/wine-env.sh" ""
linux_build="${AGREGAR_BUILD_DIR:-$root/build}"
bin="$AGREGAR_WINDOWS_BUILD_DIR/project/bin"
checks="$AGREGAR_WINDOWS_BUILD_DIR/checks"
stage_name="$(basename "$0" .sh)"
failures=0
mkdir -p "$checks"
export WINEQT_QPA_PLATFORM=offscreen
export WINEQT_QPA_FONTDIR=/usr/share/fonts/truetype/dejavu
export AGREGAR_PASSWORD=demo

log() { echo "$stage_name: $*" >&2; }
# A step that fails outside a check ends the stage: say where.
trap 'log "stopped: line $LINENO failed with status $?"' ERR
# A stage goes on after a failed check, so that one run shows every check that fails.
failed() {
  log "FAILED: $*"
  failures=$((failures + 1))
}
# The last command of a stage: its exit status.
finish() {
  trap - ERR
  log "$failures failure(s)"
  [ "$failures" -eq 0 ]
}
winpath() { winepath -w "$1" 2>/dev/null; }

# What this stage made in an earlier run goes first: the stage starts from a known state.
fresh() { # NAME... (under checks/; a quoted pattern is expanded there)
  local name
  # shellcheck disable=SC2086 # the pattern's expansion is wanted
  for name in "$@"; do rm -rf "${checks:?}"/$name; done
}
# A stage's own copy of the demo database: the sessions write into it (their key lists).
demo_copy() { # NAME: prints the path of checks/NAME.db
  cp "$checks/demo.db" "$checks/$1.db"
  echo "$checks/$1.db"
}
# A copy whose products lack their AGREGAR link: the module opens the configuration window.
unlinked_copy() { # NAME: prints the path of checks/NAME.db
  demo_copy "$1"
  sqlite3 "$checks/$1.db" "UPDATE VORTA_VEN__PRODUTO SET ID_PRODUTO_AGREGAR = NULL"
}
set_clock_shift() { # DATABASE SECONDS
  sqlite3 "$1" "UPDATE ORA_RELOGIO SET DESLOCAMENTO_SEGUNDOS = $2"
}

ensure_linux_build() {
  [ -x "$linux_build/bin/agregar" ] || bash "$root/scripts/build.sh"
}

# A persistent wineserver: each program then starts in about a second instead of twenty. Its output,
# and that of Wine's services, which live as long as it does, go to a log: CTest waits for every
# process that holds a test's output.
start_wineserver() {
  wineserver -p </dev/null >>"$checks/wineserver.log" 2>&1
}
# The first program started by a new wineserver brings Wine's services up.
start_wine() {
  timeout 180 wine cmd /c exit 0 </dev/null >>"$checks/wineserver.log" 2>&1
}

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

# The ERP's calls. DEFAULT COMPANY is 2 and SetEmpresa makes it 1: the window must preselect 1.
run_host() { # NAME DATABASE MODE...
  local name="$1" database="$2"
  shift 2
  mkdir -p "$checks/$name"
  AGREGAR_AUTOMACAO="$(winpath "$checks/$name")" AGREGAR_AUTOMACAO_PERIODO="01/12/2024-31/12/2024" \
    timeout 600 wine "$bin/register_host.exe" "$(winpath "$bin/AgregarRS.dll")" "$(winpath "$database")" demo 1 "$@" \
    >"$checks/$name.log" 2>&1
}
expect_message() { # NAME TEXT
  grep -qF "$2" "$checks/$1/mensagens.txt" 2>/dev/null || failed "$1: no message \"$2\""
}
window_exported() { # NAME N
  [ "$(tr -d '\r\n' <"$checks/$1/janela-$2.txt" 2>/dev/null)" = "1" ] || failed "$1: window $2 did not preselect company 1"
  compare_files "$checks/linux" "$checks/$1/export-$2"
}
list_pictures() { # FOLDER...: the pictures a person may want to look at
  find "$@" -name '*.png' 2>/dev/null | sort | sed "s/^/$stage_name:   /" >&2 || true
}
