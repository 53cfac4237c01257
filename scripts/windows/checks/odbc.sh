#!/usr/bin/env bash
# The production route: Qt's ODBC driver inside the DLL and agregar.exe, set up in agregar.conf as a
# site does. Wine's odbc32 hands every call to the machine's i386 unixODBC; the i386 SQLite ODBC
# driver serves it, its connection made an ERP session by the routines extension built for i386
# Linux. agregar.exe names the ODBC driver, the window (register_host) a DSN: both export the six
# files byte-identical. A wrong password and a server name holding ";" end in a Portuguese error,
# with the password in no output.
# shellcheck source=scripts/windows/checks/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

odbc="$checks/odbc"
fresh odbc odbc-janela odbc-janela.log odbc-janela-senha odbc-janela-senha.log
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
[ "$failures" -ne 0 ] || log "odbc route: six files identical"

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
finish
