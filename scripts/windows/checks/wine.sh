#!/usr/bin/env bash
# Runs a Windows program of the build under Wine with the checks' environment
# (scripts/windows/wine-env.sh): CTest's emulator for the Windows test programs, which may then run
# from a plain ctest as well as from scripts/windows/test.sh.
#   bash scripts/windows/checks/wine.sh PROGRAM.exe ARGUMENTS...
set -euo pipefail
# An empty argument: wine-env.sh would take the program for its PREFIX argument.
# shellcheck source=scripts/windows/wine-env.sh
source "$(dirname "${BASH_SOURCE[0]}")/../wine-env.sh" ""
exec wine "$@"
