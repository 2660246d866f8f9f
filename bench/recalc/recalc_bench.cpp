// Recalculation benchmarks.
//
// Both sweeps compute every cell (RecalculateAll): the whole-sheet work the comparison
// engine's rebuildAndRecalculate does. bench/interactive measures the sweep that
// passes over what did not change.
//
//   BM_Recalculate     one RecalculateAll of a sheet of N rows: column a holds 1..N,
//                      column b =a{r}*2+1 in every row, and c{N+1} @sum(a1.aN);
//                      with and without the message-loop turn of each evaluation.
//   BM_EmptySweep      one RecalculateAll of a 1000 x 1000 sheet without any entry;
//                      the "per_cell" counter is the time per cell.
//   BM_ReadStore       the baseline for it: reading every cell's record and text.
//   BM_FullSweep       RecalculateAll of bench/recalc's sheet at 1,000,000 rows, with
//                      the message-loop turn (turns:1) and without; the counters give the memory of the
//                      compiled formulas and of the records (see FormsAndRecords).
//   BM_FirstIncrementalSweep  Recalculate right after a RecalculateAll of that sheet;
//   BM_ReadRecords     the floor for it in the same run: every record of that sheet
//                      read once (Formula, CellValue and the shown text).
//
// The grids are built once per size, outside the timing, on Qt's offscreen platform,
// under the application object a program using the grid has: every evaluation gives
// its message loop a turn, as in a real program.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "calcora/calcora.h"
#ifdef CALCORA_BUILD_INTERNAL
#include "calcora/grid/grid_p.h"
#endif
#include "calcora/runtime/float_format.h"
#include "calcora/runtime/format_settings.h"
#include "calcora/runtime/message_loop.h"
#include "calcora/ui/application.h"

namespace {

using calcora::Longint;
using calcora::TCalcora;

std::unique_ptr<TCalcora> MakeGrid(Longint cols, Longint rows) {
  auto grid = std::make_unique<TCalcora>();
  grid->SetColCount(cols);
  grid->SetRowCount(rows);
  grid->HandleNeeded();  // builds the cell records
  return grid;
}

// The N-row sheet; its sum stands below the summed rows (a sum may not stand in them).
TCalcora& FormulaSheet(Longint n) {
  static std::map<Longint, std::unique_ptr<TCalcora>> sheets;
  auto& grid = sheets[n];
  if (!grid) {
    grid = MakeGrid(4, n + 2);
    for (Longint r = 1; r <= n; ++r) {
      const std::string row = std::to_string(r);
      grid->SetCellText(1, r, row);
      grid->SetCellText(2, r, "=a" + row + "*2+1");
    }
    grid->SetCellText(3, n + 1, "@sum(a1.a" + std::to_string(n) + ")");
  }
  return *grid;
}

// What the sheet must show after a sweep: the sum and the last row's formula.
bool SheetIsRight(TCalcora& grid, Longint n) {
  const double sum = static_cast<double>(n) * static_cast<double>(n + 1) / 2;
  return grid.Cells(3, n + 1) == calcora::FloatToStrF(sum, calcora::ffNumber, 18, 2) &&
         grid.Cells(2, n) == calcora::FloatToStrF(2.0 * n + 1, calcora::ffNumber, 18, 2);
}

// turns:1 is what a program sees: the application's message-loop turn after every
// evaluation of an operator. turns:0 unsets the hook and measures the computation alone.
void BM_Recalculate(benchmark::State& state) {
  const auto n = static_cast<Longint>(state.range(0));
  TCalcora& grid = FormulaSheet(n);
  const calcora::MessageLoopHook appHook = calcora::GetMessageLoopHook();
  if (state.range(1) == 0) calcora::SetMessageLoopHook(nullptr);
  for (auto _ : state) grid.RecalculateAll();
  calcora::SetMessageLoopHook(appHook);
  if (!SheetIsRight(grid, n)) state.SkipWithError("wrong results after the sweep");
  state.counters["cells"] = static_cast<double>(3 * n + 1);
}
BENCHMARK(BM_Recalculate)
    ->ArgNames({"rows", "turns"})
    ->ArgsProduct({{10000, 100000}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

constexpr Longint kEmptySide = 1000;

TCalcora& EmptySheet() {
  static std::unique_ptr<TCalcora> grid = MakeGrid(kEmptySide + 1, kEmptySide + 1);
  return *grid;
}

void PerCellCounter(benchmark::State& state) {
  state.counters["per_cell"] = benchmark::Counter(
      static_cast<double>(kEmptySide) * kEmptySide,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_EmptySweep(benchmark::State& state) {
  TCalcora& grid = EmptySheet();
  for (auto _ : state) grid.RecalculateAll();
  PerCellCounter(state);
}
BENCHMARK(BM_EmptySweep)->Unit(benchmark::kMillisecond);

void BM_ReadStore(benchmark::State& state) {
  TCalcora& grid = EmptySheet();
  for (auto _ : state) {
    std::size_t filled = 0;
    for (Longint r = 1; r <= kEmptySide; ++r) {
      for (Longint c = 1; c <= kEmptySide; ++c) {
        const calcora::TCell* cell = grid.Cell(c, r);
        filled += cell->Formula.size() + cell->CellValue.size() + grid.Cells(c, r).size();
      }
    }
    benchmark::DoNotOptimize(filled);
  }
  PerCellCounter(state);
}
BENCHMARK(BM_ReadStore)->Unit(benchmark::kMillisecond);

// --- the 1,000,000-row sheet: the sweep against its read floor, and the memory of the
// compiled formulas against the records'

constexpr Longint kMillion = 1000000;

// Bytes of the compiled formulas kept and of the records themselves (each TCell and
// the heap its texts hold). Reachable in a build with the tests only (the internal
// parts are exported there); 0 otherwise, and the run script then says so.
std::pair<double, double> FormsAndRecords(TCalcora& grid) {
#ifdef CALCORA_BUILD_INTERNAL
  calcora::TCalcoraPrivate& d = calcora::TCalcoraPrivate::Of(grid);
  double records = 0;
  const auto heap = [](const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 : 0; };
  for (Longint r = 0; r < grid.RowCount(); ++r) {
    for (Longint c = 0; c < grid.ColCount(); ++c) {
      // Found, not made: counting must not add a record for every empty cell (the
      // sweeps after it would pass over those too).
      const calcora::TCell* cell = d.FindRecord(c, r);
      if (cell != nullptr)
        records += static_cast<double>(sizeof(calcora::TCell) + heap(cell->Formula) + heap(cell->CellValue));
    }
  }
  return {static_cast<double>(d.FRecalc->Formulas().Bytes()), records};
#else
  (void)grid;
  return {0, 0};
#endif
}

void BM_FullSweep(benchmark::State& state) {
  TCalcora& grid = FormulaSheet(kMillion);
  const calcora::MessageLoopHook appHook = calcora::GetMessageLoopHook();
  if (state.range(0) == 0) calcora::SetMessageLoopHook(nullptr);
  for (auto _ : state) grid.RecalculateAll();
  calcora::SetMessageLoopHook(appHook);
  if (!SheetIsRight(grid, kMillion)) state.SkipWithError("wrong results after the sweep");
  const auto [forms, records] = FormsAndRecords(grid);
  state.counters["forms_bytes"] = forms;
  state.counters["records_bytes"] = records;
}
BENCHMARK(BM_FullSweep)->ArgName("turns")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(1);

#ifdef CALCORA_BUILD_INTERNAL
// The same sweep with every formula given to the text evaluator: what the compiled
// forms save.
void BM_FullSweepTextFormulas(benchmark::State& state) {
  TCalcora& grid = FormulaSheet(kMillion);
  calcora::TCalcoraPrivate::Of(grid).FTextFormulas = true;
  for (auto _ : state) grid.RecalculateAll();
  calcora::TCalcoraPrivate::Of(grid).FTextFormulas = false;
  if (!SheetIsRight(grid, kMillion)) state.SkipWithError("wrong results after the sweep");
}
BENCHMARK(BM_FullSweepTextFormulas)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(1);
#endif

// The first Recalculate after a RecalculateAll: the sweep that passes over what did not
// change has nothing kept yet (the full sweep forgets it) and builds it while it runs.
void BM_FirstIncrementalSweep(benchmark::State& state) {
  TCalcora& grid = FormulaSheet(kMillion);
  for (auto _ : state) {
    state.PauseTiming();
    grid.RecalculateAll();
    state.ResumeTiming();
    grid.Recalculate();
  }
  if (!SheetIsRight(grid, kMillion)) state.SkipWithError("wrong results after the sweep");
}
BENCHMARK(BM_FirstIncrementalSweep)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(1);

void BM_ReadRecords(benchmark::State& state) {
  TCalcora& grid = FormulaSheet(kMillion);
  for (auto _ : state) {
    std::size_t filled = 0;
    for (Longint r = 0; r < grid.RowCount(); ++r) {
      for (Longint c = 0; c < grid.ColCount(); ++c) {
        const calcora::TCell* cell = grid.Cell(c, r);
        filled += cell->Formula.size() + cell->CellValue.size() + grid.Cells(c, r).size();
      }
    }
    benchmark::DoNotOptimize(filled);
  }
}
BENCHMARK(BM_ReadRecords)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  calcora::TApplication app(argc, argv);
  calcora::ResetSettings();  // the usual separators, whatever the machine's locale
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
