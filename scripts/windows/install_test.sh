#!/usr/bin/env bash
# Installs the Windows installer the way an administrator does, silently, into a fresh wine
# prefix of its own, and checks what a seller gets:
#   1. corvane-setup-VERSION-x64.exe /S: the program folder, the Start-menu and desktop
#      shortcuts (the demo's with --demo) and the Add/Remove Programs entry exist
#   2. the installed corvane-cli.exe and corvane.exe answer --version
#   3. the installed corvane-sandbox.exe starts; a simulator on a free 127.0.0.1 port (the Linux
#      build's, else the installed one) serves a small shop; the installed corvane-cli.exe lists it and copies it into
#      Documents\Corvane with its settings in %APPDATA%\Corvane (nothing beside the program)
#   4. the installed corvane.exe --demo under xvfb-run: a screenshot of every page
#      (scripts/windows/demo_screenshots.sh), kept in build/windows/install-test/, then its first
#      start without a service: the question, answered with 退出
#   5. uninstall.exe /S: the program folder, shortcuts and entry are gone; the seller's package
#      and settings are still there
# Every wait is bounded; the simulator, the window and every wine process of the prefix are
# ended on the way out. The host's own wine setup and home folder are never touched.
# A command-line installer (corvane-cli-setup-*.exe, package.sh --cli-only) is tested without
# the window's files, shortcuts and pages.
# Usage: install_test.sh [INSTALLER.exe]   (default: the one in build/windows/)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
installer=${1:-$(ls "$root"/build/windows/corvane-setup-*-x64.exe 2>/dev/null | head -1)}
[ -f "$installer" ] || { echo "install_test: no installer (make windows-package)" >&2; exit 2; }
with_window=true
[[ $(basename "$installer") == corvane-cli-setup-* ]] && with_window=false
shots=${SCREENSHOTS:-$root/build/windows/install-test}
"$root/scripts/setup.sh" wine64 xvfb xauth imagemagick xdotool fonts-wqy-microhei

started=$(date +%s)
work=$(mktemp -d /tmp/corvane-install-test.XXXXXX)
export WINEPREFIX=$work/prefix HOME=$work/home WINEDEBUG=-all LC_ALL=C.UTF-8
export XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
# No window of wine's own, and no menu entries for the shortcuts on the host.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$HOME"
sandbox=""
cleanup() {
  if [ -n "$sandbox" ]; then kill "$sandbox" 2>/dev/null || true; wait "$sandbox" 2>/dev/null || true; fi
  # Every process of this prefix (and its server), and nothing else.
  if [ -d "$WINEPREFIX" ]; then timeout 30 /usr/lib/wine/wineserver -k 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "install_test: FAILED: $*" >&2; exit 1; }
# A failed step whose result later steps do not need is counted and the test goes on, so one run
# shows every fault; the test fails at the end.
failures=()
soft_fail() { echo "install_test: FAILED: $*" >&2; failures+=("$*"); }
step() { echo "install_test: [$(($(date +%s) - started)) s] $*"; }
# Every wine command is bounded; a loaded machine makes wine slow, hence the generous bound.
wine() { timeout "${WINE_TIMEOUT:-300}" /usr/lib/wine/wine64 "$@"; }
windows_path() { echo "Z:${1//\//\\}"; }

step "a fresh wine prefix"
wine wineboot --init > "$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; fail "wineboot"; }
timeout 120 /usr/lib/wine/wineserver -w
drive=$WINEPREFIX/drive_c
user=$(cd "$drive/users" && ls | grep -vx Public | head -1)
[ -n "$user" ] || fail "the prefix has no user folder"
appdata=$drive/users/$user/AppData/Roaming
documents=$drive/users/$user/Documents

step "$(basename "$installer") /S"
wine "$installer" /S || fail "the silent install exited with $?"
program=$drive/Program\ Files/Corvane
win_program='C:\Program Files\Corvane'
menu=$drive/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Corvane
files=(corvane-cli.exe corvane.ico doc/help.html doc/copyright.txt uninstall.exe)
$with_window && files+=(corvane.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll libstdc++-6.dll
                        libgcc_s_seh-1.dll libwinpthread-1.dll platforms/qwindows.dll
                        imageformats/qico.dll translations/qtbase_zh_CN.qm)
for file in "${files[@]}"; do
  [ -f "$program/$file" ] || fail "not installed: $win_program\\$file"
done
if $with_window; then
  ls "$program"/styles/*.dll > /dev/null 2>&1 || fail "no style plugin installed"
fi
# A shortcut names its target (in its link information, in the ANSI code page) and its
# arguments (UTF-16).
shortcut() {  # shortcut FILE.lnk TARGET [ARGUMENTS]
  [ -f "$1" ] || fail "no shortcut $1"
  { strings -a "$1"; strings -el "$1"; } > "$work/lnk.txt"
  grep -qF "$win_program\\$2" "$work/lnk.txt" || fail "$(basename "$1") does not start $2"
  [ -z "${3:-}" ] || grep -qF -- "$3" "$work/lnk.txt" || fail "$(basename "$1") lacks $3"
}
shortcut "$menu/卸载 Corvane.lnk" uninstall.exe
if $with_window; then
  shortcut "$menu/Corvane.lnk" corvane.exe
  shortcut "$menu/Corvane 演示.lnk" corvane.exe --demo
  shortcut "$drive/users/Public/Desktop/Corvane.lnk" corvane.exe
fi
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvane'
wine reg query "$uninstall_key" > "$work/reg.txt" 2>&1 || fail "no Add/Remove Programs entry"
version=$(sed -n 's/.*DisplayVersion *REG_SZ *\([^\r]*\).*/\1/p' "$work/reg.txt")
grep -q 'QuietUninstallString.*uninstall.exe" /S' "$work/reg.txt" || fail "no quiet uninstall"
step "  installed $(du -sk "$program" | cut -f1) KiB, version $version, shortcuts and entry made"

step "installed again over itself (the old copy is removed by its own uninstaller first)"
echo "left by an older version" > "$program/doc/old-file.txt"
wine "$installer" /S || fail "the second silent install exited with $?"
[ -f "$program/corvane-cli.exe" ] || fail "the second install left no corvane-cli.exe"
[ -f "$program/doc/old-file.txt" ] || fail "a file the installer did not make was removed"
rm "$program/doc/old-file.txt"

step "versions"
answer=$(wine "$win_program\\corvane-cli.exe" --version | tr -d '\r')
[ "$answer" = "corvane-cli $version" ] || fail "corvane-cli.exe --version: $answer"
if $with_window; then
  answer=$(wine "$win_program\\corvane.exe" --version | tr -d '\r')
  [ "$answer" = "corvane $version" ] || fail "corvane.exe --version: $answer"
fi

# The window first, in a prefix where no program of Corvane has made a folder yet: its first
# start makes its settings and package folders itself.
window_pages() {  # corvane.exe --demo under xvfb-run: a screenshot of every page
  step "corvane.exe --demo under xvfb-run: every page"
  rm -rf "$shots"
  # The window's own screenshot script, pointed at the installed program and this prefix.
  CORVANE_WINEPREFIX=$WINEPREFIX CORVANE_EXE=$program/corvane.exe timeout 600 \
    "$root/scripts/windows/demo_screenshots.sh" "$shots" > /dev/null || fail "the window's pages"
  timeout 30 /usr/lib/wine/wineserver -k 2>/dev/null || true
  timeout 60 /usr/lib/wine/wineserver -w || true
  local png
  for png in "$shots"/[1-9]-*.png; do
    [ "$(identify -format %k "$png")" -gt 200 ] || fail "$(basename "$png") is blank"
  done
  step "  $(ls "$shots"/[1-9]-*.png | wc -l) screenshots in $shots"
}

# The first start of an installed copy whose settings name no service: the question that leads
# to the demo, the addresses or the exit, answered with 退出 (the program must end with 0).
first_start() {
  step "corvane.exe's first start without a service: the question, then 退出"
  [ ! -e "$appdata/Corvane/options/options.ini" ] ||
    ! grep -q '^credential_base=.' "$appdata/Corvane/options/options.ini" ||
    fail "the settings name a service before the first start"
  FIRST_START=1 CORVANE_WINEPREFIX=$WINEPREFIX CORVANE_EXE=$program/corvane.exe timeout 300 \
    "$root/scripts/windows/demo_screenshots.sh" "$shots" > /dev/null || fail "the first start"
  timeout 30 /usr/lib/wine/wineserver -k 2>/dev/null || true
  timeout 60 /usr/lib/wine/wineserver -w || true
  [ "$(identify -format %k "$shots/0-first-start.png")" -gt 100 ] || fail "0-first-start.png is blank"
}

if $with_window; then
  window_pages
  first_start
else
  step "a command-line installer: no window to show"
fi

step "a small shop listed and copied by the installed corvane-cli.exe"
mkdir -p "$appdata/Corvane/options" "$documents/Corvane"
# The installed simulator starts and names its settings.
wine "$win_program\\corvane-sandbox.exe" --port 8765 --print-config > "$work/print-config.txt" 2>&1 ||
  { cat "$work/print-config.txt" >&2; fail "corvane-sandbox.exe --print-config"; }
grep -q '^gateway_host=' "$work/print-config.txt" || fail "corvane-sandbox.exe printed no settings"
# The shop is served by the Linux build's simulator when there is one (a native peer: under a
# loaded machine wine's sockets are the slower side), else by the installed one; SANDBOX names
# another Linux simulator, or "installed".
linux_sandbox=${SANDBOX:-$root/build/dev/sandbox/corvane-sandbox}
if [ "$linux_sandbox" != installed ] && [ -x "$linux_sandbox" ]; then
  step "  simulator: $linux_sandbox"
  timeout 900 "$linux_sandbox" --port 0 --shop-items 6 --config-out "$work/service.ini" \
    2> "$work/sandbox.log" &
else
  step "  simulator: the installed corvane-sandbox.exe"
  WINE_TIMEOUT=900 wine "$win_program\\corvane-sandbox.exe" --port 0 --shop-items 6 \
    --config-out "$(windows_path "$work/service.ini")" 2> "$work/sandbox.log" &
fi
sandbox=$!
for _ in $(seq 300); do [ -s "$work/service.ini" ] && break; sleep 0.1; done
[ -s "$work/service.ini" ] || { cat "$work/sandbox.log" >&2; fail "the simulator did not start"; }
port=$(tr -d '\r' < "$work/service.ini" | sed -n 's/^gateway_host=gw\.localhost:\([0-9]*\).*/\1/p')
[ -n "$port" ] || fail "no port in the simulator's settings"
# An installed copy reads its settings from %APPDATA%\Corvane, never beside the program.
cp "$work/service.ini" "$appdata/Corvane/options/options.ini"
win_docs="C:\\users\\$user\\Documents\\Corvane"
wine "$win_program\\corvane-cli.exe" list --mode shop --out "$win_docs\\list.txt" \
  "http://shop1.localhost:$port/" > /dev/null 2> "$work/list.log" ||
  { cat "$work/list.log" >&2; fail "corvane-cli.exe list"; }
entries=$(grep -c . "$documents/Corvane/list.txt" || true)
[ "$entries" -gt 0 ] || fail "the list is empty"
pictures=0
# The simulated shop leaves some description pictures missing on purpose: every item copied
# ("下载失败： 0") with exit status 3 for the failed pictures is the expected end.
copied=0
wine "$win_program\\corvane-cli.exe" copy --list "$win_docs\\list.txt" \
  --out "$win_docs\\shop.csv" --desc-pictures all > "$work/copy.out" 2> "$work/copy.log" ||
  copied=$?
if ! { [ $copied -eq 0 ] || { [ $copied -eq 3 ] && grep -aq '^下载失败： 0' "$work/copy.out"; }; }; then
  grep -v '^20' "$work/copy.log" | tail -5 >&2
  soft_fail "corvane-cli.exe copy ended with $copied"
elif grep -a 'wine: Unhandled' "$work/copy.log" >&2; then
  soft_fail "corvane-cli.exe copy crashed (its exit code said success)"
elif [ ! -s "$documents/Corvane/shop.csv" ]; then
  grep -v '^20' "$work/copy.log" | tail -5 >&2
  soft_fail "no data package in Documents\\Corvane"
else
  pictures=$(find "$documents/Corvane/shop" -type f 2>/dev/null | wc -l)
  [ "$pictures" -gt 0 ] || soft_fail "no pictures in Documents\\Corvane\\shop"
fi
[ ! -e "$program/options" ] || fail "settings were written beside the installed program"
kill "$sandbox" 2>/dev/null; wait "$sandbox" 2>/dev/null || true
sandbox=""
step "  $entries items, a $(du -sk "$documents/Corvane" | cut -f1) KiB package with $pictures pictures"

step "uninstall.exe /S"
# The uninstaller copies itself to the temporary folder and runs from there: wait for the
# prefix to be idle rather than for the first process.
wine "$win_program\\uninstall.exe" /S || fail "the silent uninstall exited with $?"
timeout 120 /usr/lib/wine/wineserver -w || fail "the uninstaller did not finish"
[ ! -e "$program" ] || fail "the program folder is left: $(cd "$program" && find . | head)"
[ ! -e "$menu" ] || fail "the Start-menu folder is left"
[ ! -e "$drive/users/Public/Desktop/Corvane.lnk" ] || fail "the desktop shortcut is left"
if wine reg query "$uninstall_key" > /dev/null 2>&1; then fail "the Add/Remove Programs entry is left"; fi
[ -s "$appdata/Corvane/options/options.ini" ] || fail "the settings were removed"
[ -s "$documents/Corvane/list.txt" ] || fail "the seller's list was removed"
if [ "$pictures" -gt 0 ]; then
  [ -s "$documents/Corvane/shop.csv" ] || fail "the seller's package was removed"
  [ "$(find "$documents/Corvane/shop" -type f | wc -l)" -eq "$pictures" ] || fail "pictures were removed"
fi
if ((${#failures[@]})); then
  printf 'install_test: FAILED: %s\n' "${failures[@]}" >&2
  echo "install_test: ${#failures[@]} failure(s) after $(($(date +%s) - started)) s" >&2
  exit 1
fi
step "passed in $(($(date +%s) - started)) s"
