#!/usr/bin/env bash
# Wall time of the mail assist from starting `crvl FILE` to its page
# reaching the browser, for a 10 KB post input (the formatter child
# included) and for a mail that needs no formatting. The browser is a
# recording stand-in that notes the time it was started; crvl is ended
# after each run. Also times the formatter alone on the same draft: the
# plain mail's figure is crvl's own share (start of Qt and the window, the
# reading, the page), the difference to the draft's is the formatter's.
# A measurement: it prints figures and exits 0 whatever they are.
# Runs under a private Xvfb with the openbox window manager, as on a
# desktop (the window is mapped and painted); CRVL_BENCH_OFFSCREEN=1 uses
# Qt's offscreen platform instead.
# Usage: bench/crvl-page.sh [BUILD_DIR] [RUNS]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
runs=${2:-7}
for f in crvl quillox; do
  [ -x "$build/bin/$f" ] || { echo "$0: $build/bin/$f not found; build first" >&2; exit 2; }
done
. "$here/bench/x-display.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/crvl-bench.XXXXXX")
trap 'stop_x_display; rm -rf "$work"' EXIT
if [ "${CRVL_BENCH_OFFSCREEN:-0}" = 1 ]; then
  export QT_QPA_PLATFORM=offscreen
  platform="Qt offscreen"
else
  start_x_display
  platform="Xvfb + openbox, Qt xcb"
fi
# The pages go where a desktop session keeps them.
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
cp "$build/bin/crvl" "$build/bin/quillox" "$work/"
sed 's/^EndToExit=0/EndToExit=1/' "$here/examples/QUILLOX.INI" > "$work/QUILLOX.INI"
cat > "$work/browser" <<'SH'
#!/bin/sh
date +%s%N > "$(dirname "$0")/opened"
SH
chmod +x "$work/browser"
printf '[Setting]\r\nBrowser=%s\r\n' "$work/browser" > "$work/CRVL.INI"

mail="$work/メール/下書き"
mkdir -p "$mail"
# A 10 KB draft: header, then paragraphs of Japanese prose to be wrapped.
{
  printf 'tanaka@example.jp\r\n見積書の件\r\n\r\n田中さん\r\n\r\n'
  for _ in $(seq 1 68); do
    printf 'お問い合わせありがとうございます。ご質問の件について、以下のとおりお答えします。段落は一行に書いておけば、整形のときに七十一桁で折り返されます。\r\n\r\n'
  done
  printf '以上です。\r\n'
} | iconv -f UTF-8 -t CP932 > "$mail/draft.mpp"
# The same mail, formatted once, read directly.
cp "$mail/draft.mpp" "$mail/plain-source.mpp"
(cd "$work" && ./quillox "$mail/plain-source.mpp" 2>/dev/null)
mv "$mail/plain-source.TXT" "$mail/plain.txt"

now() { date +%s%N; }

# One run: milliseconds from start to the browser's note.
page_run() {
  rm -f "$work/opened" "$mail/draft.TXT" "$mail/draft.ERR"
  local start pid
  start=$(now)
  "$work/crvl" "$1" 2>/dev/null &
  pid=$!
  for _ in $(seq 1 1000); do
    [ -s "$work/opened" ] && break
    sleep 0.005
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ -s "$work/opened" ] || { echo "no page reached the browser" >&2; return 1; }
  echo $((($(cat "$work/opened") - start) / 1000000))
}

formatter_run() {
  rm -f "$mail/draft.TXT"
  local start
  start=$(now)
  (cd "$work" && ./quillox "$mail/draft.mpp" 2>/dev/null)
  echo $((($(now) - start) / 1000000))
}

stats() {  # stats LABEL VALUES...: best and median
  local label=$1
  shift
  local sorted
  sorted=$(printf '%s\n' "$@" | sort -n)
  local best median
  best=$(echo "$sorted" | head -1)
  median=$(echo "$sorted" | sed -n "$(((${#} + 1) / 2))p")
  printf '%-44s best %4d ms   median %4d ms   (%d runs)\n' "$label" "$best" "$median" "$#"
}

size=$(stat -c %s "$mail/draft.mpp")
echo "== crvl: start to page in the browser ($(nproc) cores, $platform)"
a=() b=() c=()
for _ in $(seq 1 "$runs"); do a+=("$(page_run "$mail/draft.mpp")"); done
for _ in $(seq 1 "$runs"); do b+=("$(page_run "$mail/plain.txt")"); done
for _ in $(seq 1 "$runs"); do c+=("$(formatter_run)"); done
stats "crvl draft.mpp ($size bytes, formatter child)" "${a[@]}"
stats "crvl plain.txt (no formatting)" "${b[@]}"
stats "quillox alone on draft.mpp" "${c[@]}"
