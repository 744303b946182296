#!/usr/bin/env bash
# Checks that the Linux and the Windows corvane-cli write the same data package. Starts the Linux
# corvane-sandbox on a free loopback port, collects one shop into a list with the Linux
# corvane-cli, then copies that list twice with the same settings and the same stopped clock
# (CORVANE_FIXED_TIME: picture names hash the time): with the Linux corvane-cli, and with the
# Windows corvane-cli.exe under wine into a folder with a Chinese name. The two CSV files and
# every picture file must be equal byte for byte; the only bytes allowed to differ are each
# package's own picture folder where descriptions point at their local copies (a Linux path
# there, a Windows path here), and the order of the item rows (copies end in varying order).
# Prints what differs and exits 1 when anything does.
#
# Usage: same_package.sh   (after `make windows`; the Linux programs come from build/dev, or
# from a plain build in build/linux that this script makes when build/dev has none)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
windows_cli=$root/build/windows/src/cli/corvane-cli.exe
work=${SAME_PACKAGE_DIR:-$root/build/windows/same-package}
# 2026-12-14 08:00:00 UTC.
fixed_time=1797235200000

linux=${CORVANE_LINUX_BUILD:-$root/build/dev}
if [[ ! -x $linux/src/cli/corvane-cli || ! -x $linux/sandbox/corvane-sandbox ]]; then
  linux=$root/build/linux
  echo "same_package: building the Linux programs in $linux" >&2
  cmake -S "$root" -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_WINDOW=OFF \
    -DCORVANE_TESTS=OFF >/dev/null
  cmake --build "$linux" -j "${JOBS:-2}" --target corvane-cli corvane-sandbox >/dev/null
fi
[[ -f $windows_cli ]] || { echo "same_package: $windows_cli is missing (make windows)" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/home/options" "$work/linux" "$work/windows/数据包"

# With the items today's marketplace sends (texts GBK cannot hold, failing and unusual pictures,
# failing answers): both platforms must fit, name and count them alike.
"$linux/sandbox/corvane-sandbox" --port 0 --seed 17 --hostile-items \
  --config-out "$work/service.ini" 2>"$work/sandbox.log" &
sandbox=$!
trap 'kill $sandbox 2>/dev/null; wait $sandbox 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [[ -s $work/service.ini ]] && break
  sleep 0.1
done
[[ -s $work/service.ini ]] || { echo "same_package: the sandbox did not start" >&2; exit 1; }
cp "$work/service.ini" "$work/home/options/options.ini"
port=$(sed -n 's/^gateway_host=gw\.localhost:\([0-9]*\).*/\1/p' "$work/service.ini")

"$linux/src/cli/corvane-cli" list --mode shop --out "$work/list.txt" --home "$work/home" \
  "http://shop2.localhost:$port/" 2>"$work/list.log"
# One item of each hostile kind (the number's last two digits), after the shop's items (the list
# file ends without a line break).
[[ $(tail -c 1 "$work/list.txt" | od -An -c | tr -d ' ') == '\n' ]] || printf '\r\n' >>"$work/list.txt"
for trait in 01 02 03 04 05 06 07 08 09 10 11 12 13; do
  printf '%s||52177000%s||1.00||http://item.localhost:%s/item.htm?id=52177000%s\r\n' \
    "hostile$trait" "$trait" "$port" "$trait" >>"$work/list.txt"
done

# The same settings for both runs; each run gets its own copy of the home folder.
settings=(--layout 5 --desc-pictures all --install-id same-package-check)
cp -r "$work/home" "$work/home-linux"
cp -r "$work/home" "$work/home-windows"
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# Exit status 3 (some pictures or items failed, as the simulator's items do on purpose) is a
# package all the same; both runs must end alike and write the same package.
started=$SECONDS
linux_status=0
CORVANE_FIXED_TIME=$fixed_time "$linux/src/cli/corvane-cli" copy --list "$work/list.txt" \
  --out "$work/linux/宝贝.csv" --home "$work/home-linux" "${settings[@]}" \
  >"$work/linux.out" 2>"$work/linux.err" || linux_status=$?
if ((linux_status != 0 && linux_status != 3)); then
  echo "same_package: the Linux copy ended with $linux_status:" >&2
  tail -20 "$work/linux.err" >&2
  exit 1
fi
linux_seconds=$((SECONDS - started))
started=$SECONDS
status=0
CORVANE_FIXED_TIME=$fixed_time "$root/scripts/windows/wine.sh" "$windows_cli" copy \
  --list "$(windows_path "$work/list.txt")" \
  --out "$(windows_path "$work/windows/数据包/宝贝.csv")" \
  --home "$(windows_path "$work/home-windows")" "${settings[@]}" \
  >"$work/windows.out" 2>"$work/windows.err" || status=$?
if ((status != linux_status)); then
  echo "same_package: the Windows copy under wine ended with $status, the Linux one with" \
    "$linux_status:" >&2
  tail -20 "$work/windows.err" >&2
  exit 1
fi
if ! diff <(grep -v '^数据包' "$work/linux.out") <(grep -v '^数据包' "$work/windows.out") >&2; then
  echo "same_package: the two summaries differ" >&2
  exit 1
fi
echo "same_package: Linux copy ${linux_seconds} s, Windows copy under wine" \
  "$((SECONDS - started)) s" >&2

python3 - "$work/linux/宝贝" "$(windows_path "$work/windows/数据包/宝贝")" \
  "$work/windows/数据包/宝贝" <<'PY'
import difflib
import os
import re
import sys

linux_folder, windows_folder_as_written, windows_folder = sys.argv[1:4]
PLACE = b"<PICTURE-FOLDER>"

def records(data):
    """The CSV's records, each with its "\r\n" (quoted fields may hold line breaks)."""
    out, start, quoted = [], 0, False
    i = 0
    while i < len(data):
        if data[i] == 0x22:
            quoted = not quoted
        elif not quoted and data[i:i + 2] == b"\r\n":
            out.append(data[start:i + 2])
            start = i + 2
            i += 1
        i += 1
    if start < len(data):
        out.append(data[start:])
    return out

def package(folder, folder_as_written):
    # Items are written in the order their copies end, which several workers make vary from
    # run to run: the three header records keep their place, the item records are sorted.
    with open(folder + ".csv", "rb") as f:
        data = f.read().replace(folder_as_written.encode("gbk"), PLACE)
    # A picture reference is a path as each system writes one: "file://" and "/tmp/…/title/x.jpg"
    # on Linux, "file:///" and "C:\…\title\x.jpg" on Windows. Both are brought to the Linux
    # form (in text, since a GBK character's second byte may be a backslash).
    text = data.decode("gbk", "surrogateescape").replace("file:///" + PLACE.decode(),
                                                         "file://" + PLACE.decode())
    text = re.sub(re.escape(PLACE.decode()) + r"\\([^\\\r\n\"<]*)\\",
                  lambda m: PLACE.decode() + "/" + m.group(1) + "/", text)
    data = text.encode("gbk", "surrogateescape")
    rows = records(data)
    return b"".join(rows[:3] + sorted(rows[3:]))

def pictures(folder):
    found = {}
    for parent, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(parent, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = f.read()
    return found

failures = []
linux_csv = package(linux_folder, linux_folder)
windows_csv = package(windows_folder, windows_folder_as_written)
if linux_csv != windows_csv:
    a = linux_csv.decode("gbk", "replace").splitlines(True)
    b = windows_csv.decode("gbk", "replace").splitlines(True)
    diff = list(difflib.unified_diff(a, b, "linux/宝贝.csv", "windows/数据包/宝贝.csv", n=0))
    failures.append("the CSV files differ:\n" + "".join(
        line if len(line) < 400 else line[:400] + "...\n" for line in diff[:40]))
    if len(linux_csv) == len(windows_csv) or not diff:
        at = next(i for i, (x, y) in enumerate(zip(linux_csv, windows_csv)) if x != y)
        failures.append(f"first differing byte at {at}: {linux_csv[at:at+40]!r} / "
                        f"{windows_csv[at:at+40]!r}")
linux_pictures = pictures(linux_folder)
windows_pictures = pictures(windows_folder)
for name in sorted(set(linux_pictures) - set(windows_pictures)):
    failures.append(f"only in the Linux package: {name}")
for name in sorted(set(windows_pictures) - set(linux_pictures)):
    failures.append(f"only in the Windows package: {name}")
for name in sorted(set(linux_pictures) & set(windows_pictures)):
    if linux_pictures[name] != windows_pictures[name]:
        failures.append(f"picture {name} differs ({len(linux_pictures[name])} / "
                        f"{len(windows_pictures[name])} bytes)")
rows = linux_csv.count(b"\r\n") - 3
if rows <= 0 or not linux_pictures:
    failures.append(f"the packages are empty ({rows} rows, {len(linux_pictures)} pictures)")
if failures:
    print("same_package: the Linux and the Windows packages differ", file=sys.stderr)
    for failure in failures:
        print("  " + failure, file=sys.stderr)
    sys.exit(1)
print(f"same_package: the same package on both platforms: {len(linux_csv)} bytes of CSV "
      f"({rows} rows), {len(linux_pictures)} picture files")
PY
