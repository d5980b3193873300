#!/usr/bin/env bash
# Pictures of the mail assist's windows (main window with a processed mail,
# settings dialog, About box) under a virtual X display with the Japanese
# font, into docs/screenshots/. The mail is a draft in a deep Japanese
# directory, formatted by the real quillox first.
# Usage: tools/screenshot-crvl.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
out=${2:-$here/docs/screenshots}
mkdir -p "$out"
out=$(cd "$out" && pwd)
shots=$build/tools/crvl_screenshots
for f in "$shots" "$build/bin/quillox"; do
  [ -x "$f" ] || { echo "$0: $f not found; build first" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/crvl-shots.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The assist finds the formatter and its settings in its own directory.
cp "$build/bin/quillox" "$work/quillox"
sed 's/^EndToExit=0/EndToExit=1/' "$here/examples/QUILLOX.INI" > "$work/QUILLOX.INI"
printf '[Setting]\r\nUseHandle=1\r\nHandleName=ひろし\r\nHandlePos=40\r\nBrowser=true\r\n' |
  iconv -f UTF-8 -t CP932 > "$work/CRVL.INI"
drafts="$work/メール/取引先/株式会社みなと商事/2026年/下書き"
mkdir -p "$drafts"
{
  printf 'tanaka@example.jp\r\n'
  printf '見積書の件 & ご質問\r\n'
  printf '\r\n'
  printf '田中さん\r\n'
  printf '\r\n'
  printf 'お問い合わせありがとうございます。確認したところ、見積書は旧価格表（三月版）で作っていました。新しい価格表は四月一日から使っています。\r\n'
  printf '@sep(=,お答え,c)\r\n'
  printf '正しい金額の見積書を改めてお送りします。<b>太字</b> にはなりません & そのまま表示されます。\r\n'
  printf '今後ともよろしくお願いいたします。\r\n'
} | iconv -f UTF-8 -t CP932 > "$drafts/見積書についてのご返信.mpp"

# A formatter that never ends, for the pictures of the wait and its stop.
stuck="$work/stuck"
mkdir -p "$stuck"
cp "$work/QUILLOX.INI" "$work/CRVL.INI" "$stuck/"
printf '#!/bin/sh\nexec sleep 600\n' > "$stuck/quillox"
chmod +x "$stuck/quillox"

# Under a private Xvfb with a window manager, as a desktop user sees them.
. "$here/bench/x-display.sh"
trap 'stop_x_display; rm -rf "$work"' EXIT
start_x_display
LANG=ja_JP.UTF-8 "$shots" "$work" "$drafts/見積書についてのご返信.mpp" "$out" "$stuck"
ls -l "$out"/crvl-main.png "$out"/crvl-settings.png "$out"/crvl-about.png \
  "$out"/crvl-busy.png "$out"/crvl-stop-question.png "$out"/crvl-stopped.png
