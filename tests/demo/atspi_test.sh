#!/usr/bin/env bash
# The demo as a Linux screen reader sees it, through AT-SPI: on the accessibility bus
# (tests/accessibility_bus.sh), cell (1, 1) is clicked and 1234 typed with real X
# input; then a reader's library (pyatspi, Debian's python3-pyatspi) must find the grid
# as a table of the sheet's scrollable rows and columns, with the typed cell named A1,
# showing 1,234.00 and telling the entry behind it.
# Usage: atspi_test.sh <calcora_demo>
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${CALCORA_ON_OWN_SESSION_BUS:-}" ]; then
  exec "$here/../accessibility_bus.sh" "$0" "$@"
fi
demo=$1
source "$here/../x_session.sh"  # the display is accessibility_bus.sh's
/usr/bin/python3 -c "import pyatspi" 2>/dev/null ||
  calcora_fail "pyatspi is missing (scripts/deps installs python3-pyatspi)"

calcora_start_demo "$demo"
xdotool mousemove --window "$window" 97 $((menu + 28)) click 1
xdotool type --delay 60 --window "$window" 1234
xdotool key --delay 60 --window "$window" Down
kill -0 "$demo_pid" 2>/dev/null || calcora_fail "the demo ended while typing"

/usr/bin/python3 - "$demo_pid" <<'PY' || calcora_fail "the reader did not find what the grid shows"
import sys
import time

import pyatspi

pid = int(sys.argv[1])


def the_table():
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.get_process_id() != pid:
            continue
        return pyatspi.findDescendant(app, lambda a: a is not None and a.getRole() == pyatspi.ROLE_TABLE,
                                      breadth_first=True)
    return None


def read():
    grid = the_table()
    if grid is None:
        return "no table in the demo's window"
    table = grid.queryTable()
    if (table.nRows, table.nColumns) != (49, 19):
        return "the table has %d rows and %d columns" % (table.nRows, table.nColumns)
    cell = table.getAccessibleAt(0, 0)
    text = cell.queryText().getText(0, -1)
    found = (cell.name, text, cell.description)
    if found != ("A1", "1,234.00", "1234"):
        return "cell (0, 0) reads %r" % (found,)
    return None


problem = "nothing read"
deadline = time.time() + 60
while time.time() < deadline:
    try:
        problem = read()
    except Exception as error:  # the bus may not know the window yet
        problem = repr(error)
    if problem is None:
        print("the grid is a table; A1 reads 1,234.00 from 1234")
        sys.exit(0)
    time.sleep(0.5)
print(problem, file=sys.stderr)
sys.exit(1)
PY
echo "PASS: a screen reader's library read the typed cell through AT-SPI"
