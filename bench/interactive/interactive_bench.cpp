// What a person feels on a big sheet, measured on our side and beside a QTableWidget
// of the same size in the same process (bench/interactive/run adds the entry rows'
// comparison engine and prints the ratio lines):
//
//   BM_Scroll_<who>/cols/rows/bars one row down (or back up) and the repaint it
//                                   causes, in a shown 1200 x 800 window, with the
//                                   scroll bars shown (bars:1, what a user sees) or
//                                   never (bars:0, the view's own work alone);
//   BM_ColumnWidth_<who>            one column width change and its repaint, 1000 x 1000;
//   BM_Commit/formulas:100000       type a digit into a1..aN's next cell and press Down,
//                                   with CalcOnChange, on bench/recalc's sheet: column a
//                                   holds 1..N, column b =a{r}*2+1 in every row, and
//                                   c{N+1} @sum(a1.aN);
//   BM_Commit/formulas:1            the same on a 1000 x 1000 sheet holding one formula
//                                   (both type down a1..a25 and start again at a1);
//   BM_CommitItem/QTableWidget      the peer of formulas:1: a shown 1000 x 1000
//                                   QTableWidget (64 x 24 sections, as ours), a digit
//                                   typed into the current item (its editor opens), Down
//                                   commits it (setData) and moves on, then the repaint;
//   BM_RunningTotals                a1 changed, then Recalculate: b{r+1} holds
//                                   @sum(a1.a{r}) for r = 1..N, so every total is
//                                   computed again.
//
// <who> is Calcora, QTableWidget, or QTableView over a flat model holding one QString per
// cell (the anchor: what a Qt engineer writes for a big table); the Qt peers have our
// 64 x 24 sections, so every side shows the same cells. All sides paint through the
// real window system path (an update request handled by the event loop), on Qt's
// offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <memory>
#include <string>

#include "bench/support/qt_peers.h"
#include "calcora/calcora.h"
#include "calcora/runtime/float_format.h"
#include "calcora/runtime/format_settings.h"
#include "calcora/ui/application.h"

namespace {

using calcora::Longint;
using calcora::TCalcora;

constexpr int kViewWidth = 1200;
constexpr int kViewHeight = 800;
constexpr Longint kFilledRows = 80;  // texts in the rows a step shows, on both sides
constexpr Longint kFilledCols = 40;
constexpr Longint kTypedRows = 25;  // the commits type down a1..a25, over and over

std::string ShortText(Longint c, Longint r) {
  return "r" + std::to_string(r) + "c" + std::to_string(c);
}

void Settle() { QApplication::processEvents(); }

std::unique_ptr<TCalcora> ShownGrid(Longint cols, Longint rows, bool bars = true) {
  auto grid = std::make_unique<TCalcora>();
  calcora::bench::ShowScrollBars(*grid, bars);
  grid->SetColCount(cols);
  grid->SetRowCount(rows);
  for (Longint r = 0; r < std::min(rows, kFilledRows); ++r)
    for (Longint c = 0; c < std::min(cols, kFilledCols); ++c) grid->SetCells(c, r, ShortText(c, r));
  grid->resize(kViewWidth, kViewHeight);
  grid->show();
  (void)QTest::qWaitForWindowExposed(grid.get());
  Settle();
  return grid;
}

// The Qt peers hold the same texts in the same cells: theirs have no header row or
// column among the cells, so they are one row and column smaller.
std::unique_ptr<QTableWidget> ShownTable(int cols, int rows, bool bars = true) {
  auto table = std::make_unique<QTableWidget>(rows, cols);
  calcora::bench::UseOurSections(*table);
  calcora::bench::ShowScrollBars(*table, bars);
  for (int r = 0; r < std::min<int>(rows, kFilledRows); ++r)
    for (int c = 0; c < std::min<int>(cols, kFilledCols); ++c)
      table->setItem(r, c, new QTableWidgetItem(QString::fromStdString(ShortText(c, r))));
  table->resize(kViewWidth, kViewHeight);
  table->show();
  (void)QTest::qWaitForWindowExposed(table.get());
  Settle();
  return table;
}

// A QTableView over its own flat model, shown.
struct TShownModelView {
  calcora::bench::TFlatTextModel model;
  QTableView view;
  TShownModelView(int cols, int rows, bool bars) : model(rows, cols) {
    for (int r = 0; r < std::min<int>(rows, kFilledRows); ++r)
      for (int c = 0; c < std::min<int>(cols, kFilledCols); ++c)
        model.SetText(r, c, QString::fromStdString(ShortText(c, r)));
    calcora::bench::UseOurSections(view);
    calcora::bench::ShowScrollBars(view, bars);
    view.setModel(&model);
    view.resize(kViewWidth, kViewHeight);
    view.show();
    (void)QTest::qWaitForWindowExposed(&view);
    Settle();
  }
};

// --- scrolling ---

void BM_Scroll_Calcora(benchmark::State& state) {
  auto grid = ShownGrid(static_cast<Longint>(state.range(0)), static_cast<Longint>(state.range(1)),
                        state.range(2) != 0);
  const Longint first = grid->FixedRows();
  for (auto _ : state) {
    grid->SetTopRow(grid->TopRow() == first ? first + 1 : first);
    Settle();
  }
}

// One row down or back up through the vertical scroll bar's value (hidden or not), as
// the wheel or a key moves a Qt view.
void ScrollQtView(benchmark::State& state, QAbstractScrollArea& view) {
  QScrollBar* bar = view.verticalScrollBar();
  for (auto _ : state) {
    bar->setValue(bar->value() == 0 ? 1 : 0);
    Settle();
  }
}

void BM_Scroll_QTableWidget(benchmark::State& state) {
  auto table = ShownTable(static_cast<int>(state.range(0)) - 1, static_cast<int>(state.range(1)) - 1,
                          state.range(2) != 0);
  ScrollQtView(state, *table);
}

void BM_Scroll_QTableView(benchmark::State& state) {
  TShownModelView mv(static_cast<int>(state.range(0)) - 1, static_cast<int>(state.range(1)) - 1,
                     state.range(2) != 0);
  ScrollQtView(state, mv.view);
}

void ScrollSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"cols", "rows", "bars"});
  for (const int bars : {1, 0}) b->Args({100, 100, bars})->Args({1000, 1000, bars})->Args({10, 1000000, bars});
  b->Unit(benchmark::kMicrosecond)->Repetitions(3);
}
BENCHMARK(BM_Scroll_Calcora)->Apply(ScrollSizes);
BENCHMARK(BM_Scroll_QTableWidget)->Apply(ScrollSizes);
BENCHMARK(BM_Scroll_QTableView)->Apply(ScrollSizes);

// --- a column width change ---

void BM_ColumnWidth_Calcora(benchmark::State& state) {
  auto grid = ShownGrid(1000, 1000);
  for (auto _ : state) {
    grid->SetColWidths(3, grid->ColWidths(3) == 64 ? 90 : 64);
    Settle();
  }
}
BENCHMARK(BM_ColumnWidth_Calcora)->Unit(benchmark::kMicrosecond)->Repetitions(3);

// Column 3 of ours is column 2 of a Qt view (its header column is outside the cells).
void ResizeQtColumn(benchmark::State& state, QTableView& view) {
  QHeaderView* header = view.horizontalHeader();
  for (auto _ : state) {
    header->resizeSection(2, header->sectionSize(2) == 64 ? 90 : 64);
    Settle();
  }
}

void BM_ColumnWidth_QTableWidget(benchmark::State& state) {
  auto table = ShownTable(999, 999);
  ResizeQtColumn(state, *table);
}
BENCHMARK(BM_ColumnWidth_QTableWidget)->Unit(benchmark::kMicrosecond)->Repetitions(3);

void BM_ColumnWidth_QTableView(benchmark::State& state) {
  TShownModelView mv(999, 999, true);
  ResizeQtColumn(state, mv.view);
}
BENCHMARK(BM_ColumnWidth_QTableView)->Unit(benchmark::kMicrosecond)->Repetitions(3);

// --- committing an entry with CalcOnChange ---

// formulas:N > 1: column a holds 1..N, column b =a{r}*2+1, c{N+1} @sum(a1.aN) (4
// columns, N + 2 rows);
// formulas:1: a 1000 x 1000 sheet with one formula, =a1*2 in b1, and a1..aN numbers
// only where the typing goes.
std::unique_ptr<TCalcora> EntrySheet(Longint formulas) {
  const bool big = formulas > 1;
  auto grid = std::make_unique<TCalcora>();
  grid->SetColCount(big ? 4 : 1000);
  grid->SetRowCount(big ? formulas + 2 : 1000);
  grid->SetOptions(grid->Options() | calcora::goEditing);
  grid->resize(kViewWidth, kViewHeight);
  grid->show();
  (void)QTest::qWaitForWindowExposed(grid.get());
  if (big) {
    for (Longint r = 1; r <= formulas; ++r) {
      grid->SetCellText(1, r, std::to_string(r));
      grid->SetCellText(2, r, "=a" + std::to_string(r) + "*2+1");
    }
    grid->SetCellText(3, formulas + 1, "@sum(a1.a" + std::to_string(formulas) + ")");
  } else {
    grid->SetCellText(2, 1, "=a1*2");
  }
  grid->SetCalcOnChange(true);
  grid->Recalculate();  // the first sweep after building the sheet
  grid->setFocus();
  Settle();
  return grid;
}

void BM_Commit(benchmark::State& state) {
  const auto formulas = static_cast<Longint>(state.range(0));
  auto grid = EntrySheet(formulas);
  // Down the rows in view (a step that scrolls is measured by BM_Scroll), then back.
  const Longint lastRow = std::min<Longint>(kTypedRows, grid->VisibleRowCount() - 1);
  Longint row = 1;
  Longint round = 0;  // each round types other digits, so every commit changes a value
  grid->MoveCurrent(1, row);
  Settle();
  for (auto _ : state) {
    // A digit opens the editor on the current cell, Down commits it and moves on.
    QTest::keyClick(QApplication::focusWidget(), static_cast<char>('0' + (row + round) % 10));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    Settle();
    if (++row > lastRow) {
      state.PauseTiming();
      row = 1;
      ++round;
      grid->MoveCurrent(1, row);
      Settle();
      state.ResumeTiming();
    }
  }
  if (formulas > 1) {
    // The formula beside the last cell typed shows its new value.
    const Longint r = row > 1 ? row - 1 : lastRow;
    const double typed = static_cast<double>((r + (row > 1 ? round : round - 1)) % 10);
    if (grid->Cells(2, r) != calcora::FloatToStrF(typed * 2 + 1, calcora::ffNumber, 18, 2))
      state.SkipWithError("the formula beside the typed cell was not recomputed");
  }
}
BENCHMARK(BM_Commit)->ArgName("formulas")->Arg(100000)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BM_CommitItem_QTableWidget(benchmark::State& state) {
  auto table = std::make_unique<QTableWidget>(1000, 1000);
  calcora::bench::UseOurSections(*table);
  table->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked);
  table->resize(kViewWidth, kViewHeight);
  table->show();
  (void)QTest::qWaitForWindowExposed(table.get());
  table->setFocus();
  const int lastRow = kTypedRows;
  int row = 1;
  int round = 0;
  table->setCurrentCell(row, 1);
  Settle();
  for (auto _ : state) {
    QTest::keyClick(QApplication::focusWidget(), static_cast<char>('0' + (row + round) % 10));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    Settle();
    if (++row > lastRow) {
      state.PauseTiming();
      row = 1;
      ++round;
      table->setCurrentCell(row, 1);
      Settle();
      state.ResumeTiming();
    }
  }
  // The last item typed holds its digit: the editor's text reached the model.
  const int r = row > 1 ? row - 1 : lastRow;
  const int typed = (r + (row > 1 ? round : round - 1)) % 10;
  if (table->item(r, 1) == nullptr || table->item(r, 1)->text() != QString::number(typed))
    state.SkipWithError("the typed digit did not reach the item");
}
BENCHMARK(BM_CommitItem_QTableWidget)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// --- running totals ---

void BM_RunningTotals(benchmark::State& state) {
  const auto n = static_cast<Longint>(state.range(0));
  auto grid = std::make_unique<TCalcora>();
  grid->SetColCount(3);
  grid->SetRowCount(n + 3);
  grid->HandleNeeded();
  for (Longint r = 1; r <= n; ++r) {
    grid->SetCellText(1, r, std::to_string(r));
    grid->SetCellText(2, r + 1, "@sum(a1.a" + std::to_string(r) + ")");
  }
  grid->Recalculate();
  int first = 1;
  for (auto _ : state) {
    first = first == 1 ? 2 : 1;
    grid->SetCellText(1, 1, std::to_string(first));  // every total reads a1
    grid->Recalculate();
  }
  const double total = static_cast<double>(n) * static_cast<double>(n + 1) / 2 - 1 + first;
  if (grid->Cells(2, n + 1) != calcora::FloatToStrF(total, calcora::ffNumber, 18, 2))
    state.SkipWithError("wrong running total");
}
BENCHMARK(BM_RunningTotals)->ArgName("rows")->Arg(8000)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  calcora::TApplication app(argc, argv);
  calcora::ResetSettings();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
