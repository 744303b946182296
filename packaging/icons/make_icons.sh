#!/usr/bin/env bash
# Draws the icon in the hicolor theme's sizes from the program's own 256x256 icon
# (resources/app/corvane.png), as 8-bit PNGs without time stamps so that a rerun gives the same
# bytes. Run it after changing the icon and commit the result. Needs ImageMagick.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_icon=$here/../../resources/app/corvane.png
for size in 16 22 24 32 48 64 128 256; do
  convert "$source_icon" -resize "${size}x${size}" -depth 8 -strip \
    -define png:exclude-chunks=date,time "$here/corvane-$size.png"
done
