#!/usr/bin/env bash
# Time and memory of the mail assist on mails at its size limit (32 MiB):
# Japanese prose in lines of 80 bytes, the same as one single line, and
# ASCII lines. Each run is `crvl FILE` until its page reaches a recording
# browser, under a private Xvfb with the openbox window manager; memory is
# the peak resident size (GNU time). A measurement: it prints figures and
# exits 0 whatever they are.
# Usage: bench/crvl-bigmail.sh [BUILD_DIR]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
[ -x "$build/bin/crvl" ] || { echo "$0: $build/bin/crvl not found; build first" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "$0: GNU time (/usr/bin/time) not found" >&2; exit 2; }
. "$here/bench/x-display.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/crvl-bigmail.XXXXXX")
trap 'stop_x_display; rm -rf "$work"' EXIT
start_x_display
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
cp "$build/bin/crvl" "$work/"
cat > "$work/browser" <<'SH'
#!/bin/sh
date +%s%N > "$(dirname "$0")/opened"
SH
chmod +x "$work/browser"
printf '[Setting]\r\nBrowser=%s\r\n' "$work/browser" > "$work/CRVL.INI"

limit=$((32 * 1024 * 1024))
python3 - "$work" "$limit" <<'PY'
import sys
work, limit = sys.argv[1], int(sys.argv[2])
head = "x@y.z\r\n見積書の件\r\n".encode("cp932")
def fill(unit, name, line_end):
    room = limit - len(head) - 2
    body = (unit * (room // len(unit) + 1))[:room]
    if not line_end:
        body = body[:room - (room % 2)]   # whole double-byte characters
    open(f"{work}/{name}", "wb").write(head + body + b"\r\n")
ja = "お問い合わせありがとうございます。ご質問の件について以下のとおりです。".encode("cp932")
fill(ja[:78] + b"\r\n", "ja-lines.txt", True)
fill("日本語の長い一行".encode("cp932"), "ja-one-line.txt", False)
fill(b"a" * 78 + b"\r\n", "ascii-lines.txt", True)
PY

run() {
  rm -f "$work/opened"
  local start pid
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$work/rss" "$work/crvl" "$1" 2>/dev/null &
  pid=$!
  for _ in $(seq 1 3000); do
    [ -s "$work/opened" ] && break
    sleep 0.01
  done
  local ms=$((($(cat "$work/opened") - start) / 1000000))
  # The time wrapper's child is crvl itself.
  kill "$(pgrep -P "$pid")" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  local kb mb
  kb=$(cat "$work/rss")
  mb=$((kb / 1024))
  printf '%-18s %6d ms   peak %5d MB   %4.1f x the file\n' "$(basename "$1")" "$ms" "$mb" \
    "$(echo "$kb * 1024 / $(stat -c %s "$1")" | bc -l)"
}

echo "== crvl on mails at the size limit ($((limit / 1048576)) MiB; $(nproc) cores, Xvfb + openbox, Qt xcb)"
for f in ja-lines.txt ja-one-line.txt ascii-lines.txt; do run "$work/$f"; done
