# What the Windows build is made of; sourced by the scripts of scripts/windows/.
# Changing the Qt or SQLite lines (or the options below) means a new Qt tarball: run
# scripts/windows/build-qt.sh.
DEBIAN_MIRROR="http://deb.debian.org/debian"
QT_VERSION="6.4.2"
QT_DEBIAN_VERSION="6.4.2+dfsg-10"
SQLITE_DEBIAN_VERSION="3.40.1-2+deb12u2"
# The user-mode emulator that runs Wine (bookworm-backports; bookworm's own hangs Wine at start-up).
QEMU_DEBIAN_VERSION="1:10.0.2+ds-2+deb13u1~bpo12+1"
# Bump the revision when the options below change.
QT_PACKAGE="qt-${QT_VERSION}-i686-w64-mingw32-static-r1"

# SQLite as Qt's bundled copy builds it (so the driver behaves as on Linux), thread-safe.
SQLITE_DEFINES="-DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS3
 -DSQLITE_ENABLE_FTS3_PARENTHESIS -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_RTREE -DSQLITE_OMIT_COMPLETE"

# Static, size-optimised; Core, Gui, Widgets, Sql (SQLite, ODBC), PrintSupport, Test; nothing that
# the module does not use (no network, OpenGL, D-Bus); third-party code bundled, never the host's.
QT_CONFIGURE_OPTIONS="-DQT_QMAKE_TARGET_MKSPEC=win32-g++ -DBUILD_SHARED_LIBS=OFF
 -DFEATURE_static_runtime=ON -DFEATURE_optimize_size=ON -DFEATURE_pkg_config=OFF
 -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
 -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF
 -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_direct2d=OFF -DFEATURE_icu=OFF -DFEATURE_zstd=OFF
 -DFEATURE_sql=ON -DFEATURE_sql_sqlite=ON -DINPUT_sqlite=system -DFEATURE_system_sqlite=ON
 -DFEATURE_sql_odbc=ON -DFEATURE_sql_psql=OFF -DFEATURE_sql_mysql=OFF -DFEATURE_sql_ibase=OFF
 -DFEATURE_sql_oci=OFF -DFEATURE_sql_db2=OFF
 -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
 -DFEATURE_freetype=ON -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
 -DFEATURE_system_doubleconversion=OFF"
