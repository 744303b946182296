#!/usr/bin/env bash
# Runs a test binary as an unprivileged user when the suite runs as root (as CI does), so that
# the tests of read-only folders and unreadable files really run instead of skipping.
# Usage: as_unprivileged.sh BINARY [gtest arguments...]
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  exec "$@"
fi
# Where the user cannot be switched (no setpriv, a container without the right), the tests
# cannot run unprivileged here; say so and leave them to their own skip.
if ! command -v setpriv >/dev/null ||
   ! setpriv --reuid=65534 --regid=65534 --clear-groups -- true 2>/dev/null; then
  echo "as_unprivileged: cannot switch to an unprivileged user; not run" >&2
  exit 0
fi
# The binary is copied into a scratch folder of that user's own, since the build folder may lie
# where it cannot reach (a home folder of mode 700); its temporary files go there too.
scratch=$(mktemp -d)
chmod 0777 "$scratch"
trap 'rm -rf "$scratch"' EXIT
binary="$scratch/$(basename "$1")"
cp "$1" "$binary"
chmod 0755 "$binary"
shift
cd "$scratch"
TMPDIR=$scratch setpriv --reuid=65534 --regid=65534 --clear-groups -- "$binary" "$@"
