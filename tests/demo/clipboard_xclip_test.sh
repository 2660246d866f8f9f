#!/usr/bin/env bash
# The built demo program and another X client sharing the clipboard on a private
# virtual X display: cells typed and copied in the demo (real X keys through xdotool)
# are read by xclip in all three forms; text and an HTML table put there by xclip, as
# LibreOffice Calc writes them, paste into the demo's grid with Ctrl+V; Ctrl+Z,
# Ctrl+Shift+Z and Edit > Undo take steps back and bring them again.
# Usage: clipboard_xclip_test.sh <calcora_demo>
demo=$1
# shellcheck source=x_session.sh
source "$(dirname "$0")/x_session.sh"
calcora_need xclip

# The grid's client area is the bottom 343 pixels of the window; cell (c, r) is
# 65 pixels a column and 19 a row from the middle of cell (1, 1).
click_cell() {
  xdotool mousemove --window "$window" $((97 + 65 * ($1 - 1))) $((menu + 28 + 19 * ($2 - 1))) click 1
  alive "clicking cell ($1, $2)"
}
clip() { timeout 20 xclip -selection clipboard -o "$@"; }

click_cell 1 1
for entry in 1234 "=A1*2"; do
  xdotool type --delay 60 --window "$window" "$entry"
  xdotool key --delay 60 --window "$window" Down
  alive "typing $entry"
done
click_cell 1 1
xdotool key --delay 100 --window "$window" shift+Down ctrl+c
alive "copying"
sleep 0.5

targets=$(clip -t TARGETS) || fail "xclip found no clipboard owner"
for target in text/plain text/html application/x-calcora-cells; do
  grep -qxF "$target" <<<"$targets" || fail "the clipboard offers no $target (offers: $targets)"
done
[ "$(clip -t text/plain)" = "$(printf '1,234.00\n2,468.00')" ] ||
  fail "text/plain holds: $(clip -t text/plain | od -c | head)"
html=$(clip -t text/html)
grep -q '<table' <<<"$html" && grep -q '<td>1,234.00</td>' <<<"$html" &&
  grep -q '<td>2,468.00</td>' <<<"$html" || fail "text/html holds: $html"
clip -t application/x-calcora-cells >"$work/cells.cbor"
grep -qaF '=A1*2' "$work/cells.cbor" || fail "the grid's own form lacks the formula =A1*2"

# Text as a spreadsheet writes it: tab-separated, a field with a quote in quotes.
printf '5\t"say ""hi"""\nHello, world\t=2*3\n' | xclip -selection clipboard -i
sleep 0.3
click_cell 3 1
xdotool key --delay 100 --window "$window" ctrl+v
alive "pasting text"
# An HTML table, as LibreOffice Calc puts it beside the text.
printf '%s' '<html><body><table cellspacing="0" border="0"><tr><td height="17" align="right" sdval="7" sdnum="1033;">7</td><td align="left">a&amp;b</td></tr></table></body></html>' |
  xclip -selection clipboard -t text/html -i
sleep 0.3
click_cell 3 4
xdotool key --delay 100 --window "$window" ctrl+v
alive "pasting an HTML table"
sleep 0.5

# Undo and redo as a user reaches them: the keys, then the Edit menu.
xdotool key --delay 150 --window "$window" ctrl+z  # the table's paste taken back
alive "undoing the paste"
xdotool key --delay 150 --window "$window" ctrl+shift+z  # and brought again
alive "redoing the paste"
click_cell 1 2
xdotool key --delay 150 --window "$window" Delete ctrl+z  # =A1*2 cleared, then back
alive "undoing a Delete"
click_cell 2 6
xdotool type --delay 60 --window "$window" "42"
xdotool key --delay 60 --window "$window" Down
xdotool key --delay 150 alt+d
sleep 0.5
xdotool key --delay 150 u  # Edit > Undo: the 42 goes
alive "Edit > Undo"
sleep 0.5

exit_demo

expect 3 1 "5.00"
expect 4 1 'say "hi"'
expect 3 2 "Hello, world"
expect 4 2 "6.00"
expect 3 4 "7.00"
expect 4 4 "a&b"
expect 1 2 "2,468.00"
grep -q "$(printf '^2\t6\t.')" "$work/cells.txt" && fail "Edit > Undo left cell (2, 6): $(grep "$(printf '^2\t6\t')" "$work/cells.txt")"
echo "PASS: the demo's clipboard met xclip's in all three forms; undo and redo took back and brought again"
