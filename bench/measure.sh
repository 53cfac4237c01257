# Shared by the benchmark scripts (sourced): timing of one run and the median of three.
# Needs $work (a scratch folder) and /usr/bin/time (package "time").

# Runs "$@" quietly; prints "WALL_SECONDS CPU_SECONDS PEAK_KILOBYTES".
measure() {
  local log="$work/time.log" start end
  start=$(date +%s.%N)
  /usr/bin/time -v -o "$log" "$@" >/dev/null 2>"$work/stderr.log" \
    || { echo "failed: $*" >&2; cat "$work/stderr.log" >&2; exit 1; }
  end=$(date +%s.%N)
  awk -F': ' -v s="$start" -v e="$end" '
    /User time/ { cpu += $2 } /System time/ { cpu += $2 } /Maximum resident set size/ { rss = $2 }
    END { printf "%.3f %.2f %s\n", e - s, cpu, rss }' "$log"
}

# Reads lines of numbers in columns; prints each column's median (the middle of an odd count).
median_columns() {
  awk '{ for (i = 1; i <= NF; i++) v[i, NR] = $i; if (NF > n) n = NF }
    END {
      for (i = 1; i <= n; i++) {
        for (a = 1; a <= NR; a++) col[a] = v[i, a] + 0
        for (a = 1; a <= NR; a++) for (b = a + 1; b <= NR; b++) if (col[b] < col[a]) { t = col[a]; col[a] = col[b]; col[b] = t }
        printf "%s%s", (i > 1 ? " " : ""), col[int((NR + 1) / 2)]
      }
      printf "\n"
    }'
}

# Runs "$@" (after a label) through measure $runs times (default 3); prints the medians and adds
# each run, labelled, to $work/runs.log.
measure_median() {
  local label="$1" i line
  shift
  for ((i = 1; i <= ${runs:-3}; i++)); do
    line=$(measure "$@")
    echo "$label: $line" >>"$work/runs.log"
    echo "$line"
  done | median_columns
}

load_average() {
  cut -d' ' -f1-3 /proc/loadavg
}
