#!/usr/bin/env bash
# Builds the libraries Corvane's Windows build links, from Debian's own source packages, with the
# mingw-w64 cross compilers, into a cache folder keyed by their versions and this script's hash:
#   ~/.cache/corvane-windows/<key>/   (CORVANE_WINDOWS_CACHE moves the parent folder)
# A second run with nothing changed finds the folder and returns in seconds. The last line printed
# is the folder, for CMake's CORVANE_WINDOWS_DEPS.
#
# What it builds: RE2 (no abseil; Debian strips its generated Unicode tables, so they are made
# again from the unicode-data package), libcurl with Schannel (Windows' own TLS, so no OpenSSL is
# shipped for transport), libxlsxwriter over Debian's libz-mingw-w64-dev, GoogleTest from
# /usr/src/googletest, and OpenSSL 3's libcrypto, static (the MD5, SHA-256, AES-GCM and random
# bytes the core already takes from OpenSSL's EVP interface, so the crypto seam is one code path
# on both platforms).
#
# Qt is built by the next stage of the Windows work (qtbase 6.4.2 takes about 35 minutes on two
# cores); until then the Windows build configures with CORVANE_WINDOW=OFF and builds the core,
# corvane-cli and the core's unit tests.
#
# The script needs root for apt-get. It adds a bookworm deb-src entry (announced below) because
# `apt-get source` needs one.
set -euo pipefail

jobs=${JOBS:-$(nproc)}
script_hash=$(sha256sum "$0" | cut -c1-12)
cache_root=${CORVANE_WINDOWS_CACHE:-$HOME/.cache/corvane-windows}

# Toolchain and wine.
packages=(g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev wine64 unicode-data
          dpkg-dev googletest cmake ninja-build make perl)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "deps.sh: installing ${missing[*]}" >&2
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Source packages need a deb-src entry for the same archive as the binary packages.
src_list=/etc/apt/sources.list.d/corvane-windows-src.sources
if ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  echo "deps.sh: adding the bookworm deb-src entry $src_list (apt-get source needs it)" >&2
  cat > "$src_list" <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  apt-get update -qq
fi

source_version() {
  apt-cache showsrc "$1" | awk '/^Version:/ {print $2}' | sort -V | tail -1
}
gtest_version=$(dpkg-query -W -f='${Version}' googletest)
zlib_version=$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev)
gcc_version=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)
versions="re2=$(source_version re2) curl=$(source_version curl)"
versions+=" libxlsxwriter=$(source_version libxlsxwriter) openssl=$(source_version openssl)"
versions+=" googletest=$gtest_version zlib=$zlib_version gcc=$gcc_version script=$script_hash"
key=$(echo "$versions" | sha256sum | cut -c1-16)
prefix=$cache_root/$key
if [[ -f $prefix/.complete ]]; then
  echo "deps.sh: cached ($versions)" >&2
  echo "$prefix"
  exit 0
fi

echo "deps.sh: building into $prefix ($versions)" >&2
work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-windows-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT
rm -rf "$prefix"
mkdir -p "$prefix"
toolchain=$(cd "$(dirname "$0")/../.." && pwd)/cmake/mingw-w64-x86_64.cmake
cmake_cross=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCORVANE_WINDOWS_DEPS="$prefix"
             -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF)

fetch() {  # fetch NAME: unpacks Debian's source of NAME under $work and prints its folder
  (cd "$work" && apt-get source -qq "$1" >/dev/null 2>&1)
  find "$work" -maxdepth 1 -mindepth 1 -type d -name "$1-*" | head -1
}
cmake_build() {  # cmake_build SOURCE_DIR NAME [cmake options...]
  local src=$1 name=$2
  shift 2
  cmake -S "$src" -B "$work/build-$name" "${cmake_cross[@]}" "$@" >"$work/$name.log"
  cmake --build "$work/build-$name" -j "$jobs" >>"$work/$name.log"
  cmake --install "$work/build-$name" >>"$work/$name.log"
}

# RE2: the generated tables first, then its own CMake build.
re2=$(fetch re2)
make -C "$re2" REBUILD_TABLES=1 re2/perl_groups.cc re2/unicode_groups.cc re2/unicode_casefold.cc \
  >"$work/re2-tables.log"
cmake_build "$re2" re2 -DRE2_BUILD_TESTING=OFF

# libcurl over Schannel and zlib; nothing else.
curl=$(fetch curl)
cmake_build "$curl" curl -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_ZLIB=ON \
  -DCURL_DISABLE_LDAP=ON -DCURL_USE_LIBSSH2=OFF -DUSE_LIBIDN2=OFF -DCURL_BROTLI=OFF \
  -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF \
  -DCURL_STATICLIB=ON -DENABLE_MANUAL=OFF

# libxlsxwriter with its bundled minizip.
xlsx=$(fetch libxlsxwriter)
cmake_build "$xlsx" libxlsxwriter -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF

# GoogleTest and GoogleMock from Debian's googletest package.
cp -r /usr/src/googletest "$work/googletest"
cmake_build "$work/googletest" googletest -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=OFF

# OpenSSL 3: libcrypto only, static.
openssl=$(fetch openssl)
(cd "$openssl" && CC=gcc-posix ./Configure mingw64 --cross-compile-prefix=x86_64-w64-mingw32- no-shared \
  no-tests --prefix="$prefix" --libdir=lib >"$work/openssl.log" &&
  make -j "$jobs" build_libs >>"$work/openssl.log" &&
  make install_dev >>"$work/openssl.log")
rm -f "$prefix"/lib/libssl.a

echo "$versions" > "$prefix/VERSIONS"
touch "$prefix/.complete"
echo "deps.sh: done" >&2
echo "$prefix"
