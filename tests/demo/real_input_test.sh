#!/usr/bin/env bash
# The built demo program on a private virtual X display, driven with real X key and
# mouse events as a user's keyboard sends them (Shift down for + and *): click cell
# (1, 1), type three entries; put a combo box and a spin edit into cell (2, 1) with
# Execute Method, leave that cell, enter it again and type; end through File > Exit.
# The program must live until
# then and exit with 0, and the texts it shows (written by --dump-cells) must hold
# the three results.
# Usage: real_input_test.sh <calcora_demo>
set -uo pipefail
demo=$1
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
xdotool mousemove --window "$window" 97 $((menu + 28)) click 1
alive "clicking cell (1, 1)"
for entry in 1234 "=1+2" "=A1*2"; do
  xdotool type --delay 60 --window "$window" "$entry"
  alive "typing $entry"
  xdotool key --delay 60 --window "$window" Down
  alive "leaving $entry"
done
sleep 0.5

# Two controls in one cell: on cell (2, 1), MakeComboBox then MakeSpinEdit, each typed
# into the method list (which picks the item typed in full when the field is left)
# and run with Execute Method. Then the cell is left with a click on cell (1, 1),
# entered again with Right, and typed into.
method_list=(441 $((menu + 44)))  # ComboBox1, in the panel right of the grid
execute=(441 $((menu + 66)))      # Button1, below it
xdotool mousemove --window "$window" 162 $((menu + 28)) click 1
alive "clicking cell (2, 1)"
for method in MakeComboBox MakeSpinEdit; do
  xdotool mousemove --window "$window" "${method_list[@]}" click 1
  xdotool key --delay 60 --window "$window" ctrl+a
  xdotool type --delay 60 --window "$window" "$method"
  alive "typing $method into the method list"
  xdotool mousemove --window "$window" "${execute[@]}" click 1
  alive "executing $method"
  sleep 0.3
done
# Row 1 only grew with the controls: cell (1, 1) is where it was.
xdotool mousemove --window "$window" 97 $((menu + 28)) click 1
alive "leaving the cell with the two controls"
xdotool key --delay 100 --window "$window" Right
alive "entering the cell with the two controls again"
xdotool type --delay 60 --window "$window" 7
alive "typing into the cell with the two controls"
sleep 0.5

# File > Exit through its access keys.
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
code=$?
demo_pid=""
[ "$code" -eq 0 ] || fail "the demo exited with $code"

expect() {
  grep -qxF "$(printf '%s\t%s\t%s' "$1" "$2" "$3")" "$work/cells.txt" ||
    { echo "--- cells:" >&2; cat "$work/cells.txt" >&2; fail "cell ($1, $2) does not show $3"; }
}
[ -f "$work/cells.txt" ] || fail "no cells were written"
expect 1 1 "1,234.00"
expect 1 2 "3.00"
expect 1 3 "2,468.00"
echo "PASS: the demo took real input and ended through File > Exit"
