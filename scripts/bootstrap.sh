#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-translations-l10n
  qt6-l10n-tools # lrelease: translations/qt_extra_pt_BR.ts
  libqt6sql6-sqlite libsqlite3-dev sqlite3
  libqt6sql6-odbc unixodbc libsqliteodbc
  libgl-dev fonts-dejavu-core fonts-liberation2
  dpkg-dev # dpkg-shlibdeps: the Debian package's dependencies
)

# Options add what other scripts need:
#   --fuzz        scripts/fuzz.sh: clang, libFuzzer and the sanitizer runtimes
#   --windows     scripts/windows/: MinGW-w64 (posix threads) and the Qt host tools of the same version
#   --qt-sources  scripts/windows/build-qt.sh: unpacking Debian's sources, Wine's tablet headers, Tcl
#   --lint        scripts/check-format.sh and the .clang-tidy checks
#   --pascal      scripts/windows/build-fpc.sh: Free Pascal and its sources
for option in "$@"; do
  case "$option" in
  --fuzz) packages+=(clang libclang-rt-14-dev) ;;
  --windows) packages+=(g++-mingw-w64-i686-posix mingw-w64-i686-dev binutils-mingw-w64-i686 xz-utils zip) ;;
  --qt-sources) packages+=(libwine-dev tcl debian-archive-keyring) ;;
  --lint) packages+=(clang-format clang-tidy) ;;
  --pascal) packages+=(fp-compiler fp-utils fpc-source-3.2.2 make) ;;
  *) echo "bootstrap: unknown option $option" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "bootstrap: installing ${missing[*]}" >&2
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  # Another install on this machine may hold dpkg's lock for a while: wait for it.
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
