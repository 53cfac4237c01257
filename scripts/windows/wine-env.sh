# The environment of the Windows programs under Wine; sourced by the scripts of scripts/windows/.
#   source scripts/windows/wine-env.sh [PREFIX]
_agregar_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
export AGREGAR_WINDOWS_BUILD_DIR="${AGREGAR_WINDOWS_BUILD_DIR:-$_agregar_root/build-windows}"
# The emulator and its downloads; one copy may serve several build folders of one machine.
export AGREGAR_WINE_TOOLS="${AGREGAR_WINE_TOOLS:-$AGREGAR_WINDOWS_BUILD_DIR/wine-tools}"
export AGREGAR_QEMU_I386="$AGREGAR_WINE_TOOLS/bin/qemu-i386"
export WINEPREFIX="${1:-${WINEPREFIX:-$AGREGAR_WINDOWS_BUILD_DIR/wineprefix}}"
export WINEARCH=win32
# No .NET or HTML engine prompts, no debugger that waits after a crash, no debug chatter.
export WINEDLLOVERRIDES="mscoree,mshtml,winedbg.exe="
export WINEDEBUG=-all
# Qt picks AVX2 drawing code at run time, which the emulator does not execute.
export QEMU_CPU=Westmere
unset _agregar_root
