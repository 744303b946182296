#!/usr/bin/env bash
# Builds Corvane's Windows installer from the cross-build in build/windows (`make windows`):
#   build/windows/corvane-setup-VERSION-x64.exe        (VERSION: the CMake project's version)
# It stages the program folder in build/windows/installer/stage, then NSIS (Debian's makensis)
# packs it with packaging/windows/corvane.nsi. The folder holds:
#   the command-line part  corvane-cli.exe, corvane-sandbox.exe, corvane.ico, doc\ (help page,
#                          copyright, the licences of every library shipped)
#   the window part        corvane.exe, the Qt DLLs and the mingw runtime DLLs they load,
#                          platforms\qwindows.dll, styles\, imageformats\qico.dll and
#                          translations\qtbase_zh_CN.qm (Qt's own texts in Chinese; a Qt whose
#                          DLLs sit beside the program takes that folder as its prefix)
# Without the window part the script FAILS, so a build that lost the window never ships a
# smaller installer by accident; --cli-only (make windows-package WINDOWS_CLI_ONLY=1) builds the
# command-line installer on purpose, named corvane-cli-setup-VERSION-x64.exe.
# Every DLL a staged program or plugin imports must be staged too or be a Windows system DLL
# (one wine provides); anything else stops the script.
# Usage: package.sh [--cli-only]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build/windows
cli_only=false
[[ ${1:-} == --cli-only ]] && cli_only=true

fail() { echo "windows-package: FAILED: $*" >&2; exit 1; }
step() { echo "windows-package: $*"; }

# makensis, ImageMagick for the icon, the cross binutils, Qt's translations.
"$root/scripts/setup.sh" nsis imagemagick binutils-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix \
  qt6-translations-l10n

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

built() {  # built NAME.exe: the program's path in the build tree, empty when it was not built
  find "$build" -path "$build/installer" -prune -o -name "$1" -type f -print | head -1
}

# --- the command-line part ------------------------------------------------------------------
cli=$(built corvane-cli.exe)
[ -n "$cli" ] || fail "corvane-cli.exe was not built"
cp "$cli" "$stage/"
sandbox=$(built corvane-sandbox.exe)
if [ -n "$sandbox" ]; then
  cp "$sandbox" "$stage/"
else
  step "corvane-sandbox.exe was not built: the installer has no simulator"
fi
icons=()
for size in 16 24 32 48 64 128 256; do icons+=("$root/packaging/icons/corvane-$size.png"); done
convert "${icons[@]}" "$stage/corvane.ico"

# Text files get Windows line ends so that Notepad shows their lines.
crlf() { sed 's/\r*$/\r/' "$1" > "$2"; }
mkdir -p "$stage/doc/licenses"
cp "$root/resources/app/help.html" "$stage/doc/"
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

# --- the window part --------------------------------------------------------------------------
qt_prefix() {  # the Windows Qt the build used, from its CMake package folder
  local dir
  dir=$(cache_value Qt6_DIR)
  [ -n "$dir" ] && [ -d "$dir" ] && (cd "$dir/../../.." && pwd)
}

stage_window() {
  local window qt
  window=$(built corvane.exe)
  [ -n "$window" ] || return 1
  qt=$(qt_prefix) || { echo "windows-package: corvane.exe was built but no Windows Qt is named in the build" >&2; return 1; }
  cp "$window" "$stage/"
  # Plugins: the platform, the styles, and ICO (the window's icon); PNG is inside Qt's GUI DLL.
  mkdir -p "$stage/platforms" "$stage/styles" "$stage/imageformats" "$stage/translations"
  cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
  cp "$qt"/plugins/styles/*.dll "$stage/styles/"
  cp "$qt/plugins/imageformats/qico.dll" "$stage/imageformats/"
  cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$stage/translations/"
  licence qt libqt6core6
  licence qt-translations qt6-translations-l10n
  dll_dirs+=("$qt/bin")
}

# Where the DLLs the programs import come from: Qt's (added by stage_window) and the runtime of
# the mingw-w64 compiler the build used (the posix thread model's).
dll_dirs=()
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  path=$(x86_64-w64-mingw32-g++-posix -print-file-name=$dll)
  [ -f "$path" ] && dll_dirs+=("$(cd "$(dirname "$path")" && pwd)")
done

with_window=false
if stage_window; then
  with_window=true
elif $cli_only; then
  step "--cli-only: an installer without the window"
else
  fail "corvane.exe or the Windows Qt is missing from $build (build it with the Windows Qt, or pass --cli-only / WINDOWS_CLI_ONLY=1 for a command-line installer)"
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
# The file lists: NSIS installs and removes exactly these (folders deepest first).
files=$installer_dir/files.nsh
unfiles=$installer_dir/unfiles.nsh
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
  echo "RMDir \"$(windows_path "$dir")\"" >> "$unfiles"
done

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
  -DOUTFILE="$out" -DSTAGE="$stage" -DFILES="$files" -DUNFILES="$unfiles" \
  -DINSTALLED_KB="$(du -sk "$stage" | cut -f1)" "${window_define[@]}" \
  "$root/packaging/windows/corvane.nsi" || fail "makensis"
ms=$((($(date +%s%N) - start) / 1000000))
step "$(find "$stage" -type f | wc -l) files, $(du -sk "$stage" | cut -f1) KiB installed"
step "makensis took $((ms / 1000)).$(printf %03d $((ms % 1000))) s"
step "$out ($(stat -c %s "$out") bytes)"
