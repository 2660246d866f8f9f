// The comparison engine's side of the entry rows of bench/interactive (installed by
// bench/recalc's node setup):
//   - one committed edit on bench/recalc's sheet of 100,000 rows (A holds 1..N,
//     B =A{r}*2+1, C{N+1} =SUM(A1:AN)):
//     setCellContents of a digit into A{r}, walking down column A as the typing does;
//   - running totals (A holds 1..N, B{r+1} =SUM(A1:A{r})): setCellContents of A1, which
//     recomputes every total (the comparison), and for reference rebuildAndRecalculate.
// Prints one JSON line per measurement: {"what": ..., "median_ms": ..., "runs": ...}.
'use strict';

const path = require('path');
const { HyperFormula } = require(path.join(__dirname, '..', 'recalc', 'node_modules', 'hyperformula'));

function median(times) {
  const sorted = [...times].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function timeEach(runs, step) {
  const times = [];
  for (let i = 0; i < runs; ++i) {
    const t0 = process.hrtime.bigint();
    step(i);
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  return times;
}

function report(what, times) {
  console.log(JSON.stringify({ what, median_ms: median(times), runs: times.length }));
}

function entrySheet(n) {
  const rows = [];
  for (let r = 1; r <= n; ++r) rows.push([r, `=A${r}*2+1`, null]);
  rows.push([null, null, `=SUM(A1:A${n})`]);
  const hf = HyperFormula.buildFromArray(rows, { licenseKey: 'gpl-v3', maxRows: n + 2 });
  const edit = (i) => {
    // As the typing goes: down a1..a25, over and over, other digits each round.
    const row = i % 25;
    hf.setCellContents({ sheet: 0, col: 0, row }, [[(row + 1 + Math.floor(i / 25)) % 10]]);
  };
  timeEach(500, edit);  // warm-up: let the JIT settle
  report('commit_100000', timeEach(2000, edit));
  hf.destroy();
}

function runningTotals(n) {
  const rows = [[1, null]];
  for (let r = 2; r <= n + 1; ++r) rows.push([r <= n ? r : null, `=SUM(A1:A${r - 1})`]);
  const hf = HyperFormula.buildFromArray(rows, { licenseKey: 'gpl-v3', maxRows: n + 3 });
  timeEach(3, () => hf.rebuildAndRecalculate());
  report('totals_rebuild', timeEach(15, () => hf.rebuildAndRecalculate()));
  const edit = (i) => hf.setCellContents({ sheet: 0, col: 0, row: 0 }, [[i % 2 ? 2 : 1]]);
  timeEach(10, edit);
  report('totals_edit_a1', timeEach(50, edit));
  hf.destroy();
}

entrySheet(100000);
runningTotals(8000);
