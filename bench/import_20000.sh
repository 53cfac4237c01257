#!/usr/bin/env bash
# Times the import of a 20 000-row AGREGAR product file into a fresh demo database: every row is a
# new code (inserts), then the same file again (every row an update), against the floor of the
# same per-row statements run by the sqlite3 shell on the same database settings (write-ahead log,
# synchronous NORMAL): for each row the code lookup, then the insert or the update, each row its
# own transaction. Each pass runs $RUNS times (default 3), on a fresh copy of the database; the
# medians of processor and wall time count.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${AGREGAR_BUILD_DIR:-$root/build}"
runs="${RUNS:-3}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# shellcheck source=bench/measure.sh
source "$root/bench/measure.sh"
rows=20000

"$build/bin/agregar" demo-db "$work/template.db" >/dev/null
awk -v n="$rows" 'BEGIN {
  printf "id;codigo;descricao;especie;tipo;aliquota;sexo;pauta\r\n";
  for (i = 1; i <= n; i++)
    printf "%d;%d;\"CORTE BOVINO %d\";BOVINOS;S;%d,%02d;;0\r\n", i, 100000 + i, i, i % 18, i % 100;
}' >"$work/produtos.csv"

# The floor: the statements the import runs for each row, as SQLite text with the row's values.
floor_prelude() {
  echo ".output /dev/null"
  echo "PRAGMA journal_mode = WAL;"
  echo "PRAGMA synchronous = NORMAL;"
}
awk -v n="$rows" 'BEGIN {
  for (i = 1; i <= n; i++) {
    printf "SELECT ID_PRODUTO_AGREGAR FROM VORTA_VEN__PRODUTO_AGREGAR WHERE CODIGO_AGREGAR = %d;\n", 100000 + i;
    printf "INSERT INTO VORTA_VEN__PRODUTO_AGREGAR (CODIGO_AGREGAR, DESCRICAO, ESPECIE, TIPO, ALIQUOTA, SEXO, PAUTA) VALUES (%d, '\''CORTE BOVINO %d'\'', '\''BOVINOS'\'', '\''S'\'', %d.%02d, '\'''\'', 0);\n", 100000 + i, i, i % 18, i % 100;
  }
}' >"$work/inserts.sql"

import() {
  AGREGAR_PASSWORD=demo measure "$build/bin/agregar" import --server "$1" --user demo "$work/produtos.csv"
}
# The updates name each row by its key, as the import does after its lookup.
update_script() {
  sqlite3 -separator ' ' "$1" "SELECT CODIGO_AGREGAR, ID_PRODUTO_AGREGAR FROM VORTA_VEN__PRODUTO_AGREGAR
      WHERE CODIGO_AGREGAR > 100000 ORDER BY CODIGO_AGREGAR" | awk '{
    i = $1 - 100000
    printf "SELECT ID_PRODUTO_AGREGAR FROM VORTA_VEN__PRODUTO_AGREGAR WHERE CODIGO_AGREGAR = %d;\n", $1;
    printf "UPDATE VORTA_VEN__PRODUTO_AGREGAR SET ID_PRODUTO_AGREGAR = %d, CODIGO_AGREGAR = %d, DESCRICAO = '\''CORTE BOVINO %d'\'', ESPECIE = '\''BOVINOS'\'', TIPO = '\''S'\'', ALIQUOTA = %d.%02d, SEXO = '\'''\'', PAUTA = 0 WHERE ID_PRODUTO_AGREGAR = %d;\n", $2, $1, i, i % 18, i % 100, $2;
  }'
}

echo "machine: $(nproc) cores; load average before: $(load_average); medians of $runs runs"
for ((run = 1; run <= runs; run++)); do
  cp "$work/template.db" "$work/program.db"
  cp "$work/template.db" "$work/floor.db"
  echo "$(import "$work/program.db") $(import "$work/program.db")" >>"$work/program.log"
  { floor_prelude; cat "$work/inserts.sql"; } >"$work/floor_inserts.sql"
  inserts=$(measure sqlite3 -bail "$work/floor.db" ".read $work/floor_inserts.sql")
  { floor_prelude; update_script "$work/floor.db"; } >"$work/floor_updates.sql"
  updates=$(measure sqlite3 -bail "$work/floor.db" ".read $work/floor_updates.sql")
  echo "$inserts $updates" >>"$work/floor.log"
done
read -r pi_s pi_cpu _ pu_s pu_cpu _ < <(median_columns <"$work/program.log")
read -r fi_s fi_cpu _ fu_s fu_cpu _ < <(median_columns <"$work/floor.log")
for pass in inserts updates; do
  if [[ $pass == inserts ]]; then a=$pi_s; ac=$pi_cpu; b=$fi_s; bc=$fi_cpu; else a=$pu_s; ac=$pu_cpu; b=$fu_s; bc=$fu_cpu; fi
  awk -v p="$pass" -v n="$rows" -v a="$a" -v ac="$ac" -v b="$b" -v bc="$bc" 'BEGIN {
    printf "import of %d rows (%s): %.2f s (processor %.2f s), %.0f rows/s; sqlite3 floor %.2f s (processor %.2f s); ratio %.2f wall, %.2f processor\n",
      n, p, a, ac, n / a, b, bc, a / b, (bc > 0 ? ac / bc : 0) }'
done
echo "each run (inserts then updates: wall s, processor s, peak kB):"
sed 's/^/  program /' "$work/program.log"
sed 's/^/  sqlite3 /' "$work/floor.log"
