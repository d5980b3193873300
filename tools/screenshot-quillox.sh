#!/usr/bin/env bash
# Pictures of the formatter's windows (main, report, busy panel, About)
# under a virtual X display with the Japanese font, into docs/screenshots/.
# The report window shows the messages of a real job on a draft in a deep
# Japanese directory.
# Usage: tools/screenshot-quillox.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
out=${2:-$here/docs/screenshots}
mkdir -p "$out"
out=$(cd "$out" && pwd)
[ -x "$build/bin/quillox" ] || { echo "$0: $build/bin/quillox not found; build first" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/quillox-shots.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The program finds its settings beside itself: a copy with its own INI.
cp "$build/bin/quillox" "$work/quillox"
cp "$here/examples/QUILLOX.INI" "$work/QUILLOX.INI"
printf '[Other]\r\nRunNormal=1\r\n' >> "$work/QUILLOX.INI"
drafts="$work/メール/取引先/下書き"
mkdir -p "$drafts"
{
  printf 'お問い合わせありがとうございます。\r\n'
  printf 'https://example.org/very/long/address/that/cannot/be/wrapped/anywhere/at/all/index.html\r\n'
  printf '@sep(=,ご質問,x)\r\n'
} | iconv -f UTF-8 -t CP932 > "$drafts/見積書のお返事.mpp"

cd "$work"
QT_QPA_PLATFORM=xcb QUILLOX_SCREENSHOTS="$out" \
  xvfb-run -a -s '-screen 0 1280x800x24' "$work/quillox" "$drafts/見積書のお返事.mpp"
ls -l "$out"/main.png "$out"/report.png "$out"/busy.png "$out"/about.png
