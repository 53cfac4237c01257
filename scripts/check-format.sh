#!/usr/bin/env bash
# Checks that every C++ file of the tree is laid out as .clang-format says (layout only: nothing
# is rewritten). With --fix, rewrites the files that differ. With --staged, checks what is staged
# for the next commit instead (the pre-commit hook, scripts/hooks/pre-commit), installing nothing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

if [ "${1:-}" = "--staged" ]; then
  if ! command -v clang-format > /dev/null; then
    echo "check-format: clang-format is missing; run: bash scripts/bootstrap.sh --lint" >&2
    exit 1
  fi
  mapfile -t staged < <(git diff --cached --name-only --diff-filter=ACMR -- '*.cpp' '*.h')
  failed=0
  for file in "${staged[@]}"; do
    # The staged text, which may differ from the file in the working tree.
    if ! git show ":$file" | clang-format --dry-run --Werror --assume-filename="$file" 2> /dev/null; then
      echo "check-format: $file differs from .clang-format" >&2
      failed=1
    fi
  done
  if [ "$failed" = 1 ]; then
    echo "check-format: run scripts/check-format.sh --fix and stage the files again" >&2
  fi
  exit "$failed"
fi

bash scripts/bootstrap.sh --lint
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "check-format: the files above differ from .clang-format; run scripts/check-format.sh --fix" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files laid out as .clang-format says"
