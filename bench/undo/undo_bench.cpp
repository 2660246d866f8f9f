// Undo on a big sheet, as a person feels it, in a shown window on Qt's offscreen
// platform:
//   BM_Commit_Typed   a digit typed into the next cell of a1..a25 and Down pressed, with
//                     CalcOnChange, on a 1000 x 1000 sheet full of numbers (b1 holds
//                     =a1*2), and the repaint: what committing an entry costs;
//   BM_Undo_Typed     Ctrl+Z right after such an entry (typed untimed), and the repaint.
// Both go through the real key path (the keys to the focused widget). After the runs,
// the undo step a MakeNewSheet of a full 1000 x 1000 sheet keeps is measured (bytes,
// against the sheet's own texts), with the time of the new sheet and of its undo.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <QUndoStack>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/support/ratio_line.h"
#include "bench/support/run_times.h"
#include "calcora/calcora.h"
#include "calcora/grid/grid_p.h"

namespace {

using calcora::Longint;
using calcora::TCalcora;

constexpr Longint kSide = 1000;
constexpr Longint kTypedRows = 25;

void Settle() { QApplication::processEvents(); }

std::string Number(Longint c, Longint r) { return std::to_string(r * 1000 + c) + ".25"; }

// A shown sheet of kSide x kSide whose every scrollable cell holds a computed number;
// returns the bytes of its texts (entry, value and shown text).
std::unique_ptr<TCalcora> FullSheet(std::size_t* textBytes = nullptr) {
  auto grid = std::make_unique<TCalcora>();
  grid->SetColCount(kSide);
  grid->SetRowCount(kSide);
  grid->SetOptions(grid->Options() | calcora::goEditing);
  grid->resize(1200, 800);
  grid->show();
  (void)QTest::qWaitForWindowExposed(grid.get());
  std::size_t bytes = 0;
  for (Longint r = 1; r < kSide; ++r)
    for (Longint c = 1; c < kSide; ++c) {
      // Written as a program fills a sheet it computed: no entry, no undo step each.
      const std::string text = Number(c, r);
      calcora::TCell* cell = grid->Cell(c, r);
      cell->Formula = cell->CellValue = text;
      grid->SetCells(c, r, text);
      bytes += 3 * text.size();
    }
  if (textBytes) *textBytes = bytes;
  return grid;
}

void TypeEntry(TCalcora&, Longint row, Longint round) {
  QTest::keyClick(QApplication::focusWidget(), static_cast<char>('0' + (row + round) % 10));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
}

std::unique_ptr<TCalcora> sheet;  // made before the runs, gone before the application

TCalcora& Sheet() {
  if (!sheet) sheet = [] {
    auto g = FullSheet();
    g->SetCellText(2, 1, "=a1*2");
    g->SetCalcOnChange(true);
    g->RecalculateAll();
    g->setFocus();
    Settle();
    // The first entry after the sheet was built sets up what the sweeps reuse: untimed.
    g->MoveCurrent(1, 1);
    TypeEntry(*g, 1, 0);
    Settle();
    g->UndoStack()->clear();
    return g;
  }();
  return *sheet;
}


void BM_Commit_Typed(benchmark::State& state) {
  TCalcora& grid = Sheet();
  Longint row = 1, round = 0;
  grid.MoveCurrent(1, row);
  Settle();
  for (auto _ : state) {
    TypeEntry(grid, row, round);
    Settle();
    if (++row > kTypedRows) {
      state.PauseTiming();
      row = 1;
      ++round;
      grid.MoveCurrent(1, row);
      Settle();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_Commit_Typed)->Unit(benchmark::kMicrosecond)->Iterations(50)->Repetitions(5);

void BM_Undo_Typed(benchmark::State& state) {
  TCalcora& grid = Sheet();
  Longint row = 1, round = 7;
  bool putBack = true;
  for (auto _ : state) {
    state.PauseTiming();
    grid.MoveCurrent(1, row);
    const std::string was = grid.Cells(1, row);
    TypeEntry(grid, row, round);
    Settle();
    state.ResumeTiming();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    Settle();
    state.PauseTiming();
    putBack = putBack && grid.Cells(1, row) == was;
    if (++row > kTypedRows) {
      row = 1;
      ++round;
    }
    state.ResumeTiming();
  }
  if (!putBack) state.SkipWithError("an undo did not put the entry back");
}
BENCHMARK(BM_Undo_Typed)->Unit(benchmark::kMicrosecond)->Iterations(50)->Repetitions(5);

double Seconds(const std::chrono::steady_clock::time_point& from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void MeasureNewSheetStep() {
  std::size_t textBytes = 0;
  auto grid = FullSheet(&textBytes);
  grid->UndoStack()->clear();
  auto start = std::chrono::steady_clock::now();
  grid->MakeNewSheet();
  Settle();
  const double cleared = Seconds(start);
  const std::int64_t kept = calcora::TCalcoraPrivate::Of(*grid).FUndo->Bytes();
  start = std::chrono::steady_clock::now();
  grid->UndoStack()->undo();
  Settle();
  const double undone = Seconds(start);
  const bool back = grid->Cells(5, 5) == Number(5, 5) && grid->Cell(kSide - 1, kSide - 1)->Formula ==
                                                               Number(kSide - 1, kSide - 1);
  const double cells = double(kSide - 1) * double(kSide - 1);
  // The same new sheet with nothing recorded, for what the recording costs.
  grid = FullSheet();
  grid->SetUndoLimit(0);
  start = std::chrono::steady_clock::now();
  grid->MakeNewSheet();
  Settle();
  const double plain = Seconds(start);
  std::printf("MakeNewSheet of a full %ld x %ld sheet: its undo step keeps %.1f MB (%.1f bytes a "
              "cell; the cells' texts are %.1f MB); new sheet %.0f ms (%.0f ms with nothing recorded), its "
              "undo %.0f ms%s\n",
              static_cast<long>(kSide), static_cast<long>(kSide), double(kept) / 1e6,
              double(kept) / cells, double(textBytes) / 1e6, cleared * 1e3, plain * 1e3, undone * 1e3,
              back ? "" : " (NOT PUT BACK)");
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Sheet();
  calcora::bench::TRunTimes times;
  benchmark::RunSpecifiedBenchmarks(&times);
  benchmark::Shutdown();
  std::printf("\n");
  calcora::bench::PrintRatioLine("undo of one typed entry, 1000 x 1000, theirs committing that entry",
                                 times.Median("BM_Undo_Typed"), times.Median("BM_Commit_Typed"), 1.0);
  sheet.reset();
  MeasureNewSheetStep();
  return 0;
}
