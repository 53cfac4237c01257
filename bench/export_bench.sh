#!/usr/bin/env bash
# Measures the export, the configuration window's product list and the import against plain
# SQLite baselines, at two demo database scales.
#
# Usage: bench/export_bench.sh [SMALL_SCALE [LARGE_SCALE]]     (defaults: 250 and 1000)
#
# Scale 1000 is the benchmark size: the first company's December 2024 holds about 1 000 000 sales
# items on 100 000 invoices and 100 000 species items on 20 000 entry invoices; 250 is a quarter.
# Builds nothing: uses the programs of $AGREGAR_BUILD_DIR (default build/): bin/agregar,
# bin/bench_print_statements, bin/bench_product_load and bin/libagregar_routines.so, plus the
# sqlite3 shell and /usr/bin/time (package "time") for memory and processor time.
# For each scale it creates a demo database, picks the company (one the demo user may export)
# with the most sales and species items in the latest month (the only month in which the demo
# links every product that moved, so the only one that exports), then measures:
#   (a) `agregar export` of the four groups for that company and month: wall time, processor
#       time (user + system) and peak resident memory;
#   (b) the baseline: the same nine statements, translated as the export translates them and
#       with the same parameter values, run by sqlite3 with the routines extension loaded and
#       their rows sent to /dev/null;
#   (c) the configuration window's product load for the same company and month, as the program's
#       own processor time for that work, against (d) its statement alone in the sqlite3 shell.
# Every measurement runs $RUNS times (default 3) and the median counts, so that one run disturbed
# by the machine's other work decides nothing; the export and its baseline run in turn, so that a
# change in load falls on both; each run is listed, with the load average before
# each scale. It prints the ratios for each scale (on a busy machine the processor time is the
# steadier figure), how time and memory grew from the small to the large scale, and finally runs
# bench/import_20000.sh.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${AGREGAR_BUILD_DIR:-$root/build}"
small="${1:-250}"
large="${2:-1000}"
runs="${RUNS:-3}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# shellcheck source=bench/measure.sh
source "$root/bench/measure.sh"

for program in "$build/bin/agregar" "$build/bin/bench_print_statements" "$build/bin/bench_product_load" \
  "$build/bin/libagregar_routines.so"; do
  [[ -e "$program" ]] || { echo "missing $program: build the project first" >&2; exit 1; }
done
command -v sqlite3 >/dev/null || { echo "missing the sqlite3 shell (package sqlite3)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "missing /usr/bin/time (package time)" >&2; exit 1; }

# Writes a sqlite3 shell script that loads the routines and runs bench_print_statements' output
# (arguments after the file name) with its rows sent to /dev/null.
shell_script() {
  local file="$1"
  shift
  {
    echo ".load $build/bin/libagregar_routines.so sqlite3_agregarroutines_init"
    echo ".output /dev/null"
    "$build/bin/bench_print_statements" "$@"
  } >"$file"
}

# The product load's own times, "WALL_SECONDS CPU_SECONDS ROWS", as bench_product_load prints them.
product_load() {
  AGREGAR_PASSWORD=demo "$build/bin/bench_product_load" "$@" \
    | awk '{ printf "%.3f %.3f %s\n", $6 / 1000, $9 / 1000, $3 }'
}

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'
}

# Runs one scale; prints its lines and leaves "EXPORT_S EXPORT_CPU EXPORT_KB" in $work/result.
run_scale() {
  local scale="$1" db="$work/scale$1.db" out="$work/out$1"
  local start end
  start=$(date +%s.%N)
  "$build/bin/agregar" demo-db "$db" --scale "$scale" >/dev/null
  end=$(date +%s.%N)
  read -r company month rows < <(busiest_period "$db")
  local first="$month-01" last
  last=$(date -d "$first +1 month -1 day" +%Y-%m-%d)
  awk -v n="$scale" -v s="$start" -v e="$end" -v c="$company" -v m="$month" -v r="$rows" \
    'BEGIN { printf "scale %s: demo database in %.1f s; company %s, %s: %s sales and species items\n", n, e - s, c, m, r }'
  echo "  load average before: $(load_average); medians of $runs runs"

  mkdir -p "$out"
  shell_script "$work/baseline.sql" "$company" "$first" "$last"
  local export_command=(env AGREGAR_PASSWORD=demo "$build/bin/agregar" export --server "$db" --user demo
    --company "$company" --from "$(date -d "$first" +%d/%m/%Y)" --to "$(date -d "$last" +%d/%m/%Y)"
    --out "$out" --yes)
  local baseline_command=(sqlite3 -bail "$db" ".read $work/baseline.sql")
  measure_alternating "scale $scale export" export_command "scale $scale sqlite3 baseline" baseline_command
  read -r export_s export_cpu export_kb <"$work/median.a"
  read -r base_s base_cpu base_kb <"$work/median.b"
  local files
  files=$(find "$out" -type f | wc -l)

  local i line list_s list_cpu list_rows
  read -r list_s list_cpu list_rows < <(for ((i = 1; i <= runs; i++)); do
    line=$(product_load "$db" demo "$company" "$first" "$last")
    echo "scale $scale product list (wall s, processor s, rows): $line" >>"$work/runs.log"
    echo "$line"
  done | median_columns)
  shell_script "$work/product_list.sql" "$company" "$first" "$last" --product-list
  read -r list_base_s list_base_cpu _ < <(measure_median "scale $scale product list in sqlite3" sqlite3 -bail "$db" ".read $work/product_list.sql")

  echo "  (a) agregar export: ${export_s} s (processor ${export_cpu} s), peak RSS ${export_kb} kB, ${files} files"
  echo "  (b) sqlite3 baseline: ${base_s} s (processor ${base_cpu} s), peak RSS ${base_kb} kB"
  echo "  a/b: $(ratio "$export_s" "$base_s") wall, $(ratio "$export_cpu" "$base_cpu") processor"
  echo "  (c) product list: ${list_rows} products in ${list_s} s (processor ${list_cpu} s)"
  echo "  (d) its statement in sqlite3: ${list_base_s} s (processor ${list_base_cpu} s)"
  echo "  c/d: $(ratio "$list_s" "$list_base_s") wall, $(ratio "$list_cpu" "$list_base_cpu") processor"
  echo "$export_s $export_cpu $export_kb" >"$work/result"
}

echo "machine: $(nproc) cores; build: $build"
run_scale "$small"
read -r small_s small_cpu small_kb <"$work/result"
run_scale "$large"
read -r large_s large_cpu large_kb <"$work/result"
awk -v f="$small" -v t="$large" -v s0="$small_s" -v s1="$large_s" -v c0="$small_cpu" -v c1="$large_cpu" \
  -v m0="$small_kb" -v m1="$large_kb" 'BEGIN {
  printf "growth from scale %s to %s (x%.1f data): export wall time x%.2f, processor time x%.2f, peak memory x%.2f\n",
    f, t, t / f, s1 / s0, (c0 > 0 ? c1 / c0 : 0), m1 / m0;
}'
echo "each run (wall s, processor s, peak kB unless said), in order:"
sed 's/^/  /' "$work/runs.log"
AGREGAR_BUILD_DIR="$build" RUNS="$runs" bash "$root/bench/import_20000.sh"
