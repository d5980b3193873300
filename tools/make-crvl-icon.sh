#!/usr/bin/env bash
# Draws the icon of the mail assist (assist/crvl.png, 64 x 64): a sheet of
# mail paper with text lines on a blue tile, and a sealed envelope flap.
# Run again after changing the drawing; the PNG is committed.
set -euo pipefail
out=$(cd "$(dirname "$0")/.." && pwd)/assist/crvl.png
convert -size 64x64 xc:none \
  -fill '#2f6db5' -stroke '#1d4a80' -strokewidth 2 -draw 'roundrectangle 2,2 61,61 10,10' \
  -fill '#fdfbf3' -stroke '#c9c2a8' -strokewidth 1 -draw 'rectangle 14,8 49,40' \
  -stroke '#7a8799' -strokewidth 2 \
  -draw 'line 19,15 44,15' -draw 'line 19,21 44,21' -draw 'line 19,27 38,27' \
  -fill '#ffffff' -stroke '#c9c2a8' -strokewidth 1 -draw 'polygon 8,30 56,30 56,56 8,56' \
  -fill '#e8e4d6' -draw 'polygon 8,30 32,46 56,30 56,33 32,49 8,33' \
  -fill '#c0392b' -stroke '#8e2a20' -draw 'circle 32,46 37,46' \
  "PNG32:$out"
echo "$out"
