#!/usr/bin/env bash
# The main job on the simulated marketplace: starts corvane-sandbox on a free loopback port,
# writes a list of items, and runs `corvane-cli copy` over it with a home folder whose
# options.ini points at the sandbox. Leaves the package in build/demo/out/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${BIN_DIR:-$root/build/dev}
work=${DEMO_DIR:-$root/build/demo}
count=${DEMO_ITEMS:-12}

rm -rf "$work"
mkdir -p "$work/home/options" "$work/out"

"$bin/sandbox/corvane-sandbox" --port 0 --config-out "$work/service.ini" 2> "$work/sandbox.log" &
sandbox=$!
trap 'kill $sandbox 2>/dev/null; wait $sandbox 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [ -s "$work/service.ini" ] && break
  sleep 0.1
done
[ -s "$work/service.ini" ] || { echo "demo: the sandbox did not start" >&2; exit 1; }
cp "$work/service.ini" "$work/home/options/options.ini"
port=$(sed -n 's/^gateway_host=gw\.localhost:\([0-9]*\).*/\1/p' "$work/service.ini")

# The list file: name||item number||price||address, GBK, one item per line.
for i in $(seq 1 "$count"); do
  id=$((16754100000 + 7919 * i))
  printf '示例宝贝%d||%d||||http://item.localhost:%d/item.htm?id=%d\r\n' "$i" "$id" "$port" "$id"
done | iconv -f UTF-8 -t GBK > "$work/list.txt"

status=0
"$bin/src/cli/corvane-cli" copy --list "$work/list.txt" --out "$work/out/demo.csv" \
  --home "$work/home" --layout 5 --desc-pictures all --log "$work/activity.log" \
  --remaining "$work/remaining.txt" || status=$?
echo
echo "demo: data package  $work/out/demo.csv"
echo "demo: pictures      $work/out/demo/"
echo "demo: activity log  $work/activity.log"
exit $status
