#!/usr/bin/env bash
# Configures, builds and runs the whole test suite with the "sanitize" preset (Debug, AddressSanitizer,
# LeakSanitizer and UBSan, in build-sanitize/). Any finding fails its test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash "$root/scripts/bootstrap.sh"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake --preset sanitize "${launcher[@]}"
cmake --build --preset sanitize -j"$(nproc)"
ctest --preset sanitize -j"$(nproc)"
