#!/usr/bin/env bash
# Builds, once, the static Qt for 32-bit Windows that the module's Windows build links against, and
# packs it as windows/qt/$QT_PACKAGE.tar.xz with its checksum. Every later build unpacks that tarball;
# run this again only when it is missing or the versions below change (see windows/qt/README.md).
#
# Sources come from Debian's source packages (exact versions), through a private apt configuration
# in the work folder: the machine's apt sources are not touched.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# shellcheck source=scripts/windows/versions.sh
source "$root/scripts/windows/versions.sh"

work="${AGREGAR_QT_WORK:-$root/build-qt-win32}"
prefix="$work/$QT_PACKAGE"
jobs="${AGREGAR_QT_JOBS:-$(nproc)}"
started=$(date +%s)
log() { echo "build-qt: $*" >&2; }

bash "$root/scripts/bootstrap.sh" --windows --qt-sources
mkdir -p "$work"
cd "$work"

# 1. The sources, from a deb-src list of our own.
apt_dir="$work/apt"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
cat >"$apt_dir/sources.list.d/debian-src.sources" <<EOF
Types: deb-src
URIs: $DEBIAN_MIRROR
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
apt_opts=(-o "Dir::Etc::sourcelist=/dev/null" -o "Dir::Etc::sourceparts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "APT::Sandbox::User=root")
if [ ! -d qtbase ] || [ ! -d sqlite ]; then
  log "fetching qt6-base $QT_DEBIAN_VERSION and sqlite3 $SQLITE_DEBIAN_VERSION sources"
  apt-get "${apt_opts[@]}" update -qq
  apt-get "${apt_opts[@]}" source --download-only -qq \
    "qt6-base=$QT_DEBIAN_VERSION" "sqlite3=$SQLITE_DEBIAN_VERSION"
  rm -rf qtbase sqlite
  dpkg-source -x "qt6-base_${QT_DEBIAN_VERSION}.dsc" qtbase >/dev/null
  dpkg-source -x "sqlite3_${SQLITE_DEBIAN_VERSION}.dsc" sqlite >/dev/null
fi

# 2. SQLite as one static library from its amalgamation (no MinGW package exists); Qt's driver and
#    the module's own routines share it.
if [ ! -f "$prefix/lib/libsqlite3.a" ]; then
  log "building the SQLite amalgamation"
  rm -rf sqlite-build && mkdir sqlite-build
  (cd sqlite-build && ../sqlite/configure --disable-tcl >/dev/null && make -s sqlite3.c >/dev/null)
  mkdir -p "$prefix/lib" "$prefix/include"
  i686-w64-mingw32-gcc-posix -c -O2 $SQLITE_DEFINES sqlite-build/sqlite3.c -o sqlite-build/sqlite3.o
  i686-w64-mingw32-ar rcs "$prefix/lib/libsqlite3.a" sqlite-build/sqlite3.o
  cp sqlite-build/sqlite3.h sqlite-build/sqlite3ext.h "$prefix/include/"
fi

# 3. The tablet headers that Debian's tarball leaves out: Wine's LGPL ones, behind shims. Wine's
#    wintab.h uses two macros of Wine's own build and lacks the API name of the original header,
#    which Qt writes; Qt's platform plugin defines PACKETDATA only, Wine's pktdef.h also wants
#    PACKETMODE.
wintab="qtbase/src/3rdparty/wintab"
mkdir -p "$wintab"
cp /usr/include/wine/wine/windows/wintab.h "$wintab/wintab_wine.h"
cp /usr/include/wine/wine/windows/pktdef.h "$wintab/pktdef_wine.h"
cat >"$wintab/wintab.h" <<'EOF'
/* Shim over Wine's wintab.h (LGPL): the Wine build macros it uses, and the API calling-convention
   name of the original Wintab header that Qt's tablet support writes. */
#ifndef WINELIB_NAME_AW
# ifdef UNICODE
#  define WINELIB_NAME_AW(name) name##W
# else
#  define WINELIB_NAME_AW(name) name##A
# endif
#endif
#ifndef DECL_WINELIB_TYPE_AW
# define DECL_WINELIB_TYPE_AW(type) typedef WINELIB_NAME_AW(type) type;
#endif
#ifndef API
# define API WINAPI
#endif
#include "wintab_wine.h"
EOF
cat >"$wintab/pktdef.h" <<'EOF'
/* Shim over Wine's pktdef.h (LGPL): Qt's tablet support defines PACKETDATA only. */
#ifndef PACKETMODE
#define PACKETMODE 0
#endif
#include "pktdef_wine.h"
EOF

# 3b. Qt 6.4 builds its DirectWrite font engine and database into QtGui only with the Direct2D
#     feature, which this build leaves out, while the windows platform plugin and the Windows print
#     engine refer to them with DirectWrite alone (MinGW has it), and then fail to link. Both get
#     QtGui's condition. The default font database (GDI based, the one used unless
#     fontengine=directwrite is asked for) and its font engine are unchanged.
sed -i -e 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
  -e 's/^#if QT_CONFIG(directwrite)$/#if QT_CONFIG(directwrite) \&\& QT_CONFIG(direct2d)/' \
  qtbase/src/plugins/platforms/windows/qwindowsintegration.cpp \
  qtbase/src/printsupport/platform/windows/qprintengine_win.cpp

# 4. Configure and build a static, size-optimised Qt with Debian's host tools.
host_cmake_dir="$(dirname "$(dirname "$(readlink -f /usr/lib/*/cmake/Qt6/Qt6Config.cmake)")")"
if [ ! -f qt-build/build.ninja ]; then
  log "configuring Qt into $prefix"
  rm -rf qt-build && mkdir qt-build
  (cd qt-build && cmake -G Ninja ../qtbase \
    -DCMAKE_TOOLCHAIN_FILE="$root/windows/toolchain-i686-w64-mingw32.cmake" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir" \
    $QT_CONFIGURE_OPTIONS >"$work/configure.log" 2>&1) ||
    { tail -40 "$work/configure.log" >&2; exit 1; }
fi
log "building Qt with $jobs jobs (about 65 processor-minutes)"
cmake --build qt-build --parallel "$jobs" >"$work/build.log" 2>&1 || { tail -60 "$work/build.log" >&2; exit 1; }
cmake --install qt-build >"$work/install.log" 2>&1 || { tail -20 "$work/install.log" >&2; exit 1; }

# 4b. A static Qt exports nothing, yet QtCore marks qt_startup_hook for export (its only export
#     directive): linked into the module it would be a seventh name in the DLL's export table.
core_lib="$prefix/lib/libQt6Core.a"
rm -rf "$work/drectve" && mkdir "$work/drectve"
(cd "$work/drectve" && i686-w64-mingw32-ar x "$core_lib" qcoreapplication.cpp.obj &&
  i686-w64-mingw32-objcopy --remove-section=.drectve qcoreapplication.cpp.obj &&
  i686-w64-mingw32-ar r "$core_lib" qcoreapplication.cpp.obj)

# 5. Pack it where the project's builds look for it.
mkdir -p "$root/windows/qt"
tarball="$root/windows/qt/$QT_PACKAGE.tar.xz"
log "packing $tarball"
tar -C "$work" --sort=name --owner=0 --group=0 --numeric-owner --mtime=@0 -cf - "$QT_PACKAGE" |
  xz -T "$jobs" -9 >"$tarball"
(cd "$root/windows/qt" && sha256sum "$QT_PACKAGE.tar.xz" >"$QT_PACKAGE.tar.xz.sha256")
log "done in $(($(date +%s) - started)) s: $(du -h "$tarball" | cut -f1)"
