#!/usr/bin/env bash
# Checks the include graph of src/: a folder includes only headers of folders below it, and
# nothing outside src/app and src/ui includes a Qt header.
set -euo pipefail
cd "$(dirname "$0")/../src"

# Each folder and the folders it may include from (besides itself). The copy job works on the
# item list store, so copyjob/ may use collect/ (never the other way round). startup/ holds the
# start-up rules both front ends share and the session that wires their jobs, so it may use
# copyjob/ and collect/. The window's demo mode runs the local marketplace
# simulator (sandbox/, outside src/) in-process. ui/ is the drawing layer and the in-memory
# loader: it needs nothing of Corvane's own, and a folder that may use nothing cannot start to.
declare -A allowed=(
  [base]=""
  [text]="base"
  [net]="text base"
  [api]="net text base"
  [settings]="net text base"
  [package]="net text base"
  [copyjob]="collect package api settings net text base"
  [collect]="package api settings net text base"
  [startup]="copyjob collect package api settings net text base"
  [cli]="startup copyjob collect package api settings net text base"
  [app]="ui startup copyjob collect package api settings net text base sandbox"
  [ui]=""
)

status=0
for dir in */; do
  dir=${dir%/}
  [ -n "${allowed[$dir]+set}" ] || { echo "layers: unknown folder src/$dir" >&2; status=1; continue; }
  while IFS= read -r line; do
    file=${line%%:*}
    inc=$(sed -E 's/.*#include *"([a-z_]+)\/.*/\1/' <<<"${line#*:}")
    if [ "$inc" != "$dir" ] && ! grep -qw "$inc" <<<"${allowed[$dir]}"; then
      echo "layers: src/$file includes from $inc/, which $dir/ may not use" >&2
      status=1
    fi
  done < <(grep -rHE '^#include *"[a-z_]+/' "$dir" || true)
  case $dir in app|ui) ;; *)
    if qt=$(grep -rlE '^#include *<Q[A-Za-z]' "$dir"); then
      echo "layers: Qt header included outside src/app and src/ui: $qt" >&2
      status=1
    fi ;;
  esac
done
exit $status
