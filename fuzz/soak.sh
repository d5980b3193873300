#!/usr/bin/env bash
# Soaks the formatter: 100,000 random jobs through quillox-cli from several
# workers at once (fuzz/soak.py), then random jobs of the engine in one
# long-lived process on real files (quillox-soak, fuzz/soak_driver.cc,
# built with clang, ASan and UBSan) that counts its file descriptors and
# watches its memory. Fails on any crash, signal, exit status above 2,
# hang, sanitizer report, leaked descriptor, growing memory or a run whose
# files do not fit its exit status.
#
# Usage: fuzz/soak.sh [-n JOBS] [-w WORKERS] [-s SEED] [-b BUILD] [-d DRIVER_JOBS]
#   -n  files formatted through quillox-cli (default 100000)
#   -w  worker processes (default: the number of cores)
#   -s  random seed (default 1)
#   -b  build directory holding bin/quillox-cli (default build)
#   -d  jobs of the in-process driver (default 20000); it is built in
#       build-fuzz with clang (see fuzz/run.sh)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
jobs=100000
workers=$(nproc)
seed=1
build=$root/build
driver_jobs=20000
while getopts "n:w:s:b:d:" opt; do
  case $opt in
    n) jobs=$OPTARG ;;
    w) workers=$OPTARG ;;
    s) seed=$OPTARG ;;
    b) build=$OPTARG ;;
    d) driver_jobs=$OPTARG ;;
    *) sed -n '10,16p' "$0" >&2; exit 2 ;;
  esac
done

cli=$build/bin/quillox-cli
[ -x "$cli" ] || { echo "fuzz/soak.sh: $cli not found; build the project first" >&2; exit 2; }

status=0
python3 "$here/soak.py" --cli "$cli" --ini "$root/examples/QUILLOX.INI" --jobs "$jobs" \
  --workers "$workers" --seed "$seed" || status=1

fuzz_build=$root/build-fuzz
cxx=clang++
if [ -f "$fuzz_build/CMakeCache.txt" ]; then
  cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$fuzz_build/CMakeCache.txt")
fi
cmake -S "$root" -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="$cxx" -DQUILLOX_FUZZ=ON -DQUILLOX_BUILD_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="-fno-sanitize-recover=all" >/dev/null
ninja -C "$fuzz_build" quillox-soak >/dev/null
# A small quarantine, so that the memory figures show the engine and not
# AddressSanitizer's store of freed blocks.
ASAN_OPTIONS=quarantine_size_mb=16:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1 \
  "$fuzz_build/bin/quillox-soak" --jobs "$driver_jobs" --seed "$seed" || status=1
exit $status
