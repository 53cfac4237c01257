#!/usr/bin/env bash
# Times the import of a 20 000-row AGREGAR product file into a fresh demo database:
# every row is a new code (insert), then the same file again (every row an update).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${AGREGAR_BUILD_DIR:-$root/build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$build/bin/agregar" demo-db "$work/bench.db" >/dev/null
awk 'BEGIN {
  printf "id;codigo;descricao;especie;tipo;aliquota;sexo;pauta\r\n";
  for (i = 1; i <= 20000; i++)
    printf "%d;%d;\"CORTE BOVINO %d\";BOVINOS;S;%d,%02d;;0\r\n", i, 100000 + i, i, i % 18, i % 100;
}' > "$work/produtos.csv"

echo "machine: $(nproc) cores"
for pass in inserts updates; do
  start=$(date +%s.%N)
  AGREGAR_PASSWORD=demo "$build/bin/agregar" import --server "$work/bench.db" --user demo "$work/produtos.csv" 2>/dev/null >/dev/null
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" -v p="$pass" 'BEGIN { printf "import of 20000 rows (%s): %.2f s, %.0f rows/s\n", p, e - s, 20000 / (e - s) }'
done
