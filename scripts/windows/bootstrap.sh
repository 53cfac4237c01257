#!/usr/bin/env bash
# Installs the Debian packages of the Windows build, only those that are missing.
#   --qt-sources  also what building the static Qt from Debian's sources needs

set -euo pipefail
packages=(g++-mingw-w64-i686-posix mingw-w64-i686-dev binutils-mingw-w64-i686 cmake ninja-build
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n xz-utils zip sqlite3)
for option in "$@"; do
  case "$option" in
  --qt-sources) packages+=(dpkg-dev libwine-dev tcl debian-archive-keyring) ;;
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
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
