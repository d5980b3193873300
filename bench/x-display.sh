# Sourced by the crvl benchmarks: a private X server (Xvfb, display picked
# by the server itself) with a window manager (openbox), as a desktop
# user has them. Sets DISPLAY and QT_QPA_PLATFORM=xcb; stops both at exit
# through the caller's EXIT trap calling stop_x_display.
start_x_display() {
  command -v Xvfb >/dev/null || { echo "$0: Xvfb not found" >&2; exit 2; }
  local fifo
  fifo=$(mktemp -u "${TMPDIR:-/tmp}/crvl-bench-display.XXXXXX")
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  local number
  read -r number <"$fifo"
  rm -f "$fifo"
  export DISPLAY=":$number" QT_QPA_PLATFORM=xcb
  if command -v openbox >/dev/null; then
    openbox >/dev/null 2>&1 &
    wm_pid=$!
    sleep 0.5
  else
    echo "$0: openbox not found (apt-get install openbox): no window manager" >&2
  fi
}

stop_x_display() {
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null || true
}
