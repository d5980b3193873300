#!/usr/bin/env bash
# Start-up of the window program: `quillox FILE` on a clean 10 KB draft
# with EndToExit on (the job reports nothing, so the program ends without
# showing its window) against a bare Qt Widgets program that shows one
# label and quits (build/bench/bare_qt), best of 21 runs each, offscreen
# and under Xvfb. Goal: quillox within 1.2 times the bare program.
#
# It prints figures and exits 0 whether or not the goal is met; 2 when
# something could not be run.
# Usage: bench/quillox-startup.sh [BUILD_DIR]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
for p in bin/quillox bench/bare_qt; do
  [ -x "$build/$p" ] || { echo "$0: $build/$p not found; build first" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quillox-startup-bench.XXXXXX")
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/bin" "$work/run"
cp "$build/bin/quillox" "$build/bin/quillox-cli" "$build/bench/bare_qt" "$work/bin/"
sed -e 's/^ReturnRimA=.*\r$/ReturnRimA=100000\r/' -e 's/^ReturnRimM=.*\r$/ReturnRimM=71\r/' \
  -e 's/^EndToExit=.*\r$/EndToExit=1\r/' "$here/examples/QUILLOX.INI" > "$work/bin/QUILLOX.INI"
paragraphs=$(grep -av '^@' "$here/examples/reply.mpp" | tr -d '\r' | grep -av '^$')
: > "$work/run/small.mpp"
while [ "$(stat -c %s "$work/run/small.mpp")" -lt 10240 ]; do
  printf '%s\n' "$paragraphs" | sed 's/$/\r/' >> "$work/run/small.mpp"
done

export LC_ALL=C.UTF-8 XDG_RUNTIME_DIR="$work/xdg"
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"

# best RUNS COMMAND...: the best wall time in seconds of RUNS runs.
best() {
  local runs=$1 best="" t start end
  shift
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    (cd "$work/run" && timeout 60 "$@" > /dev/null 2>&1) || {
      echo "$0: $* failed" >&2
      exit 2
    }
    end=$(date +%s%N)
    [ -e "$work/run/small.ERR" ] && { echo "$0: the draft reported messages" >&2; exit 2; }
    t=$(( (end - start) / 1000 ))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  awk -v us="$best" 'BEGIN { printf "%.4f", us / 1e6 }'
}

row() {
  local platform=$1 bare gui
  bare=$(best 21 "$work/bin/bare_qt")
  gui=$(best 21 "$work/bin/quillox" small.mpp)
  printf '%-22s %10s %10s %8s\n' "$platform" "$bare" "$gui" \
    "$(awk -v a="$gui" -v b="$bare" 'BEGIN { printf "%.2f", a / b }')"
}

echo "quillox FILE (10 KB clean draft, EndToExit) against a bare Qt label, best wall times"
printf '%-22s %10s %10s %8s\n' "platform" "bare s" "quillox s" "ratio"
QT_QPA_PLATFORM=offscreen row offscreen

if command -v Xvfb > /dev/null; then
  exec 3< <(Xvfb -displayfd 4 -screen 0 1280x800x24 -nolisten tcp 4>&1 2>/dev/null & echo "pid $!"; wait)
  read -r _ xvfb_pid <&3
  read -r display <&3
  DISPLAY=":$display" QT_QPA_PLATFORM=xcb row "Xvfb (no window manager)"
else
  echo "Xvfb is not installed: no X11 figure"
fi
echo "goal: quillox at most 1.2 times the bare program"
