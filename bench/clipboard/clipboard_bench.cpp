// The clipboard on a 1000-row × 100-column range of a shown grid (64 × 24 cells):
//   - the entries set through SetCellText, cell by cell: the work any paste must do;
//   - a paste of the same entries as tab-separated text (what another program puts
//     there) and as the grid's own cells (what a copy from a grid puts there), from
//     the range's first cell;
//   - a copy of the range (the three forms built and handed to the clipboard).
// Each entry is a number or a formula; both sides enter the same texts into the same
// cells. The ratio lines (medians) are printed after the runs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/ratio_line.h"
#include "bench/support/run_times.h"
#include "calcora/calcora.h"

namespace {

using calcora::Longint;
using calcora::TCalcora;

constexpr Longint kRows = 1000;
constexpr Longint kCols = 100;

// Mostly numbers, every seventh a formula on the cell to its left.
std::string Entry(Longint c, Longint r) {
  if ((r * kCols + c) % 7 == 0 && c > 1) return "=a" + std::to_string(r) + "*2";
  return std::to_string(r * 1000 + c) + ".25";
}

std::unique_ptr<TCalcora> sheet;  // made in main, gone before the application

TCalcora& Grid() { return *sheet; }

void MakeGrid() {
  sheet = std::make_unique<TCalcora>();
  sheet->SetColCount(kCols + 1);
  sheet->SetRowCount(kRows + 1);
  sheet->resize(1200, 800);
  sheet->show();
  sheet->HandleNeeded();
  QApplication::processEvents();
}

void SetEntries(TCalcora& grid) {
  for (Longint r = 1; r <= kRows; ++r)
    for (Longint c = 1; c <= kCols; ++c) grid.SetCellText(c, r, Entry(c, r));
}

void BM_SetCellText(benchmark::State& state) {
  TCalcora& grid = Grid();
  for (auto _ : state) SetEntries(grid);
}
BENCHMARK(BM_SetCellText)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);

void PasteFrom(benchmark::State& state, QMimeData* data) {
  TCalcora& grid = Grid();
  QGuiApplication::clipboard()->setMimeData(data);
  grid.MoveCurrent(1, 1);
  for (auto _ : state) grid.paste();
}

void BM_PasteText(benchmark::State& state) {
  std::string text;
  for (Longint r = 1; r <= kRows; ++r)
    for (Longint c = 1; c <= kCols; ++c) text += Entry(c, r) + (c == kCols ? "\n" : "\t");
  auto* data = new QMimeData;
  data->setText(QString::fromStdString(text));
  PasteFrom(state, data);
}
BENCHMARK(BM_PasteText)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);

// The range copied from the grid itself (its entries set first).
void CopyRange(TCalcora& grid) {
  grid.SetSelection({1, 1, kCols, kRows});
  grid.copy();
}

void BM_PasteOwnCells(benchmark::State& state) {
  TCalcora& grid = Grid();
  SetEntries(grid);
  CopyRange(grid);
  const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
  auto* data = new QMimeData;
  for (const QString& format : copied->formats()) data->setData(format, copied->data(format));
  PasteFrom(state, data);
}
BENCHMARK(BM_PasteOwnCells)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);

void BM_Copy(benchmark::State& state) {
  TCalcora& grid = Grid();
  SetEntries(grid);
  for (auto _ : state) CopyRange(grid);
}
BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MakeGrid();
  SetEntries(Grid());  // every side meets cells that hold entries already
  calcora::bench::TRunTimes times;
  benchmark::RunSpecifiedBenchmarks(&times);
  benchmark::Shutdown();
  std::printf("\n");
  using calcora::bench::PrintRatioLine;
  const double typed = times.Median("BM_SetCellText");
  PrintRatioLine("paste of a 1000 x 100 range as text, theirs the same entries through SetCellText",
                 times.Median("BM_PasteText"), typed, 1.2);
  PrintRatioLine("paste of a 1000 x 100 range of the grid's own cells, theirs the same entries "
                 "through SetCellText",
                 times.Median("BM_PasteOwnCells"), typed, 1.2);
  PrintRatioLine("copy of a 1000 x 100 range, theirs the same entries through SetCellText",
                 times.Median("BM_Copy"), typed, 0.2);
  sheet.reset();
  return 0;
}
