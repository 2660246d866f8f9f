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
