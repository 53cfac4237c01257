#!/usr/bin/env bash
# Makes this machine run the 32-bit Windows programs of the build: Wine (i386) under the qemu-i386
# user-mode emulator (the virtual machine cannot execute 32-bit x86 code itself), a Wine prefix in
# the build folder, and the Free Pascal cross-compiler of the checks' Pascal host
# (scripts/windows/build-fpc.sh). Idempotent: each step is skipped when already done.
#
#   bash scripts/windows/setup-wine.sh [PREFIX]      (default build-windows/wineprefix)
#
# Prints the environment the Windows checks use (scripts/windows/wine-env.sh reads the same).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# shellcheck source=scripts/windows/versions.sh
source "$root/scripts/windows/versions.sh"
# shellcheck source=scripts/windows/wine-env.sh
source "$root/scripts/windows/wine-env.sh" "${1:-}"
log() { echo "setup-wine: $*" >&2; }
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

# 1. Wine's 32-bit half, the i386 half of the DLL's ODBC route (for the routines extension of
#    scripts/windows/build-routines-i386.sh) and the real screen's tools of the checks; installing
#    wine32 the first time takes several minutes.
bash "$root/scripts/bootstrap.sh" --wine

# 2. The emulator: the static qemu-i386 of the backports' qemu-user (bookworm's own hangs Wine at
#    start-up), fetched through a private apt configuration and unpacked, not installed.
if [ ! -x "$AGREGAR_QEMU_I386" ]; then
  log "fetching qemu-user $QEMU_DEBIAN_VERSION from bookworm-backports"
  apt_dir="$AGREGAR_WINE_TOOLS/apt"
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$AGREGAR_WINE_TOOLS/deb"
  cat >"$apt_dir/sources.list.d/backports.sources" <<EOF
Types: deb
URIs: $DEBIAN_MIRROR
Suites: bookworm-backports
Components: main
Architectures: amd64
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  apt_opts=(-o "Dir::Etc::sourcelist=/dev/null" -o "Dir::Etc::sourceparts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "APT::Sandbox::User=root"
    -o "Dir::State::status=/dev/null")
  apt-get "${apt_opts[@]}" update -qq
  (cd "$AGREGAR_WINE_TOOLS/deb" && apt-get "${apt_opts[@]}" download -qq "qemu-user=$QEMU_DEBIAN_VERSION")
  rm -rf "$AGREGAR_WINE_TOOLS/qemu" && dpkg-deb -x "$AGREGAR_WINE_TOOLS"/deb/qemu-user_*.deb "$AGREGAR_WINE_TOOLS/qemu"
  mkdir -p "$(dirname "$AGREGAR_QEMU_I386")"
  cp "$AGREGAR_WINE_TOOLS/qemu/usr/bin/qemu-i386" "$AGREGAR_QEMU_I386"
fi

# 3. The kernel hands i386 ELF programs to the emulator. F: the emulator is opened now, so the
#    registration holds whatever the program's file system view later.
binfmt=/proc/sys/fs/binfmt_misc
[ -e "$binfmt/register" ] || "${as_root[@]}" mount -t binfmt_misc binfmt_misc "$binfmt"
entry="$binfmt/agregar-qemu-i386"
if [ -e "$entry" ] && ! grep -qx "interpreter $AGREGAR_QEMU_I386" "$entry"; then
  echo -1 | "${as_root[@]}" tee "$entry" >/dev/null
fi
if [ ! -e "$entry" ]; then
  log "registering $AGREGAR_QEMU_I386 for i386 programs"
  magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  echo ":agregar-qemu-i386:M::$magic:$mask:$AGREGAR_QEMU_I386:F" | "${as_root[@]}" tee "$binfmt/register" >/dev/null
fi

# 4. A 32-bit Wine prefix of our own, made once (about 80 s under the emulator).
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  log "creating the Wine prefix $WINEPREFIX"
  rm -rf "$WINEPREFIX"
  mkdir -p "$(dirname "$WINEPREFIX")"
  wineboot --init >"$AGREGAR_WINE_TOOLS/wineboot.log" 2>&1 || { tail -20 "$AGREGAR_WINE_TOOLS/wineboot.log" >&2; exit 1; }
  wineserver --wait
fi

# 5. The Free Pascal cross-compiler for the Pascal host of the checks, built once.
bash "$root/scripts/windows/build-fpc.sh"
# 6. Wine's X11 driver keeps the keyboard focus where Windows would when a dialog closes over
#    another window (with the window manager's take-focus protocol it may land nowhere).
if ! grep -q '"UseTakeFocus"="N"' "$WINEPREFIX/user.reg" 2>/dev/null; then
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v UseTakeFocus /t REG_SZ /d N /f >/dev/null 2>&1
  wineserver --wait
fi
# 7. Wine's Tahoma, the font its dialogs ask for ("MS Shell Dlg"): this Wine, run by the emulator,
#    does not read fonts-wine's folder, but it does read the prefix's Fonts folder.
for font in tahoma.ttf tahomabd.ttf; do
  [ -f "$WINEPREFIX/drive_c/windows/Fonts/$font" ] || cp "/usr/share/wine/fonts/$font" "$WINEPREFIX/drive_c/windows/Fonts/"
done
log "ready: WINEPREFIX=$WINEPREFIX, emulator $AGREGAR_QEMU_I386"
