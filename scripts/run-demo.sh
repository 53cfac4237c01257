#!/usr/bin/env bash
# Installs what is missing, builds, creates the demo ERP database and exports one company's month.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${AGREGAR_BUILD_DIR:-$root/build}"
demo="$build/demo"

# Only the command-line tool (and what it links); scripts/run-tests.sh builds everything.
bash "$root/scripts/build.sh" agregar
mkdir -p "$demo"
"$build/bin/agregar" demo-db "$demo/demo.db" --replace
rm -rf "$demo/export"
mkdir -p "$demo/export"
# The demo user's password is "demo"; the tool reads it from the environment, never from the screen.
AGREGAR_PASSWORD=demo "$build/bin/agregar" export --server "$demo/demo.db" --user demo \
  --company 1 --from 01/12/2024 --to 31/12/2024 --out "$demo/export" --yes
echo
echo "Arquivos gerados em $demo/export:"
ls -l "$demo/export"
