// The comparison side of the recalculation benchmark: the same N-row sheet in
// HyperFormula (column A holds 1..N, column B =A{r}*2+1, C{N+1} =SUM(A1:AN)), timed
// over whole-sheet rebuildAndRecalculate calls. Prints one JSON line per size:
// {"rows": N, "median_ms": ..., "min_ms": ..., "runs": ...}.
//
// Usage: node hyperformula_bench.js [N ...]   (default 10000 100000). The row limit is
// raised to the sheet (the default stops at 40,000 rows).
'use strict';

const { HyperFormula } = require('hyperformula');

function buildSheet(n) {
  const rows = [];
  for (let r = 1; r <= n; ++r) rows.push([r, `=A${r}*2+1`, null]);
  rows.push([null, null, `=SUM(A1:A${n})`]);
  return rows;
}

function check(hf, n) {
  const sum = hf.getCellValue({ sheet: 0, row: n, col: 2 });
  const last = hf.getCellValue({ sheet: 0, row: n - 1, col: 1 });
  if (sum !== (n * (n + 1)) / 2 || last !== 2 * n + 1) {
    throw new Error(`wrong results for ${n} rows: sum ${sum}, last ${last}`);
  }
}

function timeRuns(hf, minRuns, minMs) {
  const times = [];
  const started = process.hrtime.bigint();
  while (times.length < minRuns || Number(process.hrtime.bigint() - started) / 1e6 < minMs) {
    const t0 = process.hrtime.bigint();
    hf.rebuildAndRecalculate();
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  return times.sort((a, b) => a - b);
}

function bench(n) {
  const hf = HyperFormula.buildFromArray(buildSheet(n), { licenseKey: 'gpl-v3', maxRows: n + 2 });
  check(hf, n);
  timeRuns(hf, 2, 0);  // warm-up: let the JIT settle
  const times = timeRuns(hf, 5, 2000);
  check(hf, n);
  hf.destroy();
  return {
    rows: n,
    median_ms: times[Math.floor(times.length / 2)],
    min_ms: times[0],
    runs: times.length,
  };
}

const sizes = process.argv.slice(2).map(Number);
for (const n of sizes.length ? sizes : [10000, 100000]) {
  console.log(JSON.stringify(bench(n)));
}
