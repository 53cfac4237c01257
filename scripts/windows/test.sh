#!/usr/bin/env bash
# The Windows checks: builds the Windows programs (scripts/windows/build.sh, with the cached static
# Qt) and makes sure the Linux build exists (scripts/build.sh; its export of the demo month is the
# reference), then runs every test of the Windows build under Wine with CTest: the Windows test
# programs and the stages of scripts/windows/checks/ (cmake/WindowsChecks.cmake says which, and the
# fixtures they share: Wine with a persistent wineserver, the demo database, the reference files).
#   1. agregar.exe: export, check (its conference PDF), import            wine_agregar_exe
#   2. the DLL as the ERP calls it (register convention, stdcall SetEmpresa) through the window
#      automation: clock 5 hours ahead, clocks agreeing, a wrong password
#      reaching the user as an error box, products lacking their link     wine_ercall_*
#   3. the ODBC route (QODBC, Wine's odbc32, i386 unixODBC and SQLite ODBC driver); the password in
#      no output                                                          wine_odbc
#   4. a Free Pascal host (the ERP's stand-in) loading and unloading the DLL again and again, no
#      exception inside the module (a +seh trace); the thread-exit probe  wine_pascal_host
#   5. Qt's real windows platform on an X screen (Xvfb, openbox): borders read back from the screen,
#      the folder chooser and the AGREGAR search opened with F4, screens captured (tela-*.png)
#                                                                         wine_real_platform
# One stage alone, with its fixtures:  ctest --test-dir build-windows/project -L wine -R NAME
# The stages on the X screen alone:    ctest --test-dir build-windows/project -L wine-screen
# Everything they make goes to build-windows/checks/ (screenshots, files, logs); each test's output
# to build-windows/project/Testing/Temporary/LastTest.log. Exit 1 on any failure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# shellcheck source=scripts/windows/wine-env.sh
source "$root/scripts/windows/wine-env.sh"
log() { echo "windows-test: $*" >&2; }

bash "$root/scripts/windows/build.sh"
[ -x "${AGREGAR_BUILD_DIR:-$root/build}/bin/agregar" ] || bash "$root/scripts/build.sh"

# A whole run leaves only what this run made.
rm -rf "$AGREGAR_WINDOWS_BUILD_DIR/checks"
log "artefacts in $AGREGAR_WINDOWS_BUILD_DIR/checks"
ctest --test-dir "$AGREGAR_WINDOWS_BUILD_DIR/project" --output-on-failure || exit 1
