# Shared by the tests that drive the built demo with real X input: a private Xvfb
# display without a window manager, the demo on it, and checks of the cells it
# writes with --dump-cells. Source it with the demo's path in $demo; it sets $window
# (the demo's window), $menu (the height above the grid's client area) and $work.
set -uo pipefail
work=$(mktemp -d)
xvfb_pid="" demo_pid=""
cleanup() {
  [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -s "$work/demo.log" ] && { echo "--- the demo's output:" >&2; cat "$work/demo.log" >&2; }
  exit 1
}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps installs it)"
done

# A display of our own: Xvfb picks a free number and tells it through a pipe.
exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 60 number <&3 || fail "the virtual display did not start"
exec 3>&-
export DISPLAY=":$number" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

"$demo" --dump-cells "$work/cells.txt" >"$work/demo.log" 2>&1 &
demo_pid=$!
window=$(timeout 120 xdotool search --sync --onlyvisible --name "TCalcora Component Demo" | head -1)
[ -n "$window" ] || fail "no demo window within 120 s"
timeout 60 xdotool windowfocus --sync "$window" || fail "cannot focus the demo window"
sleep 1  # the first paint and the focus settle

alive() { kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended while: $1"; }

# The grid's client area is the bottom 343 pixels of the window, below the menu bar;
# cell (1, 1) starts after the fixed column (64 + 1) and the fixed row (18 + 1).
eval "$(xdotool getwindowgeometry --shell "$window")"
menu=$((HEIGHT - 343))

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
