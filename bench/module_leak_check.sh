#!/usr/bin/env bash
# Loads, connects and releases the module library many times (bench_module_cycles) and reports
# whether it really left the process after each unload, and what leaks, for a small and a large
# number of cycles: when "definitely lost" does not grow with the cycles, nothing leaks per cycle.
#
# Usage: bench/module_leak_check.sh [valgrind|lsan|both] [SMALL [LARGE]]   (defaults: both 10 100)
#
# Builds nothing. valgrind runs the programs of $AGREGAR_BUILD_DIR (default build/); lsan runs
# those of $AGREGAR_SANITIZE_BUILD_DIR (default build-sanitize/, made with the "sanitize" preset),
# with tests/lsan.supp for the leaks of system libraries.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${AGREGAR_BUILD_DIR:-$root/build}"
sanitize_build="${AGREGAR_SANITIZE_BUILD_DIR:-$root/build-sanitize}"
mode="${1:-both}"
counts=("${2:-10}" "${3:-100}")
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

require() {
  for program in "$@"; do
    [[ -x "$program" ]] || { echo "missing $program: build the project first" >&2; exit 1; }
  done
}

# The full report stays in the build folder for a look at the stacks.
keep() {
  mkdir -p "$2/module-leaks"
  cp "$1" "$2/module-leaks/"
  echo "  full report: $2/module-leaks/$(basename "$1")"
}

# A demo database made by the build under test, with its role password configuration.
demo_database() {
  local dir="$1" db="$work/$(basename "$1").db"
  "$dir/bin/agregar" demo-db "$db" --replace >/dev/null
  echo "$db"
}

run_valgrind() {
  require "$build/bin/agregar" "$build/bin/bench_module_cycles"
  command -v valgrind >/dev/null || { echo "missing valgrind" >&2; exit 1; }
  local db
  db="$(demo_database "$build")"
  for cycles in "${counts[@]}"; do
    local log="$work/valgrind-$cycles.log"
    # Debug information is kept after dlclose, so stacks in the unloaded module keep their names.
    echo "valgrind, $cycles cycles (resident memory includes valgrind's own):"
    valgrind --leak-check=full --keep-debuginfo=yes --num-callers=30 --log-file="$log" \
      "$build/bin/bench_module_cycles" "$db" "$cycles" | sed 's/^/  /'
    echo "  $(grep -o 'definitely lost: .*' "$log" || echo 'no leak summary')"
    echo "  $(grep -o 'indirectly lost: .*' "$log" || true)"
    keep "$log" "$build"
  done
}

run_lsan() {
  require "$sanitize_build/bin/agregar" "$sanitize_build/bin/bench_module_cycles"
  local db
  db="$(ASAN_OPTIONS=detect_leaks=0 demo_database "$sanitize_build")"
  for cycles in "${counts[@]}"; do
    local log="$work/lsan-$cycles.log"
    echo "LeakSanitizer, $cycles cycles:"
    # LeakSanitizer exits non-zero when it finds a leak; the summary is what counts here.
    ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0 \
      LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" \
      "$sanitize_build/bin/bench_module_cycles" "$db" "$cycles" 2>"$log" | sed 's/^/  /' || true
    echo "  $(grep -o 'SUMMARY: AddressSanitizer: .*' "$log" || echo 'no leak found')"
    keep "$log" "$sanitize_build"
  done
}

case "$mode" in
  valgrind) run_valgrind ;;
  lsan) run_lsan ;;
  both) run_valgrind; run_lsan ;;
  *) echo "usage: $0 [valgrind|lsan|both] [SMALL [LARGE]]" >&2; exit 2 ;;
esac
