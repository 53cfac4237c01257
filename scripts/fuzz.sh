#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in build-fuzz/ (or $AGREGAR_FUZZ_BUILD_DIR) and runs
# each one for SECONDS_PER_TARGET seconds (default 60), one after the other, on a scratch copy of its
# seed corpus. Exits with 1 when any target found a crash, hang, leak or sanitizer report, after
# printing the end of its report and the path of the input that reproduces it. CI runs it with 10.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${AGREGAR_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${1:-60}"

bash "$root/scripts/bootstrap.sh" --fuzz
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DAGREGAR_FUZZ=ON "${launcher[@]}" >/dev/null
cmake --build "$build" -j2 --target fuzz_all

# The committed corpus stays as it is: libFuzzer adds the inputs it finds to the scratch copy.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
findings=0
for source in "$root"/fuzz/fuzz_*.cpp; do
  name="$(basename "$source" .cpp)"
  name="${name#fuzz_}"
  cp -r "$root/fuzz/corpus/$name" "$scratch/$name"
  artifacts="$build/fuzz-findings/$name"
  log="$build/fuzz-logs/$name.log"
  mkdir -p "$artifacts" "$(dirname "$log")"
  dictionary=()
  if [ -f "$root/fuzz/$name.dict" ]; then
    dictionary=(-dict="$root/fuzz/$name.dict")
  fi
  status=0
  "$build/bin/fuzz_$name" "$scratch/$name" "${dictionary[@]}" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" >"$log" 2>&1 || status=$?
  executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  if [ "$status" -eq 0 ]; then
    result="nothing found"
  else
    result="FOUND something (exit $status): see $log and $artifacts/"
    findings=1
  fi
  printf '%-18s %10s executions in %ss: %s\n' "$name" "${executions:-?}" "$seconds" "$result"
  if [ "$status" -ne 0 ]; then
    # The report from its first line (sanitizer, libFuzzer or broken invariant), at most 60 lines.
    first="$(grep -n -m 1 -E 'ERROR|runtime error|invariant broken' "$log" | cut -d: -f1 || true)"
    sed -n "${first:-1},\$p" "$log" | head -n 60 | sed "s/^/  $name: /"
    # libFuzzer names the file it saved: replay it with "$build/bin/fuzz_$name FILE".
    grep -o 'Test unit written to .*' "$log" | sed "s/^/  $name: reproducer: /" || true
  fi
done
exit "$findings"
