#!/usr/bin/env bash
# Builds the Free Pascal cross-compiler for 32-bit Windows (ppcross386 with its win32 run-time
# units) from Debian's Free Pascal packages, for the Pascal program that plays the ERP in the Windows
# checks. Debian ships the x86-64 compiler and the sources, not the cross-compiler; its internal
# linker needs no binutils. Built once into the tools folder of the Windows build; a second run
# finds it there and does nothing. Then compiles the program given, if any, in Delphi mode.
#
#   bash scripts/windows/build-fpc.sh [PROGRAM.dpr OUTPUT_FOLDER]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
fpc_version=3.2.2
build="${AGREGAR_WINDOWS_BUILD_DIR:-$root/build-windows}"
dest="$build/tools/fpc-$fpc_version-i386-win32"
compiler="$dest/bin/ppcross386"
log() { echo "build-fpc: $*" >&2; }

compile() { # PROGRAM OUTPUT_FOLDER
  local units="$build/tools/fpc-units/$(basename "$1" .dpr)"
  mkdir -p "$units" "$2"
  "$compiler" -Twin32 -Mdelphi -O2 -vew -Fu"$dest/units/i386-win32/rtl" -FU"$units" -FE"$2" "$1" >"$units/compile.log" 2>&1 ||
    { cat "$units/compile.log" >&2; exit 1; }
  log "compiled $2/$(basename "$1" .dpr).exe"
}

if [ -x "$compiler" ] && [ -f "$dest/units/i386-win32/rtl/system.ppu" ]; then
  [ $# -lt 2 ] || compile "$1" "$2"
  exit 0
fi

bash "$root/scripts/bootstrap.sh" --pascal
source_dir="/usr/share/fpcsrc/$fpc_version"
work="$build/tools/fpc-build"
rm -rf "$work" "$dest"
mkdir -p "$work"
started=$(date +%s)
log "building ppcross386 and the win32 run-time units from $source_dir"
cp -r "$source_dir/compiler" "$source_dir/rtl" "$work/"
# The packaged sources lack what the source tarball's top level would bring: the Makefiles (made
# from their Makefile.fpc), the compiler's messages and the list of the i386 include files.
cp -r "/usr/lib/x86_64-linux-gnu/fpc/$fpc_version/msg" "$work/compiler/msg"
echo "CPUNAMES=i386 math set setjump setjumph" >"$work/rtl/i386/makefile.cpu"
(cd "$work/compiler" && fpcmake -Tall >/dev/null)
(cd "$work/rtl" && fpcmake -Tall -r >/dev/null)
make -C "$work/compiler" compiler PPC_TARGET=i386 CPU_UNITDIR=i386 EXENAME=ppcross386 \
  FPC=/usr/bin/ppcx64 CROSSCYCLEBOOTSTRAP=1 >"$work/compiler.log" 2>&1 ||
  { tail -30 "$work/compiler.log" >&2; exit 1; }
make -C "$work/rtl" all CPU_TARGET=i386 OS_TARGET=win32 FPC="$work/compiler/ppcross386" \
  >"$work/rtl.log" 2>&1 || { tail -30 "$work/rtl.log" >&2; exit 1; }

mkdir -p "$dest/bin" "$dest/units/i386-win32/rtl"
cp "$work/compiler/ppcross386" "$compiler"
cp "$work/rtl/units/i386-win32/"*.{ppu,o,a} "$dest/units/i386-win32/rtl/"
rm -rf "$work"
log "done in $(($(date +%s) - started)) s: $compiler"
[ $# -lt 2 ] || compile "$1" "$2"
