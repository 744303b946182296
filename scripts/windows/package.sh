#!/usr/bin/env bash
# Builds Corvane's Windows installer from the cross-build in build/windows (`make windows`):
#   build/windows/corvane-setup-VERSION-x64.exe        (VERSION: the CMake project's version)
# `cmake --install` lays the program folder out in build/windows/installer/stage
# (packaging/windows/CMakeLists.txt), this script adds the icon and the libraries' licences, and
# NSIS (Debian's makensis) packs it with packaging/windows/corvane.nsi. The folder holds:
#   the command-line part  corvane-cli.exe, corvane-sandbox.exe, corvane.ico, doc\ (help page,
#                          copyright, the licences of every library shipped)
#   the window part        corvane.exe with its Qt runtime (cmake/CorvaneWindowsRuntime.cmake):
#                          the Qt and mingw runtime DLLs, platforms\, styles\, imageformats\,
#                          translations\qtbase_zh_CN.qm and qt.conf
# Without the window part the script FAILS, so a build that lost the window or its Qt never ships
# a smaller installer by accident; --cli-only (make windows-package WINDOWS_CLI_ONLY=1) accepts a
# build without the window and names that installer corvane-cli-setup-VERSION-x64.exe.
# Every DLL a staged program or plugin imports must be staged too (one the build found beside the
# compiler's or Qt's is added) or be a Windows system DLL (one wine provides); anything else
# stops the script.
# Usage: package.sh [--cli-only]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build/windows
cli_only=false
[[ ${1:-} == --cli-only ]] && cli_only=true

fail() { echo "windows-package: FAILED: $*" >&2; exit 1; }
step() { echo "windows-package: $*"; }

# makensis, the cross binutils, the libraries' copyright files.
"$root/scripts/setup.sh" nsis binutils-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix \
  qt6-translations-l10n mingw-w64-common libz-mingw-w64 libcurl4 libssl3 libre2-9 \
  libxlsxwriter4 libcpp-httplib0.11 libcli11-dev

[ -f "$build/CMakeCache.txt" ] || fail "no Windows build in $build (run make windows)"
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
version=$(cache_value CMAKE_PROJECT_VERSION)
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"
# Windows' version resources want four numbers.
IFS=. read -r -a parts <<<"$version"
while ((${#parts[@]} < 4)); do parts+=(0); done
version_quad=$(IFS=.; echo "${parts[*]:0:4}")

installer_dir=$build/installer
stage=$installer_dir/stage
rm -rf "$installer_dir"
mkdir -p "$stage"

cmake --install "$build" --prefix "$stage" > "$installer_dir/install.log" ||
  { cat "$installer_dir/install.log" >&2; fail "cmake --install"; }

# --- the command-line part ------------------------------------------------------------------
for program in corvane-cli.exe corvane-sandbox.exe; do
  [ -f "$stage/$program" ] || fail "$program was not built"
done
# The icon the build drew for the programs' resources (cmake/CorvaneWindowsResources.cmake), for
# the uninstaller, its shortcut and the Add/Remove Programs entry.
[ -f "$build/resources/corvane.ico" ] || fail "the build drew no corvane.ico"
cp "$build/resources/corvane.ico" "$stage/corvane.ico"

# Text files get Windows line ends so that Notepad shows their lines.
crlf() { sed 's/\r*$/\r/' "$1" > "$2"; }
mkdir -p "$stage/doc/licenses"
crlf "$root/packaging/copyright" "$stage/doc/copyright.txt"
# The libraries inside the programs and beside them, each with the copyright file of the Debian
# package built from the same source.
licence() {  # licence NAME DEBIAN_PACKAGE
  local file=/usr/share/doc/$2/copyright
  [ -f "$file" ] || fail "no licence text for $1 ($file; install $2)"
  crlf "$file" "$stage/doc/licenses/$1.txt"
}
licence gcc-runtime gcc-mingw-w64-base
licence mingw-w64 mingw-w64-common
licence curl libcurl4
licence openssl libssl3
licence re2 libre2-9
licence libxlsxwriter libxlsxwriter4
licence zlib libz-mingw-w64
licence cpp-httplib libcpp-httplib0.11
licence cli11 libcli11-dev

# Where DLLs the programs import may come from: the runtime of the mingw-w64 compiler the build
# used (the posix thread model's, with the cross libraries' own DLLs beside winpthread) and Qt.
dll_dirs=()
for dll in libstdc++-6.dll libwinpthread-1.dll; do
  path=$(x86_64-w64-mingw32-g++-posix -print-file-name=$dll)
  [ -f "$path" ] && dll_dirs+=("$(cd "$(dirname "$path")" && pwd)")
done

# --- the window part --------------------------------------------------------------------------
with_window=false
if [ -f "$stage/corvane.exe" ]; then
  for file in Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll qt.conf platforms/qwindows.dll \
      imageformats/qico.dll translations/qtbase_zh_CN.qm; do
    [ -f "$stage/$file" ] || fail "corvane.exe is installed without $file"
  done
  licence qt libqt6core6
  licence qt-translations qt6-translations-l10n
  qt_dir=$(cache_value Qt6_DIR)
  [ -d "$qt_dir" ] && dll_dirs+=("$(cd "$qt_dir/../../../bin" && pwd)")
  with_window=true
elif $cli_only; then
  step "--cli-only: an installer without the window"
else
  fail "the build has no window (corvane.exe and the Windows Qt): build it with the Windows Qt (scripts/windows/build.sh --with-qt), or pass --cli-only / WINDOWS_CLI_ONLY=1 for a command-line installer"
fi

# --- every imported DLL staged, or a system DLL -------------------------------------------------
# Windows' own DLLs are the ones wine provides (it has a builtin for each); the compiler's, Qt's
# and Visual C++'s runtimes never count as system DLLs even where wine has a namesake.
system_dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
[ -d "$system_dlls" ] || fail "no $system_dlls (wine64) to tell Windows' own DLLs"
imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'; }
changed=true
while $changed; do
  changed=false
  while IFS= read -r -d '' binary; do
    while IFS= read -r dll; do
      lower=${dll,,}
      # Windows' API sets are names the system resolves itself.
      [[ $lower == api-ms-win-* || $lower == ext-ms-* ]] && continue
      [ -n "$(find "$stage" -maxdepth 1 -iname "$dll" -print -quit)" ] && continue
      found=""
      for dir in "${dll_dirs[@]}"; do
        found=$(find "$dir" -maxdepth 1 -iname "$dll" -print -quit)
        [ -n "$found" ] && break
      done
      if [ -n "$found" ]; then
        cp "$found" "$stage/"
        changed=true
      elif [[ $lower == qt6* || $lower == lib* || $lower == msvcp* || $lower == vcruntime* ]] ||
           [ ! -e "$system_dlls/$lower" ]; then
        fail "$(basename "$binary") needs $dll, which is neither built nor a Windows system DLL"
      fi
    done < <(imports "$binary")
  done < <(find "$stage" -name '*.exe' -print0 -o -name '*.dll' -print0)
done
find "$stage" \( -name '*.exe' -o -name '*.dll' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +

# --- the installer ------------------------------------------------------------------------------
# The file lists: NSIS installs and removes exactly these files, then the folders they made
# (deepest first).
files=$installer_dir/files.nsh
unfiles=$installer_dir/unfiles.nsh
undirs=$installer_dir/undirs.nsh
: > "$files"
: > "$unfiles"
windows_path() { local p=${1#"$stage"}; p=${p//\//\\}; echo "\$INSTDIR$p"; }
while IFS= read -r dir; do
  echo "SetOutPath \"$(windows_path "$dir")\"" >> "$files"
  find "$dir" -maxdepth 1 -type f | LC_ALL=C sort | while IFS= read -r file; do
    echo "File \"$file\"" >> "$files"
    echo "Delete \"$(windows_path "$file")\"" >> "$unfiles"
  done
done < <(find "$stage" -type d | LC_ALL=C sort)
find "$stage" -mindepth 1 -type d | LC_ALL=C sort -r | while IFS= read -r dir; do
  echo "RMDir \"$(windows_path "$dir")\""
done > "$undirs"

if $with_window; then
  out=$build/corvane-setup-$version-x64.exe
  window_define=(-DWITH_WINDOW)
else
  out=$build/corvane-cli-setup-$version-x64.exe
  window_define=()
fi
rm -f "$build"/corvane-setup-*.exe "$build"/corvane-cli-setup-*.exe
start=$(date +%s%N)
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DVERSION_QUAD="$version_quad" \
  -DOUTFILE="$out" -DSTAGE="$stage" -DFILES="$files" -DUNFILES="$unfiles" -DUNDIRS="$undirs" \
  -DINSTALLED_KB="$(du -sk "$stage" | cut -f1)" "${window_define[@]}" \
  "$root/packaging/windows/corvane.nsi" || fail "makensis"
ms=$((($(date +%s%N) - start) / 1000000))
step "$(find "$stage" -type f | wc -l) files, $(du -sk "$stage" | cut -f1) KiB installed"
step "makensis took $((ms / 1000)).$(printf %03d $((ms % 1000))) s"
step "$out ($(stat -c %s "$out") bytes)"
