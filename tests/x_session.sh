# Sourced by the test scripts that run a program on a private virtual X display.
# Gives them:
#   $work                   a scratch folder, removed when the script ends
#   calcora_fail MESSAGE    says why the test failed (with the program's output in
#                           $work/program.log, if any) and ends the script with 1
#   calcora_end_on_exit PID ends that process when the script ends
#   calcora_need TOOL...    fails unless each tool is installed
#   calcora_start_display   starts Xvfb on a free display number and points DISPLAY and
#                           Qt (xcb) at it
#   calcora_start_demo DEMO [ARG...]  starts the demo program, waits for its window and
#                           focuses it; sets demo_pid, window, and menu: the height above
#                           the grid's client area, the window's bottom 343 pixels (cell
#                           (1, 1) starts after the fixed column, 64 + 1, and the fixed
#                           row, 18 + 1)
work=$(mktemp -d)
calcora_pids=()
calcora_cleanup() {
  local pid
  for pid in "${calcora_pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap calcora_cleanup EXIT
calcora_end_on_exit() { calcora_pids+=("$1"); }
calcora_fail() {
  echo "FAIL: $*" >&2
  [ -s "$work/program.log" ] && { echo "--- the program's output:" >&2; cat "$work/program.log" >&2; }
  exit 1
}
calcora_need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || calcora_fail "$tool is missing (scripts/deps installs it)"
  done
}
calcora_start_display() {
  calcora_need Xvfb
  # Xvfb picks a free number and tells it through a pipe.
  local number
  exec 3<> <(:)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  calcora_end_on_exit $!
  read -r -t 60 number <&3 || calcora_fail "the virtual display did not start"
  exec 3>&-
  export DISPLAY=":$number" QT_QPA_PLATFORM=xcb
  unset WAYLAND_DISPLAY
}
calcora_start_demo() {
  calcora_need xdotool
  "$@" >"$work/program.log" 2>&1 &
  demo_pid=$!
  calcora_end_on_exit "$demo_pid"
  window=$(timeout 120 xdotool search --sync --onlyvisible --name "TCalcora Component Demo" | head -1)
  [ -n "$window" ] || calcora_fail "no demo window within 120 s"
  timeout 60 xdotool windowfocus --sync "$window" || calcora_fail "cannot focus the demo window"
  sleep 1  # the first paint and the focus settle
  eval "$(xdotool getwindowgeometry --shell "$window")"
  menu=$((HEIGHT - 343))
}
