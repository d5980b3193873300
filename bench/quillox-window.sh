#!/usr/bin/env bash
# How much the window costs: `quillox FILE` (the window program, offscreen,
# EndToExit on, a job that reports nothing) against `quillox-cli FILE` on
# the same input with the same settings.
#
#   1. start-up: a clean 10 KB draft, best of 15 runs each (the window
#      program loads Qt and its sound libraries: a fixed cost per start);
#   2. a long run: the benchmark corpus (bench/data/prose.mpp when
#      bench/run.sh has made it, else a 40 MB draft made here from the
#      bundled example), best of 9 runs each (the page cache and a shared
#      machine make single runs vary by 20 %), and the run alone (less
#      the start-up of 1). Goal: the window's run no more than 10 %
#      slower than the terminal's.
#
# It prints figures and exits 0 whether or not the goal is met; 2 when
# something could not be run.
# Usage: bench/quillox-window.sh [BUILD_DIR]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
for p in quillox quillox-cli; do
  [ -x "$build/bin/$p" ] || { echo "$0: $build/bin/$p not found; build first" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quillox-window-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/run"
cp "$build/bin/quillox" "$build/bin/quillox-cli" "$work/bin/"
# The starting settings, with tolerances so wide that nothing is reported:
# a job with messages would leave the window open.
sed -e 's/^ReturnRimA=.*\r$/ReturnRimA=100000\r/' -e 's/^ReturnRimM=.*\r$/ReturnRimM=71\r/' \
  -e 's/^EndToExit=.*\r$/EndToExit=1\r/' "$here/examples/QUILLOX.INI" > "$work/bin/QUILLOX.INI"

# A clean 10 KB draft: the paragraphs of the bundled reply, again and again.
paragraphs=$(grep -av '^@' "$here/examples/reply.mpp" | tr -d '\r' | grep -av '^$')
: > "$work/run/small.mpp"
while [ "$(stat -c %s "$work/run/small.mpp")" -lt 10240 ]; do
  printf '%s\n' "$paragraphs" | sed 's/$/\r/' >> "$work/run/small.mpp"
done

if [ -s "$here/bench/data/prose.mpp" ]; then
  corpus_name="bench/data/prose.mpp"
  ln "$here/bench/data/prose.mpp" "$work/run/big.mpp" 2>/dev/null ||
    cp "$here/bench/data/prose.mpp" "$work/run/big.mpp"
else
  corpus_name="40 MB made from examples/reply.mpp (run bench/run.sh for the manual-page corpus)"
  : > "$work/run/big.mpp"
  for _ in $(seq 32); do cat "$work/run/small.mpp"; done > "$work/run/chunk"
  while [ "$(stat -c %s "$work/run/big.mpp")" -lt 40000000 ]; do
    cat "$work/run/chunk" >> "$work/run/big.mpp"
  done
fi
cat "$work/run/big.mpp" > /dev/null  # into the page cache

export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
export XDG_RUNTIME_DIR="$work/xdg"
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"

# best RUNS PROGRAM FILE: the best wall time in seconds of RUNS runs.
best() {
  local runs=$1 program=$2 file=$3 best="" t start end status
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    status=0
    (cd "$work/run" && timeout 600 "$work/bin/$program" "$file" > /dev/null 2>&1) || status=$?
    end=$(date +%s%N)
    if [ "$status" -ne 0 ]; then
      echo "$0: $program $file ended with status $status" >&2
      exit 2
    fi
    if [ -e "$work/run/${file%.*}.ERR" ]; then
      echo "$0: $program $file reported messages; the figures would not compare" >&2
      exit 2
    fi
    t=$(( (end - start) / 1000 ))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  awk -v us="$best" 'BEGIN { printf "%.4f", us / 1e6 }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%+.1f %%", (a / b - 1) * 100 }'; }

small_cli=$(best 15 quillox-cli small.mpp)
small_gui=$(best 15 quillox small.mpp)
big_size=$(stat -c %s "$work/run/big.mpp")
big_cli=$(best 9 quillox-cli big.mpp)
big_gui=$(best 9 quillox big.mpp)

echo "quillox (window, offscreen) against quillox-cli, best wall times"
printf '%-34s %10s %10s %10s\n' "input" "cli s" "window s" "window"
printf '%-34s %10s %10s %10s\n' "clean draft $(stat -c %s "$work/run/small.mpp") B" \
  "$small_cli" "$small_gui" "$(ratio "$small_gui" "$small_cli")"
printf '%-34s %10s %10s %10s\n' "corpus $((big_size / 1000000)) MB" "$big_cli" "$big_gui" \
  "$(ratio "$big_gui" "$big_cli")"
# The run alone: the corpus time less the start-up (the clean draft's time).
run_cli=$(awk -v a="$big_cli" -v b="$small_cli" 'BEGIN { printf "%.4f", a - b }')
run_gui=$(awk -v a="$big_gui" -v b="$small_gui" 'BEGIN { printf "%.4f", a - b }')
printf '%-34s %10s %10s %10s\n' "corpus run without start-up" "$run_cli" "$run_gui" \
  "$(ratio "$run_gui" "$run_cli")"
echo "corpus: $corpus_name"
awk -v a="$run_gui" -v b="$run_cli" 'BEGIN {
  printf "goal: the window run at most 10 %% slower than the terminal run: %s\n",
         (a <= b * 1.10) ? "met" : "NOT met" }'
