#!/usr/bin/env bash
# Installs what is missing, then configures and builds the project in build/ (or $AGREGAR_BUILD_DIR):
# everything, or only the targets given as arguments (scripts/build.sh agregar).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${AGREGAR_BUILD_DIR:-$root/build}"

targets=()
for target in "$@"; do
  targets+=(--target "$target")
done

bash "$root/scripts/bootstrap.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${AGREGAR_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$build" -j"$(nproc)" "${targets[@]}"
