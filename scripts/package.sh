#!/usr/bin/env bash
# Builds the Debian package: an optimised build of corvane, corvane-cli and corvane-sandbox with
# Debian's hardening flags (build/package), then CPack's DEB generator, then lintian over the
# result. Prints the package's path and size. Usage: package.sh [JOBS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${1:-$(nproc)}

# Debian's own compiler and linker flags (stack protector, fortified functions, full RELRO,
# immediate binding), without debug information: the package ships stripped programs.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP=-g
eval "$(dpkg-buildflags --export=sh)"
export CXXFLAGS="$CPPFLAGS $CXXFLAGS"
# A configured build tree keeps its first flags; start over when they have changed.
stamp=build/package/.buildflags
if [ -f "$stamp" ] && [ "$(cat "$stamp")" != "$CXXFLAGS $LDFLAGS" ]; then
  rm -rf build/package
fi
cmake --preset package
echo "$CXXFLAGS $LDFLAGS" > "$stamp"
cmake --build --preset package -j "$jobs"
rm -f build/package/corvane_*.deb
(cd build/package && cpack -G DEB)
deb=$(ls build/package/corvane_*.deb)
lintian --fail-on error,warning --info "$deb"
echo "package: $deb ($(du -k "$deb" | cut -f1) KiB)"
