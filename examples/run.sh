#!/usr/bin/env bash
# Formats the bundled example: a received mail through the pri run (it
# becomes the start of a reply) and a reply draft through the post run.
# Usage: examples/run.sh [BUILD_DIR]   (default: build)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
cli=$(cd "$build" && pwd)/bin/quillox-cli
[ -x "$cli" ] || { echo "examples/run.sh: $cli not found; build the project first" >&2; exit 2; }

# The runs write their output beside their input: work on a copy.
work=$(mktemp -d "${TMPDIR:-/tmp}/quillox-example.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$here"/QUILLOX.INI "$here"/received.txt "$here"/reply.mpp "$here"/sign.mpp "$work"/
cd "$work"

show() {  # show FILE: print a Shift_JIS file as UTF-8, with a heading
  echo "=== $1 ==="
  iconv -f CP932 -t UTF-8 "$1" | tr -d '\r'
  echo
}

status=0
show received.txt
"$cli" --ini QUILLOX.INI received.txt || status=$?
show received.OUT

show reply.mpp
"$cli" --ini QUILLOX.INI reply.mpp || status=$?
show reply.TXT
if [ -e reply.ERR ]; then show reply.ERR; fi

# 1 means the run reported lines that are too long or too short: the
# example still formatted. Only 2 is a failure.
[ "$status" -le 1 ]
