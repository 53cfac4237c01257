#!/usr/bin/env bash
# Cleanup of the fixture "wine": the X screen of the real-platform stage, if a stop left it held
# (its holder waits for the file x-session), and the persistent wineserver with every Wine program.
# shellcheck source=scripts/windows/checks/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

rm -f "$checks/x-session"
wineserver -k 2>/dev/null || true
log "wineserver stopped"
