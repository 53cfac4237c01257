#!/usr/bin/env bash
# Measures `agregar check` on large folders: its peak resident memory must stay under 256 MiB
# whatever the size of the files (it reads each file through a fixed buffer, and the rules on
# repeated lines and invoices keep a bounded number of records in memory, the rest in temporary
# files), and on the realistic set its processor time must not exceed that of `sha256sum` and
# `wc -l` of the same files, measured in the same run.
#
# Usage: bench/check_bench.sh [WORK_FOLDER]      (default: a temporary folder, removed at the end)
#
#   (a) a 2 GB sparse NOTASSA1.TXT (all NUL bytes, no line end): one line far too long;
#   (b) a realistic set of about 1 GB: EMPRESAS.TXT and PRODFRIG.TXT, NOTASSAI.TXT with one
#       header per invoice and NOTASSA1.TXT of 1 GB with three items per invoice, all lines valid
#       and different, so that every rule runs on every line;
#   (c) 20 000 item lines each 40 characters longer than the layout (one amount grown): the time
#       of the check must grow with the length of a line, not with its square;
#   (d) 20 000 000 item lines (2.5 GB) with one line repeated whole and one item key repeated with
#       other values, 19 999 998 lines apart: both must be found, within the same memory.
# Uses bin/agregar of $AGREGAR_BUILD_DIR (default build/) and /usr/bin/time (package "time").
# Prints wall time, processor time and peak resident memory of each run, and the ratio of processor
# times on the realistic set; fails when the peak memory reaches 256 MiB or the ratio exceeds 1.0.
# On a shared machine other guests slow a run by tens of percent at random moments: the realistic
# set is measured $ROUNDS times (default 3), the check and the yardstick one after the other, and
# the ratio is that of their shortest times, the nearest each came to the machine's own speed.
# The check's own exit code is reported, not judged.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${AGREGAR_BUILD_DIR:-$root/build}"
if [[ $# -ge 1 ]]; then
    work="$1"
    mkdir -p "$work"
else
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
fi
limit_kib=$((256 * 1024))
status=0

measure() {
    local name="$1" folder="$2"
    local rc=0
    /usr/bin/time -f '%e %U %S %M' -o "$work/time.txt" "$build/bin/agregar" check "$folder" \
        > "$work/report.txt" 2>&1 || rc=$?
    read -r wall user sys peak < <(tail -n 1 "$work/time.txt")
    printf '%-28s wall %6.1f s  cpu %6.1f s  peak %6.1f MiB  exit %d  report %s bytes\n' \
        "$name" "$wall" "$(echo "$user + $sys" | bc)" "$(echo "scale=1; $peak / 1024" | bc)" "$rc" \
        "$(stat -c %s "$work/report.txt")"
    if (( peak >= limit_kib )); then
        echo "  peak memory reached 256 MiB" >&2
        status=1
    fi
    check_cpu="$(echo "$user + $sys" | bc)"
}

# Processor time of sha256sum and wc -l of the folder's files, the yardstick of the check.
measure_baseline() {
    local folder="$1"
    /usr/bin/time -f '%e %U %S %M' -o "$work/time.txt" \
        sh -c 'sha256sum "$@" > /dev/null && wc -l "$@" > /dev/null' sh "$folder"/*.TXT
    read -r wall user sys peak < <(tail -n 1 "$work/time.txt")
    baseline_cpu="$(echo "$user + $sys" | bc)"
    printf '%-28s wall %6.1f s  cpu %6.1f s\n' "sha256sum + wc -l" "$wall" "$baseline_cpu"
}

mkdir -p "$work/sparse"
rm -f "$work/sparse/NOTASSA1.TXT"
truncate -s 2G "$work/sparse/NOTASSA1.TXT"
measure "2 GB sparse NOTASSA1.TXT" "$work/sparse"

real="$work/real"
bash "$root/bench/realistic_set.sh" "$real"
du -sh --apparent-size "$real"/* | sed 's/^/  /'
# Warm the cache for both, so that each is measured on the same footing.
cat "$real"/*.TXT > /dev/null
best_check=""
best_baseline=""
for round in $(seq "${ROUNDS:-3}"); do
    measure_baseline "$real"
    measure "1 GB realistic set ($round)" "$real"
    if [[ -z "$best_check" ]] || (( $(echo "$check_cpu < $best_check" | bc) )); then
        best_check="$check_cpu"
    fi
    if [[ -z "$best_baseline" ]] || (( $(echo "$baseline_cpu < $best_baseline" | bc) )); then
        best_baseline="$baseline_cpu"
    fi
done
check_cpu="$best_check"
baseline_cpu="$best_baseline"
echo "  shortest processor times: check $check_cpu s, sha256sum + wc -l $baseline_cpu s"
ratio="$(echo "scale=2; $check_cpu / $baseline_cpu" | bc)"
echo "  processor time of the check / sha256sum + wc -l: $ratio (goal: at most 1.0)"
if (( $(echo "$ratio > 1.0" | bc) )); then
    status=1
fi

long="$work/long"
mkdir -p "$long"
awk 'BEGIN {
    ORS = "\r\n"
    grown = sprintf("%052d.00", 25)
    for (i = 0; i < 20000; i++)
        print sprintf("%06d", i + 1) "20241201" "11222333000181" "00000000000101" grown \
            "000000000001.00" "000000000027.18S001" "000022436587925101012.00"
}' > "$long/NOTASSA1.TXT"
measure "20 000 lines 40 chars long" "$long"

many="$work/many"
if [[ ! -f "$many/NOTASSA1.TXT" ]]; then
    mkdir -p "$many"
    awk 'BEGIN {
        ORS = "\r\n"
        for (i = 0; i < 20000000; i++) {
            item = i % 999 + 1
            nrnf = sprintf("%06d", int(i / 999) % 999999 + 1)
            date = sprintf("202412%02d", int(i / (999 * 999999)) + 1)
            line = nrnf date "11222333000181" "00000000000101" "000000000025.00" \
                sprintf("%012d.%02d", i % 1000, i % 100) "000000000027.18S" sprintf("%03d", item) \
                "000022436587925101012.00"
            if (i == 1) first = line
            if (i == 2) second = line
            if (i == 19999998) line = first
            if (i == 19999999) line = substr(second, 1, 57) "99" substr(second, 60)
            print line
        }
    }' > "$many/NOTASSA1.TXT"
fi
measure "20 000 000 item lines" "$many"
for finding in "linha 19999999 (posição 1): erro: linha repetida (igual à linha 2)" \
    "linha 20000000, campo 9 numero_item_NF (posições 89 a 91): erro: item repetido"; do
    if ! grep -qF "$finding" "$work/report.txt"; then
        echo "  not found: $finding" >&2
        status=1
    fi
done
exit $status
