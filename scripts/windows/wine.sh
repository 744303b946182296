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
# The prefix's wine server is started here, one caller at a time, and kept for a minute after its
# last program: when two programs (ctest -j) find no server, both start one, and the one whose
# server lost the race fails with "chdir to .../server-...: No such file or directory" before the
# winner has made its folder. The server gets no descriptor of ours (the lock's included), so
# neither the lock nor a caller's output pipe is held by it.
exec 9>"$WINEPREFIX/.corvane-server.lock"
flock 9
/usr/lib/wine/wineserver -p60 </dev/null >/dev/null 2>&1 9>&- || true
exec 9>&-
exec /usr/lib/wine/wine64 "$@"
