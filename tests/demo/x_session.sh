# Shared by the tests that drive the built demo with real X input: a private Xvfb
# display without a window manager (tests/x_session.sh), the demo on it writing its
# cells with --dump-cells, and checks of those cells. Source it with the demo's path
# in $demo; it sets $window (the demo's window), $menu (the height above the grid's
# client area) and $work.
set -uo pipefail
# shellcheck source=../x_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/../x_session.sh"
fail() { calcora_fail "$@"; }

calcora_start_display
calcora_start_demo "$demo" --dump-cells "$work/cells.txt"

alive() { kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended while: $1"; }

# File > Exit through its access keys; the demo must end with 0 within 60 s.
exit_demo() {
  xdotool key --delay 100 alt+f
  sleep 1
  alive "opening the File menu"
  xdotool key --delay 100 x
  for _ in $(seq 1 600); do
    kill -0 "$demo_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$demo_pid" 2>/dev/null && fail "File > Exit did not end the program within 60 s"
  wait "$demo_pid"
  local code=$?
  demo_pid=""
  [ "$code" -eq 0 ] || fail "the demo exited with $code"
  [ -f "$work/cells.txt" ] || fail "no cells were written"
}

# expect COL ROW TEXT: the demo showed TEXT in cell (COL, ROW) when it ended.
expect() {
  grep -qxF "$(printf '%s\t%s\t%s' "$1" "$2" "$3")" "$work/cells.txt" ||
    { echo "--- cells:" >&2; cat "$work/cells.txt" >&2; fail "cell ($1, $2) does not show $3"; }
}
