#!/usr/bin/env bash
# After an entry error's message box, the keyboard is the grid's again, on an X
# server without a window manager (what xvfb-run and kiosk set-ups give): keys go
# where the X server's input focus is, as from a real keyboard (xdotool without
# --window), so a window nobody hands the focus back to takes no keys. Three entries
# that fail with a message (a number beyond the real range, an overflow inside a
# formula, an unknown name) are each corrected by keys typed after the box is closed
# with Return; then File > Exit by its access keys, and the corrected results must be
# what the demo shows.
# Usage: keys_after_message_test.sh <calcora_demo>
demo=$1
# shellcheck source=x_session.sh
source "$(dirname "$0")/x_session.sh"

box_title=$(basename "$demo")  # the application's display name
xdotool mousemove --window "$window" 97 $((menu + 28)) click 1
alive "clicking cell (1, 1)"
row=1
for pair in "1e400|5|5.00" "=1e38*10|=2*3|6.00" "=a1b|=a1+1|6.00"; do
  IFS='|' read -r wrong right shown <<<"$pair"
  xdotool type --delay 60 "$wrong"
  xdotool key --delay 60 Down
  box=$(timeout 30 xdotool search --sync --onlyvisible --name "^$box_title\$" | head -1)
  [ -n "$box" ] || fail "no message box for $wrong"
  xdotool key --delay 100 Return
  for _ in $(seq 1 100); do
    xdotool search --onlyvisible --name "^$box_title\$" >/dev/null || break
    sleep 0.1
  done
  alive "closing the message for $wrong"
  sleep 0.3
  # The failed entry is still in the editor: select it all and type the right one.
  xdotool key --delay 60 ctrl+a
  xdotool type --delay 60 "$right"
  xdotool key --delay 60 Down
  alive "correcting $wrong"
  expected+=("$row|$shown")
  row=$((row + 1))
done
sleep 0.5

exit_demo
for e in "${expected[@]}"; do
  IFS='|' read -r r shown <<<"$e"
  expect 1 "$r" "$shown"
done
echo "PASS: the keys after each message went to the grid"
