#!/usr/bin/env bash
# Runs a cross-built Windows program under Debian's wine, headless and quiet, in a wine prefix of
# the build's own (CORVANE_WINEPREFIX, default build/windows/wineprefix), so the user's own wine
# setup is never touched. CMake's CMAKE_CROSSCOMPILING_EMULATOR for the Windows build.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
export WINEPREFIX=${CORVANE_WINEPREFIX:-$root/build/windows/wineprefix}
export WINEDEBUG=-all
# No window of wine's own may appear (there may be no display at all).
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$WINEPREFIX"
exec /usr/lib/wine/wine64 "$@"
