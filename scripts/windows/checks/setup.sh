#!/usr/bin/env bash
# Fixture "wine" of the Windows checks: Wine ready to run the build's programs
# (scripts/windows/setup-wine.sh) and a persistent wineserver for every test that follows, ended by
# cleanup.sh.
# shellcheck source=scripts/windows/checks/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# A wineserver left by a run that was stopped would serve this one with an unknown state.
wineserver -k 2>/dev/null || true
fresh wineserver.log x-session
bash "$root/scripts/windows/setup-wine.sh"
start_wineserver
# The first start after the set-up may time out under the emulator; it is tried once more.
if ! start_wine; then
  log "Wine did not start; trying once more"
  start_wine || { tail -20 "$checks/wineserver.log" >&2; log "Wine does not start"; exit 1; }
fi
log "wineserver running for $WINEPREFIX"
