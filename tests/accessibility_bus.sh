#!/usr/bin/env bash
# Runs a command where a Linux screen reader meets a program: a private virtual X
# display, a D-Bus session of its own with the accessibility bus running on it (at-spi2-
# core's launcher, as a desktop session starts it), and Qt's bridge to that bus on.
# The command's exit code is this script's.
# Usage: accessibility_bus.sh <command> [arguments...]
set -uo pipefail
if [ -z "${CALCORA_ON_OWN_SESSION_BUS:-}" ]; then
  command -v dbus-run-session >/dev/null || { echo "FAIL: dbus-run-session is missing" >&2; exit 1; }
  # A runtime folder of its own: the accessibility bus's socket goes there, so that
  # sessions side by side (parallel tests, other checkouts) never share one.
  runtime=$(mktemp -d)
  chmod 700 "$runtime"
  XDG_RUNTIME_DIR=$runtime CALCORA_ON_OWN_SESSION_BUS=1 dbus-run-session -- "$0" "$@"
  code=$?
  rm -rf "$runtime"
  exit "$code"
fi
source "$(dirname "$0")/x_session.sh"
calcora_start_display
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

# Asking for its address starts the accessibility bus; Qt's bridge connects to it once
# it runs.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
  >"$work/program.log" 2>&1 || calcora_fail "the accessibility bus did not start"

"$@"
code=$?
exit "$code"
