#!/usr/bin/env bash
# Installs what is missing, builds the packaged programs in Release in build-package/ (or
# $AGREGAR_PACKAGE_BUILD_DIR) and makes the Debian package build-package/agregar_VERSION_ARCH.deb.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${AGREGAR_PACKAGE_BUILD_DIR:-$root/build-package}"

# What the install rules take; the tests are not built.
AGREGAR_BUILD_DIR="$build" AGREGAR_BUILD_TYPE="${AGREGAR_BUILD_TYPE:-Release}" \
  bash "$root/scripts/build.sh" agregar agregar-host agregar_module agregar_routines
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$build" >/dev/null
ls "$build"/agregar_*.deb
