#!/usr/bin/env bash
# Cross-builds Corvane for Windows x64 into build/windows: the libraries from
# scripts/windows/deps.sh (cached after the first run), then the core, corvane-cli, the window
# corvane.exe (with Qt's DLLs, plugins and Chinese translation beside it) and the tests.
# Usage: build.sh [--with-qt] [JOBS]
#   The window needs the Windows Qt. By default it is taken when the dependency cache already
#   has it (deps.sh --qt-if-cached) and left out otherwise, with a line saying so; --with-qt
#   builds Qt first when the cache lacks it (about 35 minutes on two cores).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
qt=--qt-if-cached
if [[ ${1:-} == --with-qt ]]; then
  qt=--with-qt
  shift
fi
jobs=${1:-$(nproc)}
# ImageMagick draws the programs' icon (cmake/CorvaneWindowsResources.cmake).
"$root/scripts/setup.sh" imagemagick
deps=$(JOBS=$jobs "$root/scripts/windows/deps.sh" "$qt" | tail -1)
window=OFF
[[ ";$deps;" == *"/qt-"* ]] && window=ON
cmake -S "$root" -B "$root/build/windows" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCORVANE_WINDOWS_DEPS="$deps" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/windows/wine.sh" \
  -DCMAKE_BUILD_TYPE=Release -DCORVANE_WINDOW="$window"
cmake --build "$root/build/windows" -j "$jobs"
