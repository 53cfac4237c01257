# Shared by the benchmark scripts (sourced): timing of one run and the median of three, and the
# period worth exporting in a demo database. Needs $work (a scratch folder), /usr/bin/time (package
# "time") and the sqlite3 shell.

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

# Runs the commands held in the arrays named $2 and $4 (labelled $1 and $3) in turn, $runs times
# each (default 3), so that a change in the machine's load falls on both alike; adds each run,
# labelled, to $work/runs.log and leaves the two medians in $work/median.a and $work/median.b.
measure_alternating() {
  local label_a="$1" label_b="$3" i line
  local -n command_a="$2" command_b="$4"
  : >"$work/runs.a"
  : >"$work/runs.b"
  for ((i = 1; i <= ${runs:-3}; i++)); do
    line=$(measure "${command_a[@]}")
    echo "$label_a: $line" >>"$work/runs.log"
    echo "$line" >>"$work/runs.a"
    line=$(measure "${command_b[@]}")
    echo "$label_b: $line" >>"$work/runs.log"
    echo "$line" >>"$work/runs.b"
  done
  median_columns <"$work/runs.a" >"$work/median.a"
  median_columns <"$work/runs.b" >"$work/median.b"
}

load_average() {
  cut -d' ' -f1-3 /proc/loadavg
}

# Prints "COMPANY YYYY-MM ROWS" for the exportable company with the most items in the latest month.
busiest_period() {
  sqlite3 -separator ' ' "$1" "
    SELECT CODIGO_EMPRESA, MES, COUNT(*) FROM (
      SELECT CODIGO_EMPRESA, substr(DATA_FATURAMENTO, 1, 7) MES FROM VORTA_VEN__V_RELACAO_FATURAMENTO
      UNION ALL
      SELECT NE.CODIGO_EMPRESA, substr(NE.DATA_EMISSAO, 1, 7)
        FROM VORTA_MAT__NOTA_ENTRADA NE JOIN VORTA_PEC__ITEM_ESPECIE_NOTA IE USING (SEQUENCIAL_NOTA_ENTRADA))
    WHERE CODIGO_EMPRESA IN (SELECT CODIGO_EMPRESA FROM ORA_PERMISSAO WHERE USUARIO = 'DEMO')
    GROUP BY CODIGO_EMPRESA, MES ORDER BY MES DESC, COUNT(*) DESC LIMIT 1"
}
