#!/usr/bin/env bash
# Runs two builds of agregar on the same inputs and tells, case by case, whether they behave alike:
# standard output, standard error, exit code and every file made (PDFs by their text, without the
# time of day). For a change that must not change behaviour: keep the old build's bin/ aside, build
# the change, then
#   bash scripts/compare-versions.sh OLD/bin/agregar build/bin/agregar [FOLDER...]
# FOLDERs (export folders, benchmark sets) are checked too, and the first two compared. Both builds
# run in the same scratch folder, so that paths in their outputs match. Exit 1 when a case differs.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "uso: $0 AGREGAR_ANTIGO AGREGAR_NOVO [PASTA...]" >&2
  exit 2
fi
# shellcheck disable=SC2034 # read as ${!side}
old=$(readlink -f "$1")
new=$(readlink -f "$2")
shift 2
work=$(mktemp -d "${TMPDIR:-/tmp}/agregar-versoes-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/old" "$work/new" "$work/home"
# Neither build reads or writes the real home.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_CACHE_HOME="$work/home/cache"
export XDG_DATA_HOME="$work/home/data" XDG_RUNTIME_DIR="$work/home"
export AGREGAR_PASSWORD=demo LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen
"$new" demo-db "$work/demo.db" --replace >/dev/null 2>&1

same=0
differ=0
pdf_text() { pdftotext -layout "$1" - | grep -v '[0-9][0-9]:[0-9][0-9]'; }
# NAME ARGUMENTS... : "@" in an argument stands for the case's scratch folder.
run() {
  local name=$1 side bin run kept verdict=same file
  shift
  for side in old new; do
    bin=${!side}
    run="$work/run/$name"
    kept="$work/$side/$name"
    rm -rf "$run"
    mkdir -p "$run"
    "$bin" "${@//@/$run}" >"$kept.out" 2>"$kept.err" && echo 0 >"$kept.rc" || echo $? >"$kept.rc"
    mv "$run" "$kept"
  done
  for file in out err rc; do
    cmp -s "$work/old/$name.$file" "$work/new/$name.$file" || verdict="differs ($file)"
  done
  while IFS= read -r file; do
    if [[ $file == *.pdf ]]; then
      cmp -s <(pdf_text "$work/old/$name/$file") <(pdf_text "$work/new/$name/$file") || verdict="differs ($file)"
    else
      cmp -s "$work/old/$name/$file" "$work/new/$name/$file" || verdict="differs ($file)"
    fi
  done < <(cd "$work/old/$name" && find . -type f | sort)
  [ "$(cd "$work/old/$name" && find . -type f | sort)" = "$(cd "$work/new/$name" && find . -type f | sort)" ] ||
    verdict="differs (files made)"
  if [ "$verdict" = same ]; then same=$((same + 1)); else differ=$((differ + 1)); fi
  printf '%-34s exit %-3s %s\n' "$name" "$(cat "$work/new/$name.rc")" "$verdict"
}

database=(--server "$work/demo.db" --user demo --yes)
for company in 1 2 3; do
  for month in 2024-10 2024-11 2024-12 2025-01; do
    run "export-$company-$month" export "${database[@]}" --company "$company" --month "$month" --out @ \
      --check --summary @/conferencia.pdf
  done
done
run export-some-files export "${database[@]}" --company 1 --month 2024-12 --out @ --files empresas,notas-vendas
run export-bad-month export "${database[@]}" --company 1 --month 2024-13 --out @
run export-unknown-company export "${database[@]}" --company 99 --month 2024-12 --out @
# The exports of the old build, read by both.
mkdir -p "$work/ref"
cp -r "$work/old/export-1-2024-12" "$work/old/export-2-2024-12" "$work/old/export-3-2024-11" "$work/ref/"
for folder in "$work"/ref/*; do
  run "check-$(basename "$folder")" check "$folder"
  run "check-json-$(basename "$folder")" check --json "$folder"
done
run compare-two-companies compare "$work/ref/export-1-2024-12" "$work/ref/export-2-2024-12"
run compare-json compare --json "$work/ref/export-1-2024-12" "$work/ref/export-3-2024-11"
run compare-equal compare "$work/ref/export-1-2024-12" "$work/new/export-1-2024-12"
run check-missing-folder check "$work/nowhere"
for folder in "$@"; do
  run "check-$(basename "$folder")" check --json "$folder"
done
if [ $# -ge 2 ]; then
  run "compare-$(basename "$1")-$(basename "$2")" compare "$1" "$2"
fi
echo "alike: $same  different: $differ"
[ "$differ" -eq 0 ]
