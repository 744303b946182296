#!/usr/bin/env bash
# Installs the Debian 12 packages Corvane needs to build, test, fuzz and benchmark.
# Idempotent: installs only what is missing and refreshes the package lists only when an
# install needs it. Usage: setup.sh [--demo | PACKAGE...]   (--demo: only what `make demo` builds
# and runs; packages given: those instead of the list)
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config
  # core libraries
  libre2-dev libssl-dev libcurl4-openssl-dev
  # the list's spreadsheet export and corvane-cli's argument parser
  libxlsxwriter-dev libcli11-dev
  # the local marketplace simulator
  libcpp-httplib-dev
  # tests, lint, fuzzing (clang's libFuzzer and sanitizer runtimes) and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev clang libclang-rt-14-dev clang-tidy
  # the window's widgets and drawing, Qt's own Chinese texts, the CJK font of the captions
  qt6-base-dev qt6-translations-l10n fonts-wqy-microhei
  # the window's screenshots on a virtual X server
  xvfb xauth imagemagick
  # the in-memory loader's test DLLs (cross compiler and dlltool)
  gcc-mingw-w64-x86-64
  # the tests read the .xlsx export back
  unzip
  # the Debian package: manual pages, its checks, the metadata and completion tests
  help2man lintian appstream bash-completion
)
# Other scripts install what only they need the same way (the Windows installer's NSIS).
if [ "${1:-}" = "--demo" ]; then
  # corvane-cli and corvane-sandbox, optimised, without the window and the tests.
  packages=(build-essential cmake ninja-build pkg-config libre2-dev libssl-dev
            libcurl4-openssl-dev libxlsxwriter-dev libcli11-dev libcpp-httplib-dev)
elif [ $# -gt 0 ]; then
  packages=("$@")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
apt_install() { $sudo apt-get install -y --no-install-recommends "${missing[@]}"; }
# Refresh the lists only when there are none yet or when the install cannot find a package.
if ! ls /var/lib/apt/lists/*_Packages* >/dev/null 2>&1 || ! apt_install; then
  $sudo apt-get update
  apt_install
fi
