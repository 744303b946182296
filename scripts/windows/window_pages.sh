#!/usr/bin/env bash
# Runs inside xvfb-run for install_test.sh: starts the installed window in demo mode under wine,
# waits until it has drawn, clicks each banner tab with xdotool and keeps a screenshot of each
# page (SHOTS/page-N-NAME.png), then asks to exit. Every wait is bounded; the window is ended on
# the way out. Usage: window_pages.sh SHOTS 'C:\...\corvane.exe'
set -u
shots=$1 window_exe=$2
timeout 300 /usr/lib/wine/wine64 "$window_exe" --demo > "$shots/window.log" 2>&1 &
window=$!
trap 'kill $window 2>/dev/null; wait $window 2>/dev/null' EXIT
shot() { import -window root "$shots/$1.png" 2>/dev/null; }
id=""
for _ in $(seq 90); do
  sleep 1
  kill -0 $window 2>/dev/null || { echo "corvane.exe --demo ended early" >&2; exit 1; }
  id=$(xdotool search --onlyvisible --name '^Corvane V' 2>/dev/null | head -1)
  [ -n "$id" ] || continue
  shot start || continue
  [ "$(identify -format %k "$shots/start.png")" -gt 200 ] && break
  id=""
done
if [ -z "$id" ]; then
  shot not-shown
  echo "the main window did not show (the screen: $shots/not-shown.png)" >&2
  exit 1
fi
sleep 2
# Banner tab n sits at x = (n - 1) * 65 + 5 * n, 65 x 58 pixels, at the top of the window.
tab() { xdotool mousemove --window "$id" $(($1 * 70 - 65 + 32)) 29 click 1; sleep 3; }
n=1
for name in start single list shop settings help; do
  tab $n
  shot "page-$n-$name"
  n=$((n + 1))
done
tab 7
shot "page-7-exit-question"
