#!/usr/bin/env bash
# How long the export window leaves the window system unserved while it exports: the longest gap
# between two turns of the event loop from the press of "Exportar" to the closing message. A
# window that goes unserved for 5 s is marked as not responding on Windows; the goal is 100 ms.
#
# Usage: bench/window_responsiveness.sh [SCALE]     (default 250)
# Builds nothing: uses $AGREGAR_BUILD_DIR (default build/) bin/agregar and
# bin/bench_window_responsiveness, and the sqlite3 shell. Creates a demo database at the scale,
# exports its busiest company's latest month (as export_bench.sh picks it) through the window
# $RUNS times (default 3), each into an empty folder, and prints each run's longest gap and length,
# then the median as "longest gap: N ms". The window runs on Qt's offscreen platform unless
# QT_QPA_PLATFORM says otherwise (QT_QPA_PLATFORM=xcb with a DISPLAY shows it).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${AGREGAR_BUILD_DIR:-$root/build}"
scale="${1:-250}"
runs="${RUNS:-3}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# shellcheck source=bench/measure.sh
source "$root/bench/measure.sh"

for program in "$build/bin/agregar" "$build/bin/bench_window_responsiveness"; do
  [[ -e "$program" ]] || { echo "missing $program: build the project first" >&2; exit 1; }
done
command -v sqlite3 >/dev/null || { echo "missing the sqlite3 shell (package sqlite3)" >&2; exit 1; }

db="$work/scale$scale.db"
"$build/bin/agregar" demo-db "$db" --scale "$scale" >/dev/null
read -r company month rows < <(busiest_period "$db")
first="$month-01"
last=$(date -d "$first +1 month -1 day" +%Y-%m-%d)
echo "machine: $(nproc) cores; build: $build; platform: ${QT_QPA_PLATFORM:-offscreen}"
echo "scale $scale: company $company, $month: $rows sales and species items; load average $(load_average)"

for ((i = 1; i <= runs; i++)); do
  out="$work/out$i"
  mkdir "$out"
  QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" AGREGAR_PASSWORD=demo \
    "$build/bin/bench_window_responsiveness" "$db" demo "$company" "$(date -d "$first" +%d/%m/%Y)" \
    "$(date -d "$last" +%d/%m/%Y)" "$out" >"$work/run.log" 2>"$work/stderr.log" \
    || { echo "run $i failed:" >&2; cat "$work/stderr.log" >&2; exit 1; }
  gap=$(awk '/^longest gap:/ { print $3 }' "$work/run.log")
  length=$(awk '/^run:/ { print $2 }' "$work/run.log")
  over=$(awk '/^run:/ { print $10 }' "$work/run.log")
  echo "  run $i: longest gap $gap ms in a run of $length ms, $over gaps over 100 ms ($(find "$out" -type f | wc -l) files)"
  sed -n 's/^longest /    longest /p' "$work/run.log" | grep -v '^    longest gap:' || true
  echo "$gap" >>"$work/gaps"
done
median=$(median_columns <"$work/gaps")
echo "longest gap: $median ms"
if ((median <= 100)); then
  echo "goal (at most 100 ms): met"
else
  echo "goal (at most 100 ms): not met"
fi
