#!/usr/bin/env bash
# Cross-builds Corvane for Windows x64 into build/windows: the libraries from
# scripts/windows/deps.sh (cached after the first run), then the core, corvane-cli and the unit
# tests that build there. The window waits for the Windows Qt (CORVANE_WINDOW=OFF).
# Usage: build.sh [JOBS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
jobs=${1:-$(nproc)}
deps=$(JOBS=$jobs "$root/scripts/windows/deps.sh" | tail -1)
cmake -S "$root" -B "$root/build/windows" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCORVANE_WINDOWS_DEPS="$deps" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/windows/wine.sh" \
  -DCMAKE_BUILD_TYPE=Release -DCORVANE_WINDOW=OFF
cmake --build "$root/build/windows" -j "$jobs"
