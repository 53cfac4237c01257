#!/usr/bin/env bash
# Cross-builds the Windows programs from this tree: the module DLL the ERP loads (AgregarRS.dll),
# agregar.exe, agregar-host.exe and the test programs that run on Windows, all statically linked,
# in build-windows/project (or $AGREGAR_WINDOWS_BUILD_DIR/project). Then checks the DLL's export table.
#
# Needs the static Qt tarball of windows/qt/ (made once by scripts/windows/build-qt.sh); never
# builds Qt itself.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# shellcheck source=scripts/windows/versions.sh
source "$root/scripts/windows/versions.sh"
build="${AGREGAR_WINDOWS_BUILD_DIR:-$root/build-windows}"
log() { echo "windows-build: $*" >&2; }

bash "$root/scripts/bootstrap.sh" --windows

tarball="$root/windows/qt/$QT_PACKAGE.tar.xz"
if [ ! -f "$tarball" ]; then
  log "the static Qt for Windows is missing: $tarball"
  log "build it once with: bash scripts/windows/build-qt.sh   (about 65 processor-minutes), then commit"
  log "windows/qt/$QT_PACKAGE.tar.xz and its .sha256"
  exit 1
fi
(cd "$root/windows/qt" && sha256sum --quiet -c "$QT_PACKAGE.tar.xz.sha256") ||
  { log "checksum mismatch for $tarball"; exit 1; }

# Unpacked once per tarball: a stamp holds the checksum it came from.
qt="$build/$QT_PACKAGE"
stamp="$qt/.unpacked-from"
if [ ! -f "$stamp" ] || ! cmp -s "$stamp" "$tarball.sha256"; then
  log "unpacking $QT_PACKAGE"
  rm -rf "$qt" && mkdir -p "$build"
  # Unpacked files get the time of unpacking, so whatever was linked against an older Qt is relinked.
  tar -C "$build" -xJf "$tarball" --touch
  cp "$tarball.sha256" "$stamp"
fi

export AGREGAR_QT_WIN32="$qt"
# The build machine's own Qt (another architecture's Qt may be installed beside it).
AGREGAR_QT_HOST_CMAKE_DIR="$(dirname "$(dirname "$(readlink -f "/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake/Qt6/Qt6Config.cmake")")")"
export AGREGAR_QT_HOST_CMAKE_DIR
preset_args=()
[ -z "${AGREGAR_WINDOWS_BUILD_DIR:-}" ] || preset_args=(-B "$build/project")
cmake --preset windows "${preset_args[@]}" >/dev/null
cmake --build "$build/project" --parallel "$(nproc)"

bash "$root/scripts/windows/check-exports.sh" "$build/project/bin/AgregarRS.dll"
