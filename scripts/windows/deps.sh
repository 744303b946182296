#!/usr/bin/env bash
# Builds the libraries Corvane's Windows build links, from Debian's own source packages, with the
# mingw-w64 cross compilers. Each library goes into a cache folder of its own, keyed by its source
# version, the compiler's version and the text of its own recipe below:
#   ~/.cache/corvane-windows/<library>-<key>/   (CORVANE_WINDOWS_CACHE moves the parent folder)
# so changing one recipe rebuilds that library alone, and a second run with nothing changed
# returns in seconds. The last line printed is the list of folders (";"-separated) for CMake's
# CORVANE_WINDOWS_DEPS.
#
# Usage: deps.sh [--with-qt | --qt-if-cached]
# What it builds: RE2 (no abseil; Debian strips its generated Unicode tables, so they are made
# again from the unicode-data package), libcurl with Schannel (Windows' own TLS, so no OpenSSL is
# shipped for transport), OpenSSL 3's libcrypto, static (the MD5, SHA-256, AES-GCM and random
# bytes the core takes from OpenSSL's EVP interface, so the crypto seam is one code path on both
# platforms), libxlsxwriter over Debian's libz-mingw-w64-dev with its MD5 from that libcrypto (its
# bundled MD5 would define the same symbols twice), GoogleTest from /usr/src/googletest, and
# cpp-httplib's header-only form for the marketplace simulator (Debian's libcpp-httplib-dev ships
# only the declarations of its compiled library; the whole header is in its source package).
# With --with-qt also qtbase 6.4.2 with only what the window uses (about 35 minutes on two cores);
# with --qt-if-cached Qt only when the cache already has it.
#
# The script needs root for apt-get. It adds a bookworm deb-src entry (announced below) because
# `apt-get source` needs one.
set -euo pipefail

# Qt: "no" leaves it out, "build" builds it when the cache lacks it, "cached" takes it only when
# the cache has it (CI: a cold build of Qt does not fit in CI's time beside everything else).
qt=no
case ${1:-} in
  --with-qt) qt=build ;;
  --qt-if-cached) qt=cached ;;
  '') ;;
  *) echo "usage: deps.sh [--with-qt | --qt-if-cached]" >&2; exit 2 ;;
esac
jobs=${JOBS:-$(nproc)}
cache_root=${CORVANE_WINDOWS_CACHE:-$HOME/.cache/corvane-windows}
root=$(cd "$(dirname "$0")/../.." && pwd)
toolchain=$root/cmake/mingw-w64-x86_64.cmake

# Toolchain and wine.
packages=(g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev wine64 unicode-data
          dpkg-dev googletest cmake ninja-build make perl)
[[ $qt != no ]] && packages+=(qt6-base-dev qt6-base-dev-tools)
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
package_version() { dpkg-query -W -f='${Version}' "$1"; }
gcc_version=$(package_version g++-mingw-w64-x86-64-posix)

work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-windows-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT
folders=()          # every library's folder, in build order: the script's answer
declare -A folder_of  # library name -> its folder
uses=()             # the folders the library being built builds on (its find root)

fetch() {  # fetch NAME: unpacks Debian's source of NAME under $work and prints its folder
  (cd "$work" && apt-get source -qq "$1" >/dev/null 2>&1)
  find "$work" -maxdepth 1 -mindepth 1 -type d -name "$1-*" | head -1
}
cmake_build() {  # cmake_build SOURCE_DIR NAME [cmake options...]: configure, build, install
  local src=$1 name=$2
  shift 2
  cmake -S "$src" -B "$work/build-$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCORVANE_WINDOWS_DEPS="$(IFS=';'; echo "${uses[*]}")" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$out" "$@" >"$work/$name.log"
  cmake --build "$work/build-$name" -j "$jobs" >>"$work/$name.log"
  cmake --install "$work/build-$name" >>"$work/$name.log"
}

# locate NAME VERSION [LIBRARY...]: sets uses (the LIBRARYs' folders) and out (NAME's folder).
locate() {
  local name=$1 version=$2 key lib
  shift 2
  uses=()
  for lib in "$@"; do uses+=("${folder_of[$lib]}"); done
  key=$(printf '%s\n' "$version" "$gcc_version" "$(declare -f "build_$name")" "${uses[@]}" |
        sha256sum | cut -c1-12)
  out=$cache_root/$name-$key
}

# dependency NAME VERSION [LIBRARY...]: builds NAME with its recipe build_NAME into its own cached
# folder, over the folders of the LIBRARYs named, unless the folder is already complete, and adds
# the folder to the list. The key covers the version, the compiler, the recipe's own text and the
# folders it builds on.
dependency() {
  local name=$1 version=$2 lock
  shift 2
  locate "$name" "$version" "$@"
  # Two builds at once (two work trees, CI beside a developer) wait for each other here instead
  # of building into the same folder.
  mkdir -p "$cache_root"
  exec {lock}>"$out.lock"
  flock "$lock"
  if [[ ! -f $out/.complete ]]; then
    echo "deps.sh: building $name $version into $out" >&2
    local started=$SECONDS
    rm -rf "$out"
    mkdir -p "$out"
    if ! "build_$name" >"$work/$name.out" 2>&1; then
      echo "deps.sh: building $name failed; its log:" >&2
      tail -40 "$work/$name.out" "$work/$name.log" 2>/dev/null >&2 || true
      exit 1
    fi
    echo "$name $version" > "$out/VERSION"
    touch "$out/.complete"
    echo "deps.sh: $name built in $((SECONDS - started)) s" >&2
  fi
  exec {lock}>&-
  folders+=("$out")
  folder_of[$name]=$out
}

build_re2() {  # the generated tables first, then its own CMake build
  local src
  src=$(fetch re2)
  make -C "$src" REBUILD_TABLES=1 re2/perl_groups.cc re2/unicode_groups.cc \
    re2/unicode_casefold.cc >"$work/re2-tables.log"
  cmake_build "$src" re2 -DRE2_BUILD_TESTING=OFF -DBUILD_SHARED_LIBS=OFF
}

build_curl() {  # libcurl over Schannel and zlib; nothing else
  cmake_build "$(fetch curl)" curl -DBUILD_SHARED_LIBS=OFF -DCURL_USE_SCHANNEL=ON \
    -DCURL_USE_OPENSSL=OFF -DCURL_ZLIB=ON -DCURL_DISABLE_LDAP=ON -DCURL_USE_LIBSSH2=OFF \
    -DUSE_LIBIDN2=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DBUILD_CURL_EXE=OFF \
    -DBUILD_TESTING=OFF -DCURL_STATICLIB=ON -DENABLE_MANUAL=OFF
}

build_openssl() {  # libcrypto only, static
  local src
  src=$(fetch openssl)
  (cd "$src" && CC=gcc-posix ./Configure mingw64 --cross-compile-prefix=x86_64-w64-mingw32- \
     no-shared no-tests --prefix="$out" --libdir=lib >"$work/openssl.log" &&
   make -j "$jobs" build_libs >>"$work/openssl.log" &&
   make install_dev >>"$work/openssl.log")
  rm -f "$out"/lib/libssl.a
}

build_libxlsxwriter() {  # its bundled minizip; MD5 from libcrypto (see above)
  cmake_build "$(fetch libxlsxwriter)" libxlsxwriter -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTS=OFF \
    -DBUILD_EXAMPLES=OFF -DUSE_OPENSSL_MD5=ON -DOPENSSL_USE_STATIC_LIBS=ON
}

build_googletest() {  # GoogleTest and GoogleMock from Debian's googletest package
  cp -r /usr/src/googletest "$work/googletest"
  cmake_build "$work/googletest" googletest -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON \
    -Dgtest_disable_pthreads=OFF
}

build_httplib() {  # the one header, as upstream ships it; compiled into the programs that use it
  local src
  src=$(fetch cpp-httplib)
  install -D -m 644 "$src/httplib.h" "$out/include/httplib.h"
}

# qtbase with Core, Gui, Widgets, Concurrent and Test, the Windows platform plugin and the PNG and
# ICO image formats; Qt's bundled third-party libraries so no further DLL is shipped. Debian's
# host tools of the same version (moc, rcc, uic) run on the build machine. Settled options:
# tablet events need wintab (not in Debian's cleaned source); OpenGL must be off in all three of
# its forms; Direct2D stays on (the platform plugin's DirectWrite font database needs it).
build_qt() {
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache
                                            -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake_build "$(fetch qt6-base)" qt "${launcher[@]}" -DBUILD_SHARED_LIBS=ON \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_pkg_config=OFF -DFEATURE_androiddeployqt=OFF -DFEATURE_dbus=OFF -DFEATURE_sql=OFF \
    -DFEATURE_network=OFF -DFEATURE_printsupport=OFF -DFEATURE_xml=OFF -DINPUT_opengl=no \
    -DFEATURE_opengl=OFF -DFEATURE_opengl_dynamic=OFF -DFEATURE_dynamicgl=OFF \
    -DFEATURE_vulkan=OFF -DFEATURE_tabletevent=OFF -DFEATURE_icu=OFF -DFEATURE_zstd=OFF \
    -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_system_png=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_doubleconversion=OFF
}

dependency re2 "$(source_version re2)"
dependency curl "$(source_version curl) zlib $(package_version libz-mingw-w64-dev)"
dependency openssl "$(source_version openssl)"
dependency libxlsxwriter "$(source_version libxlsxwriter) zlib $(package_version libz-mingw-w64-dev)" \
  openssl
dependency googletest "$(package_version googletest)"
dependency httplib "$(source_version cpp-httplib)"
qt_version="$(source_version qt6-base) host $(package_version qt6-base-dev-tools)"
if [[ $qt == cached ]]; then
  locate qt "$qt_version"
  if [[ ! -f $out/.complete ]]; then
    echo "deps.sh: the Windows Qt is not in the cache ($out); building it takes about 35" \
         "minutes, so this build leaves the window out (deps.sh --with-qt builds it)" >&2
    qt=no
  fi
fi
[[ $qt != no ]] && dependency qt "$qt_version"

echo "deps.sh: ready" >&2
(IFS=';'; echo "${folders[*]}")
