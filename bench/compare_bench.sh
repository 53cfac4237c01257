#!/usr/bin/env bash
# Measures `agregar compare`: peak resident memory must stay under 256 MiB whatever the files,
# since both sides are sorted through bounded runs in temporary files, and on two realistic
# folders of about 1 GB each the processor time must stay within 3 times that of `diff -r` on
# the same folders, measured in the same run.
#
# Usage: bench/compare_bench.sh [WORK_FOLDER]    (default: a temporary folder, removed at the end)
#
#   (a) the realistic set of bench/realistic_set.sh against a copy with 40 item lines changed
#       in one field, 12 removed and one header changed, then against an exact copy: the ratios
#       against diff -r;
#   (b) 20 MB of empty lines against the same lines ended by CR LF;
#   (c) a 200 MB line against one that differs in its last byte;
#   (d) two 566 MB one-line files that differ only past the 512 MiB-th byte.
# Uses bin/agregar of $AGREGAR_BUILD_DIR (default build/) and /usr/bin/time (package "time").
# Prints wall time, processor time, peak resident memory and exit code of each run; fails when
# a peak reaches 256 MiB, when a comparison of different folders says they are identical, or
# when the ratio exceeds 3.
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

# Runs a command under /usr/bin/time; sets cpu (seconds), peak (KiB) and rc.
timed() {
    rc=0
    /usr/bin/time -f '%e %U %S %M' -o "$work/time.txt" "$@" > "$work/report.txt" 2>&1 || rc=$?
    read -r wall user sys peak < <(tail -n 1 "$work/time.txt")
    cpu="$(echo "$user + $sys" | bc)"
}

# Compares two folders, expecting the exit code given (default 1: they differ).
measure() {
    local name="$1" old="$2" new="$3" expected="${4:-1}"
    timed "$build/bin/agregar" compare "$old" "$new"
    printf '%-40s wall %6.1f s  cpu %6.1f s  peak %6.1f MiB  exit %d\n' \
        "$name" "$wall" "$cpu" "$(echo "scale=1; $peak / 1024" | bc)" "$rc"
    if (( peak >= limit_kib )); then
        echo "  peak memory reached 256 MiB" >&2
        status=1
    fi
    if (( rc != expected )); then
        echo "  expected exit $expected; the report ends:" >&2
        tail -n 5 "$work/report.txt" >&2
        status=1
    fi
}

old="$work/real"
bash "$root/bench/realistic_set.sh" "$old"
new="$work/changed"
if [[ ! -f "$new/NOTASSA1.TXT" ]]; then
    mkdir -p "$new"
    cp "$old/EMPRESAS.TXT" "$old/PRODFRIG.TXT" "$new/"
    # Every 225 000th item one cent dearer, every 750 000th item gone, the 1000th header changed.
    awk 'NR % 225000 == 0 { $0 = substr($0, 1, 86) (substr($0, 87, 1) + 1) % 10 substr($0, 88) }
         NR % 750000 == 0 { next } { print }' "$old/NOTASSA1.TXT" > "$new/NOTASSA1.TXT"
    awk 'NR == 1000 { $0 = substr($0, 1, 30) "9" substr($0, 32) } { print }' "$old/NOTASSAI.TXT" \
        > "$new/NOTASSAI.TXT"
fi
copy="$work/copy"
[[ -f "$copy/NOTASSA1.TXT" ]] || cp -r "$old" "$copy"
du -sh --apparent-size "$old" "$new" "$copy" | sed 's/^/  /'

# The ratio of compare's processor time to diff -r's on the same folders.
against_diff() {
    local name="$1" other="$2" expected="$3"
    timed diff -r "$old" "$other"
    local diff_cpu="$cpu"
    printf '%-40s wall %6.1f s  cpu %6.1f s  peak %6.1f MiB  exit %d\n' \
        "diff -r of $name" "$wall" "$cpu" "$(echo "scale=1; $peak / 1024" | bc)" "$rc"
    measure "$name" "$old" "$other" "$expected"
    local ratio
    ratio="$(echo "scale=2; $cpu / $diff_cpu" | bc)"
    echo "  processor time of compare / diff -r: $ratio (goal: at most 3)"
    if (( $(echo "$ratio > 3" | bc) )); then
        status=1
    fi
}
against_diff "(a) 1 GB realistic folders" "$new" 1
against_diff "(a) the same, an exact copy" "$copy" 0

mkdir -p "$work/empty-lf" "$work/empty-crlf"
head -c 20000000 /dev/zero | tr '\0' '\n' > "$work/empty-lf/NOTASSA1.TXT"
head -c 20000000 /dev/zero | tr '\0' '\n' | sed 's/$/\r/' > "$work/empty-crlf/NOTASSA1.TXT"
measure "(b) 20 MB of empty lines" "$work/empty-lf" "$work/empty-crlf"
rm -rf "$work/empty-lf" "$work/empty-crlf"

# One line of n bytes in folder/NOTASSA1.TXT, its last byte given.
one_line() {
    local folder="$1" bytes="$2" last="$3"
    mkdir -p "$folder"
    { head -c "$((bytes - 1))" /dev/zero | tr '\0' 'x'; printf '%s\r\n' "$last"; } > "$folder/NOTASSA1.TXT"
}
one_line "$work/line-a" 200000000 a
one_line "$work/line-b" 200000000 b
measure "(c) a 200 MB line" "$work/line-a" "$work/line-b"
one_line "$work/line-a" 566000000 a
one_line "$work/line-b" 566000000 b
measure "(d) 566 MB lines, past 512 MiB" "$work/line-a" "$work/line-b"
rm -rf "$work/line-a" "$work/line-b"
exit $status
