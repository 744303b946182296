#!/usr/bin/env bash
# The main job on the simulated marketplace: starts corvane-sandbox on a free loopback port,
# collects a shop's items into a list with `corvane-cli list`, and runs `corvane-cli copy` over
# it with a home folder whose options.ini points at the sandbox. Leaves the package in
# build/demo/out/. The shop holds the items today's marketplace sends (--hostile-items), some of
# whose answers or pictures fail on purpose, so the copy's status 3 (some entries or pictures
# failed, the package written) is the demo's success.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${BIN_DIR:-$root/build/dev}
work=${DEMO_DIR:-$root/build/demo}
shop=${DEMO_SHOP:-1}

rm -rf "$work"
mkdir -p "$work/home/options" "$work/out"

sandbox=""
trap 'if [ -n "$sandbox" ]; then kill $sandbox 2>/dev/null; wait $sandbox 2>/dev/null || true; fi' EXIT
# Starts the sandbox with the given flags and waits until it listens.
start_sandbox() {
  rm -f "$work/service.ini"
  "$bin/sandbox/corvane-sandbox" --hostile-items --config-out "$work/service.ini" "$@" \
    2>> "$work/sandbox.log" &
  sandbox=$!
  for _ in $(seq 100); do
    [ -s "$work/service.ini" ] && break
    sleep 0.1
  done
  [ -s "$work/service.ini" ] || { echo "demo: the sandbox did not start" >&2; exit 1; }
}
start_sandbox --port 0
cp "$work/service.ini" "$work/home/options/options.ini"
port=$(sed -n 's/^gateway_host=gw\.localhost:\([0-9]*\).*/\1/p' "$work/service.ini")

# The list file (name||item number||price||address, GBK, one item per line), collected from the
# shop's listing pages.
"$bin/src/cli/corvane-cli" list --mode shop --out "$work/list.txt" --xlsx "$work/list.xlsx" \
  --home "$work/home" --log "$work/activity.log" "http://shop$shop.localhost:$port/"

status=0
"$bin/src/cli/corvane-cli" copy --list "$work/list.txt" --out "$work/out/demo.csv" \
  --home "$work/home" --layout 5 --desc-pictures all --log "$work/activity.log" \
  --remaining "$work/remaining.txt" || status=$?

# A month later: the supplier changed prices and stock and took items down.
kill $sandbox
wait $sandbox 2>/dev/null || true
start_sandbox --port "$port" --changes "${DEMO_CHANGES:-7}"
check_status=0
"$bin/src/cli/corvane-cli" check --package "$work/out/demo.csv" --home "$work/home" \
  --report "$work/out/demo-check.xlsx" --out "$work/out/demo-updated.csv" \
  --log "$work/activity.log" > "$work/check.txt" || check_status=$?
cat "$work/check.txt"
echo
echo "demo: item list     $work/list.txt (and $work/list.xlsx)"
echo "demo: data package  $work/out/demo.csv"
echo "demo: pictures      $work/out/demo/"
echo "demo: check report  $work/out/demo-check.xlsx"
echo "demo: updated       $work/out/demo-updated.csv"
echo "demo: activity log  $work/activity.log"
echo "demo: check summary $(grep '^已检查 ' "$work/check.txt" || echo 'none')"
if [ $check_status != 0 ]; then
  echo "demo: the check ended with status $check_status" >&2
  exit $check_status
fi
if [ $status = 3 ] && [ -s "$work/out/demo.csv" ]; then
  echo "demo: the simulated shop holds items whose answers or pictures fail on purpose (status 3)"
  status=0
fi
exit $status
