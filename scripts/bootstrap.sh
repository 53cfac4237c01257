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
#   --wine        scripts/windows/setup-wine.sh: Wine's 32-bit half and what the Windows checks run
#                 beside it (i386 packages: the i386 architecture is added when missing)
for option in "$@"; do
  case "$option" in
  --fuzz) packages+=(clang libclang-rt-14-dev) ;;
  --windows) packages+=(g++-mingw-w64-i686-posix mingw-w64-i686-dev binutils-mingw-w64-i686 xz-utils zip) ;;
  --qt-sources) packages+=(libwine-dev tcl debian-archive-keyring) ;;
  --lint) packages+=(clang-format clang-tidy) ;;
  --pascal) packages+=(fp-compiler fp-utils fpc-source-3.2.2 make) ;;
  # Wine (about 250 i386 packages; some amd64 ones move to the bookworm-updates versions they must
  # match). The i386 half of the DLL's ODBC route: Wine's odbc32 hands every call to the i386
  # unixODBC, which loads the i386 SQLite ODBC driver (reading a DSN through libodbcinst), which
  # loads the ERP routines extension built by Debian's i686 cross compiler. For the windows on Qt's
  # real platform: a light window manager, Wine's own Tahoma and Arial stand-ins (the prefix has no
  # fonts otherwise, and Qt falls back to a serif one), a screen grabber and a key typist.
  --wine)
    packages+=(wine wine32:i386 fonts-dejavu-core xvfb xauth
      libodbc2:i386 libodbcinst2:i386 libsqliteodbc:i386 libstdc++6:i386 g++-i686-linux-gnu libsqlite3-dev
      openbox fonts-wine imagemagick xdotool)
    ;;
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
  if [[ " ${missing[*]}" == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo_cmd[@]}" dpkg --add-architecture i386
  fi
  # Another install on this machine may hold dpkg's lock for a while: wait for it.
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
