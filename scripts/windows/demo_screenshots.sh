#!/usr/bin/env bash
# Looks at the Windows window as a seller would: starts build/windows/src/app/corvane.exe --demo
# under wine (scripts/windows/wine.sh) on a virtual X screen (xvfb-run), waits until it has
# drawn, then presses each tab of the navigation bar with the mouse (xdotool) and keeps a
# screenshot of the screen per page (ImageMagick's import) in OUT_DIR (default
# build/windows/screenshots/demo). A CJK font on the host (fonts-wqy-microhei) is what wine draws
# Chinese text with.
# With FIRST_START=1 it starts corvane.exe without --demo in a prefix whose settings name no
# service instead: it keeps a screenshot of the first-start question (0-first-start.png), answers
# it with Escape (退出) and fails unless the program then ends with status 0.
# Usage: [FIRST_START=1] demo_screenshots.sh [OUT_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$root/build/windows/screenshots/demo}
exe=${CORVANE_EXE:-$root/build/windows/src/app/corvane.exe}
[[ -f $exe ]] || { echo "demo_screenshots.sh: $exe is missing (make windows with the Qt)" >&2; exit 1; }
mkdir -p "$out"

cat > "$out/.shoot.sh" <<'SHOOT'
#!/usr/bin/env bash
# Runs on the virtual screen: $1 wine.sh, $2 corvane.exe, $3 the folder for the PNGs.
set -u
dir=$3
shot() { import -window root "$dir/$1.png" 2>/dev/null; }
if [ "${FIRST_START:-0}" = 1 ]; then
  "$1" "$2" > "$dir/first-start.log" 2>&1 &
  program=$!
  question=""
  for _ in $(seq 90); do
    sleep 1
    kill -0 $program 2>/dev/null || { echo "corvane.exe ended before it asked" >&2; exit 1; }
    question=$(xdotool search --onlyvisible --name '^提示$' 2>/dev/null | head -1)
    [ -n "$question" ] && break
  done
  [ -n "$question" ] || { shot 0-first-start; echo "corvane.exe asked no first-start question" >&2; kill $program; exit 1; }
  sleep 2
  shot 0-first-start
  xdotool key --window "$question" Escape
  for _ in $(seq 60); do kill -0 $program 2>/dev/null || break; sleep 1; done
  if kill -0 $program 2>/dev/null; then
    kill $program; echo "corvane.exe did not end after 退出" >&2; exit 1
  fi
  wait $program
  status=$?
  [ $status = 0 ] || echo "corvane.exe ended with $status after 退出" >&2
  exit $status
fi
"$1" "$2" --demo > "$dir/corvane.log" 2>&1 &
program=$!
status=1
window=""
for _ in $(seq 90); do
  sleep 1
  kill -0 $program 2>/dev/null || { echo "corvane.exe --demo ended early" >&2; break; }
  # The main window by its title (the splash has none and is drawn in many colours too), then
  # drawn: its pages have many colours.
  window=$(xdotool search --onlyvisible --name '^Corvane V' 2>/dev/null | head -1)
  [ -n "$window" ] || continue
  shot start || continue
  if [ "$(identify -format %k "$dir/start.png")" -gt 400 ]; then status=0; break; fi
done
[ $status = 0 ] || { shot start; echo "corvane.exe --demo showed no main window" >&2; }
if [ $status = 0 ]; then
  sleep 2
  shot start
  # The tabs' centres on the screen: the window at wine's default place, tabs from the left.
  if [ -n "$window" ]; then
    eval "$(xdotool getwindowgeometry --shell "$window")"
    n=1
    for name in start single list shop settings help; do
      xdotool mousemove $((X + TAB_LEFT + (n - 1) * TAB_STEP)) $((Y + TAB_TOP)) click 1
      sleep 2
      shot "$n-$name"
      n=$((n + 1))
    done
  fi
fi
kill $program 2>/dev/null
wait $program 2>/dev/null
exit $status
SHOOT
chmod +x "$out/.shoot.sh"
# A wine prefix of its own: a wine session started without a display (the tests') would hand
# this program its display-less desktop, and the window would show nothing. A prefix given by the
# caller (the install test's) may still run such a session (an installer, a --version), so it is
# ended first and waited for.
export CORVANE_WINEPREFIX=${CORVANE_WINEPREFIX:-$root/build/windows/wineprefix-screen}
# The dialog font "MS Shell Dlg" is the CJK font, as a Chinese Windows maps it to its own (SimSun):
# wine maps it to Tahoma, which this machine lacks, and then to a mathematical font in whose
# glyphs Qt's line edits and spin boxes draw no text at all.
substitutes='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
for font in "MS Shell Dlg" "MS Shell Dlg 2"; do
  timeout 120 "$root/scripts/windows/wine.sh" reg add "$substitutes" /v "$font" \
    /d "WenQuanYi Micro Hei" /f > /dev/null 2>&1 || echo "demo_screenshots.sh: no font substitute for $font" >&2
done
WINEPREFIX=$CORVANE_WINEPREFIX timeout 30 /usr/lib/wine/wineserver -k 2>/dev/null || true
WINEPREFIX=$CORVANE_WINEPREFIX timeout 60 /usr/lib/wine/wineserver -w || true
export TAB_LEFT=${TAB_LEFT:-40} TAB_STEP=${TAB_STEP:-72} TAB_TOP=${TAB_TOP:-40}
xvfb-run -a -s "-screen 0 1024x768x24" "$out/.shoot.sh" "$root/scripts/windows/wine.sh" "$exe" \
  "$out" || { cat "$out"/*.log >&2; echo "demo_screenshots.sh: the window did not show" >&2; exit 1; }
rm -f "$out/.shoot.sh"
ls "$out"/*.png
