#!/usr/bin/env bash
# Measures `agregar check` on two large folders: peak resident memory must stay under 64 MiB
# whatever the size of the files, since the check reads each file once through a fixed buffer.
#
# Usage: bench/check_bench.sh [WORK_FOLDER]      (default: a temporary folder, removed at the end)
#
#   (a) a 2 GB sparse NOTASSA1.TXT (all NUL bytes, no line end): one line far too long;
#   (b) a realistic set of about 1 GB: EMPRESAS.TXT and PRODFRIG.TXT, NOTASSAI.TXT with one
#       header per invoice and NOTASSA1.TXT of 1 GB with three items per invoice, all lines valid
#       and different, so that every rule runs on every line;
#   (c) 20 000 item lines each 40 characters longer than the layout (one amount grown): the time
#       of the check must grow with the length of a line, not with its square.
# Uses bin/agregar of $AGREGAR_BUILD_DIR (default build/) and /usr/bin/time (package "time").
# Prints wall time, processor time and peak resident memory of each run, and fails when the
# peak memory reaches 64 MiB. The check's own exit code is reported, not judged.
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
limit_kib=$((64 * 1024))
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
        echo "  peak memory reached 64 MiB" >&2
        status=1
    fi
}

mkdir -p "$work/sparse"
rm -f "$work/sparse/NOTASSA1.TXT"
truncate -s 2G "$work/sparse/NOTASSA1.TXT"
measure "2 GB sparse NOTASSA1.TXT" "$work/sparse"

real="$work/real"
bash "$root/bench/realistic_set.sh" "$real"
du -sh --apparent-size "$real"/* | sed 's/^/  /'
measure "1 GB realistic set" "$real"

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
exit $status
