#!/usr/bin/env bash
# Builds the fuzz targets with clang (ASan + UBSan, every sanitizer finding
# fatal) and runs each of them for a while; fails when any target finds a
# crash, a failed check, a leak, a timeout or an out-of-memory input.
#
# Usage: fuzz/run.sh [-t SECONDS] [-j JOBS] [-b BUILD_DIR] [TARGET...]
#   -t  seconds each target runs (default 60)
#   -j  processes per target (libFuzzer -fork; default 1)
#   -b  build directory (default build-fuzz beside this script's parent)
#   TARGET  e.g. fuzz_post_run; default every target
# All targets run at the same time. New inputs go to BUILD_DIR/fuzz-work/
# (the seeds in fuzz/corpus/ are only read); crash inputs to
# BUILD_DIR/fuzz-artifacts/; logs to BUILD_DIR/fuzz-logs/. To replay one
# input: BUILD_DIR/bin/fuzz_post_run FILE (a failed check prints what).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
seconds=60
jobs=1
build=$root/build-fuzz
while getopts "t:j:b:" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    b) build=$OPTARG ;;
    *) sed -n '6,14p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

cxx=${CXX:-}
if [ -z "$cxx" ] && [ -f "$build/CMakeCache.txt" ]; then
  # Keep the compiler of an existing build: changing it would reset the cache.
  cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
fi
if [ -z "$cxx" ]; then
  for c in clang++-14 clang++; do
    if command -v "$c" >/dev/null; then cxx=$c; break; fi
  done
fi
[ -n "$cxx" ] || { echo "fuzz/run.sh: clang++ not found" >&2; exit 2; }

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="$cxx" -DQUILLOX_FUZZ=ON -DQUILLOX_BUILD_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="-fno-sanitize-recover=all" >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_read_token fuzz_parse_call fuzz_post_run fuzz_post_run_reference fuzz_post_run_utf8
           fuzz_pri_run fuzz_profile_file fuzz_read_mail fuzz_mail_page)
fi
if ! ninja -C "$build" "${targets[@]}" >"$build/fuzz-build.log" 2>&1; then
  tail -n 40 "$build/fuzz-build.log" >&2
  echo "fuzz/run.sh: the fuzz targets did not build (log: $build/fuzz-build.log)" >&2
  exit 1
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:allocator_may_return_null=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
mkdir -p "$build/fuzz-work" "$build/fuzz-artifacts" "$build/fuzz-logs"

pids=()
for t in "${targets[@]}"; do
  work=$build/fuzz-work/$t
  mkdir -p "$work"
  args=(-max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$build/fuzz-artifacts/$t-")
  case $t in
    fuzz_post_run | fuzz_post_run_reference) args+=(-max_len=16384 -dict="$here/post_run.dict") ;;
    fuzz_pri_run) args+=(-max_len=16384) ;;
    fuzz_read_mail | fuzz_mail_page) args+=(-max_len=4096) ;;
  esac
  if [ "$jobs" -gt 1 ]; then args+=(-fork="$jobs"); fi
  seeds=$here/corpus/$t
  "$build/bin/$t" "${args[@]}" "$work" ${seeds:+"$seeds"} >"$build/fuzz-logs/$t.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then result=ok; else result=FAILED; status=1; fi
  # The last status line libFuzzer printed: "#<executions> ... exec/s: ...".
  last=$(grep -E '^#[0-9]+' "$build/fuzz-logs/$t.log" | tail -1 || true)
  printf '%-18s %-6s %s\n' "$t" "$result" "${last:-(no status line)}"
  if [ "$result" = FAILED ]; then
    grep -E 'CHECK FAILED|ERROR: |SUMMARY|Test unit written' "$build/fuzz-logs/$t.log" | head -5
  fi
done
exit $status
