#!/usr/bin/env bash
# Installs the Debian package the way a user does and checks that the installed programs work
# and that removing the package leaves nothing behind. Runs as root (as CI does); changes the
# machine's installed packages, so it is not part of the developer's `make test`.
#   1. apt-get install ./corvane_VERSION_amd64.deb
#   2. every shared library the programs load comes from a package the .deb depends on
#   3. corvane-cli --version, corvane --version (no display needed)
#   4. the installed corvane-sandbox serves a shop; the installed corvane-cli collects it and
#      copies it into a temporary folder; settings go to the XDG folder, never beside /usr/bin
#   5. corvane --demo under xvfb-run: a screenshot of the window
#   6. apt-get purge: no file of the package and nothing the programs wrote is left in /usr
# Usage: package_test.sh [PACKAGE.deb]   (default: the one in build/package/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
deb=${1:-$(ls "$root"/build/package/corvane_*.deb)}
[ "$(id -u)" -eq 0 ] || { echo "package_test: run as root (it installs a package)" >&2; exit 2; }
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8

work=$(mktemp -d /tmp/corvane-package-test.XXXXXX)
chmod 0755 "$work"
sandbox=""
cleanup() {
  [ -n "$sandbox" ] && kill "$sandbox" 2>/dev/null && wait "$sandbox" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "package_test: FAILED: $*" >&2; exit 1; }
step() { echo "package_test: $*"; }

if dpkg-query -W -f='${Status}' corvane 2>/dev/null | grep -q 'ok installed'; then
  step "removing the corvane already installed"
  apt-get purge -y -q corvane >/dev/null
fi
find /usr -xdev | sort > "$work/usr-before.txt"

# apt reads the package as its own unprivileged user: give it a copy it can reach.
cp "$deb" "$work/"
chmod 0644 "$work/$(basename "$deb")"
step "apt-get install ./$(basename "$deb")"
apt-get install -y -q --no-install-recommends "$work/$(basename "$deb")" > "$work/apt.log" ||
  { cat "$work/apt.log" >&2; fail "apt-get install"; }
dpkg -L corvane | sort > "$work/package-files.txt"
for program in corvane corvane-cli corvane-sandbox; do
  [ "$(command -v $program)" = "/usr/bin/$program" ] || fail "$program is not /usr/bin/$program"
done

# The package that holds a library, under any of its names (a link or its target, with or
# without the /usr that merged-/usr systems put in front of /lib).
owner_of() {
  local path
  for path in "$1" "$(readlink -f "$1")"; do
    for candidate in "$path" "/usr${path#/usr}" "${path#/usr}"; do
      if dpkg -S "$candidate" > "$work/owner" 2>/dev/null; then
        head -1 "$work/owner" | cut -d: -f1
        return
      fi
    done
  done
}

step "the programs' libraries come from the package's dependencies"
closure=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
            --no-replaces --no-enhances corvane | grep -v '^ ' | sed 's/:.*//; s/[<>]//g' | sort -u)
for program in corvane corvane-cli corvane-sandbox; do
  if ldd "/usr/bin/$program" | grep -q 'not found'; then fail "$program: $(ldd "/usr/bin/$program" | grep 'not found')"; fi
  for library in $(ldd "/usr/bin/$program" | awk '$2 == "=>" && $3 ~ /^\// {print $3}'); do
    owner=$(owner_of "$library")
    [ -n "$owner" ] || fail "$program loads $library, which no package holds"
    grep -qx "$owner" <<<"$closure" || fail "$program loads $library from $owner, not a dependency"
  done
done

step "versions"
version=$(dpkg-query -W -f='${Version}' corvane)
[ "$(corvane-cli --version)" = "corvane-cli $version" ] || fail "corvane-cli --version: $(corvane-cli --version)"
[ "$(env -u DISPLAY corvane --version)" = "corvane $version" ] || fail "corvane --version"
for program in corvane corvane-cli corvane-sandbox; do
  [ -f "/usr/share/man/man1/$program.1.gz" ] || fail "no manual page $program(1)"
done

step "collect and copy a sandbox shop with the installed programs"
export XDG_CONFIG_HOME=$work/config HOME=$work/home
mkdir -p "$HOME" "$XDG_CONFIG_HOME/corvane/options" "$work/out"
corvane-sandbox --port 0 --config-out "$work/service.ini" 2> "$work/sandbox.log" &
sandbox=$!
for _ in $(seq 100); do [ -s "$work/service.ini" ] && break; sleep 0.1; done
[ -s "$work/service.ini" ] || fail "the sandbox did not start"
port=$(sed -n 's/^gateway_host=gw\.localhost:\([0-9]*\).*/\1/p' "$work/service.ini")
# No --home: an installed copy reads its settings from the XDG folder, even as root.
cp "$work/service.ini" "$XDG_CONFIG_HOME/corvane/options/options.ini"
corvane-cli list --mode shop --out "$work/list.txt" "http://shop1.localhost:$port/" \
  2> "$work/list.log" || { cat "$work/list.log" >&2; fail "corvane-cli list"; }
entries=$(wc -l < "$work/list.txt")
[ "$entries" -gt 0 ] || fail "the list is empty"
# The simulated shop leaves some description pictures missing on purpose: every item copied
# ("下载失败： 0") with exit status 3 for the failed pictures is the end a seller would see.
copied=0
corvane-cli copy --list "$work/list.txt" --out "$work/out/shop.csv" --desc-pictures all \
  > "$work/copy.out" 2> "$work/copy.log" || copied=$?
if ! { [ $copied -eq 0 ] || { [ $copied -eq 3 ] && grep -qx '下载失败： 0' "$work/copy.out"; }; }; then
  cat "$work/copy.log" >&2
  fail "corvane-cli copy ended with $copied"
fi
[ -s "$work/out/shop.csv" ] || fail "no data package"
pictures=$(find "$work/out/shop" -type f | wc -l)
[ "$pictures" -gt 0 ] || fail "no pictures"
[ ! -e /usr/bin/options ] || fail "settings were written beside the installed program"
step "  $entries items, $(du -sk "$work/out" | cut -f1) KiB package with $pictures pictures"

step "corvane --demo under xvfb-run"
shot=${SCREENSHOT:-$root/build/package/installed-window.png}
cat > "$work/demo.sh" <<'SHOT'
#!/usr/bin/env bash
# Starts the window, waits until it has drawn (a screen of many colours), keeps a screenshot.
corvane --demo 2> "$1.log" &
window=$!
status=1
for _ in $(seq 60); do
  sleep 1
  kill -0 $window 2>/dev/null || { echo "corvane --demo ended early" >&2; break; }
  import -window root "$1" 2>/dev/null || continue
  if [ "$(identify -format %k "$1")" -gt 200 ]; then sleep 2; import -window root "$1"; status=0; break; fi
done
kill $window 2>/dev/null
wait $window 2>/dev/null
exit $status
SHOT
chmod +x "$work/demo.sh"
mkdir -p "$(dirname "$shot")"
xvfb-run -a -s "-screen 0 1280x800x24" "$work/demo.sh" "$shot" ||
  { cat "$shot.log" >&2 || true; fail "the window did not show"; }
rm -f "$shot.log"
step "  screenshot: $shot"

kill "$sandbox" 2>/dev/null; wait "$sandbox" 2>/dev/null || true
sandbox=""

step "apt-get purge corvane"
apt-get purge -y -q corvane > "$work/apt.log" || { cat "$work/apt.log" >&2; fail "apt-get purge"; }
left=0
while IFS= read -r path; do
  [ -f "$path" ] || [ -L "$path" ] || continue
  echo "package_test: left behind: $path" >&2
  left=1
done < "$work/package-files.txt"
# Whatever appeared in /usr since the start belongs to a package (the dependencies apt added).
find /usr -xdev | sort > "$work/usr-after.txt"
while IFS= read -r path; do
  dpkg -S "$path" > /dev/null 2>&1 && continue
  [[ $path == /usr/share/icons/*/icon-theme.cache || $path == /usr/share/man/index.db ]] && continue
  echo "package_test: left behind: $path" >&2
  left=1
done < <(comm -13 "$work/usr-before.txt" "$work/usr-after.txt")
[ $left -eq 0 ] || fail "files were left in /usr"
step "passed"
