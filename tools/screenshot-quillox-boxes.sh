#!/usr/bin/env bash
# Pictures of the formatter's message boxes as a user meets them: under a
# virtual X display (Xvfb) with a window manager (openbox), Japanese
# desktop language, into docs/screenshots/box-*.png:
#   box-open-directory.png  a directory named like a draft, on the command line
#   box-open-fifo.png       a named pipe named like a draft
#   box-no-sound-device.png a good sound file and no audio server
#   box-ini-read-only.png   設定保存 with a read-only QUILLOX.INI (pressed
#                           with xdotool)
#   box-save-position.png   設定保存's question, with Qt's buttons in Japanese
# Usage: tools/screenshot-quillox-boxes.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
out=${2:-$here/docs/screenshots}
mkdir -p "$out"
out=$(cd "$out" && pwd)
for tool in Xvfb openbox xdotool import; do
  command -v "$tool" > /dev/null || { echo "$0: $tool is not installed" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quillox-boxes.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2> /dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/bin/../lib"
cp "$build/bin/quillox" "$work/bin/"
exec 3< <(Xvfb -displayfd 4 -screen 0 1024x640x24 -nolisten tcp 4>&1 2> /dev/null)
read -r display <&3
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb LANG=ja_JP.UTF-8 LANGUAGE=ja
export PULSE_SERVER=unix:/nonexistent/quillox-screenshots XDG_RUNTIME_DIR="$work/xdg"
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
pids+=("$(pgrep -n Xvfb)")
openbox --sm-disable > /dev/null 2>&1 &
pids+=("$!")
sleep 0.5

# shot NAME [TITLE]: waits for the box (a window titled 警告, or TITLE)
# and takes the screen.
shot() {
  for _ in $(seq 100); do
    xdotool search --name "^${2:-警告}\$" > /dev/null 2>&1 && break
    sleep 0.1
  done
  sleep 0.5
  import -window root "$out/$1"
  echo "$out/$1"
}

# run ARGS...: quillox in the background, its pid in $app.
run() {
  (cd "$work" && exec "$work/bin/quillox" "$@") > /dev/null 2>&1 &
  app=$!
}
finish() {
  kill "$app" 2> /dev/null || true
  wait "$app" 2> /dev/null || true
}

printf '[Other]\r\nRunNormal=1\r\n' > "$work/bin/QUILLOX.INI"
mkdir "$work/下書き.mpp"
run "$work/下書き.mpp"; shot box-open-directory.png; finish
mkfifo "$work/パイプ.mpp"
run "$work/パイプ.mpp"; shot box-open-fifo.png; finish

# A short WAV: the RIFF header and a little silence.
printf 'RIFF\x2c\x01\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00\x80\x3e\x00\x00\x02\x00\x10\x00data\x08\x01\x00\x00' > "$work/bin/chime.wav"
head -c 264 /dev/zero >> "$work/bin/chime.wav"
mkdir -p "$work/lib/quillox"
cp "$build/lib/quillox/libquillox_sound.so" "$work/lib/quillox/"
printf '[File]\r\nwavefile=chime.wav\r\n[Other]\r\nRunNormal=1\r\n' > "$work/bin/QUILLOX.INI"
run; shot box-no-sound-device.png; finish

# save_box NAME TITLE: presses 設定保存 in a new window and takes its box.
save_box() {
  run
  for _ in $(seq 100); do
    window=$(xdotool search --name 'Pennisk' 2> /dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  sleep 0.5
  # The focus starts on About (the first in the tab order); 設定保存 is next.
  xdotool windowfocus --sync "$window" 2> /dev/null || true
  xdotool key --window "$window" Tab space
  shot "$1" "$2"
  finish
}
printf '[Other]\r\nRunNormal=1\r\n' > "$work/bin/QUILLOX.INI"
chmod 0444 "$work/bin/QUILLOX.INI"
save_box box-ini-read-only.png 警告
chmod 0644 "$work/bin/QUILLOX.INI"
save_box box-save-position.png 確認
