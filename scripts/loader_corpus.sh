#!/usr/bin/env bash
# Regenerates the loader fuzzer's seed corpus in fuzz/corpus/loader: the hand-cut images the
# tests use and the mingw-built test DLLs. Run after changing them; commit the files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake --preset dev > /dev/null
targets=(write_loader_corpus)
cmake --build --preset dev --target help | grep -q loader_test_dlls && targets+=(loader_test_dlls)
cmake --build --preset dev -j 2 --target "${targets[@]}"
out=fuzz/corpus/loader
mkdir -p "$out"
build/dev/tests/ui/loader/write_loader_corpus "$out"
if [ -d build/dev/tests/ui/loader/dlls ]; then
  for dll in build/dev/tests/ui/loader/dlls/*.dll; do
    cp "$dll" "$out/mingw_$(basename "$dll")"
    echo "$out/mingw_$(basename "$dll")"
  done
else
  echo "loader_corpus: no mingw-built DLLs (install gcc-mingw-w64-x86-64); hand-cut images only" >&2
fi
