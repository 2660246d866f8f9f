#!/usr/bin/env bash
# The built demo program on a private virtual X display, driven with real X key and
# mouse events as a user's keyboard sends them (Shift down for + and *): click cell
# (1, 1), type three entries; put a combo box and a spin edit into cell (2, 1) with
# Execute Method, leave that cell, enter it again and type; end through File > Exit.
# The program must live until
# then and exit with 0, and the texts it shows (written by --dump-cells) must hold
# the three results.
# Usage: real_input_test.sh <calcora_demo>
demo=$1
# shellcheck source=x_session.sh
source "$(dirname "$0")/x_session.sh"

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

exit_demo
expect 1 1 "1,234.00"
expect 1 2 "3.00"
expect 1 3 "2,468.00"
echo "PASS: the demo took real input and ended through File > Exit"
