#!/usr/bin/env bash
# Builds the ERP routines SQLite extension for i386 Linux, from the same sources as the Linux build's
# (src/erp/extension), in build-windows/routines-i386 (or $AGREGAR_WINDOWS_BUILD_DIR/routines-i386),
# and prints the path of the library. Under Wine, the DLL's ODBC calls reach the machine's i386
# unixODBC and SQLite ODBC driver, which load it into the Wine process. Needs the i386 packages of
# scripts/windows/setup-wine.sh.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${AGREGAR_WINDOWS_BUILD_DIR:-$root/build-windows}/routines-i386"
cmake -S "$root/src/erp/extension" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  --toolchain "$root/windows/toolchain-i686-linux-gnu.cmake" >/dev/null
cmake --build "$build" >/dev/null
echo "$build/bin/libagregar_routines.so"
