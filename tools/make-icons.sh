#!/usr/bin/env bash
# Rasterises the two programs' icons (formatter/resources/quillox.svg,
# assist/crvl.svg) into the PNG sizes a desktop's icon theme asks for:
# packaging/icons/SIZExSIZE/NAME.png. Run again after changing a drawing;
# the PNGs are committed, so building needs no SVG renderer.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
for name in quillox crvl; do
  case $name in
    quillox) svg=$top/formatter/resources/quillox.svg ;;
    crvl) svg=$top/assist/crvl.svg ;;
  esac
  for size in 16 24 32 48 64 128 256; do
    out=$top/packaging/icons/${size}x${size}/$name.png
    mkdir -p "$(dirname "$out")"
    rsvg-convert --width "$size" --height "$size" --keep-aspect-ratio "$svg" --output "$out"
    echo "$out"
  done
done
