// Scrolling moves what is drawn and paints only what comes into view; a size change
// repaints from the changed column or row on. What the window shows afterwards must
// be exactly what a repaint of the whole view draws.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

#include "calcora/calcora.h"
#include "calcora/runtime/format_settings.h"
#include "qt_test_support.h"

namespace calcora::testing {
namespace {


struct View {
  const char* Name;
  Longint Cols, Rows;
  int FixedCols, FixedRows;
  int Width, Height;
  bool Range;  // a selected range around the current cell
};

struct Step {
  const char* Name;
  std::function<void(TCalcora&)> Act;
};

class ScrollPixels : public ::testing::TestWithParam<View> {
 protected:
  void SetUp() override {
    ResetSettings();
    const View& v = GetParam();
    grid = std::make_unique<TCalcora>();
    grid->SetColCount(v.Cols);
    grid->SetRowCount(v.Rows);
    grid->SetFixedCols(v.FixedCols);
    grid->SetFixedRows(v.FixedRows);
    grid->resize(v.Width, v.Height);
    grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    for (Longint r = 0; r < std::min<Longint>(v.Rows, 60); ++r)
      for (Longint c = 0; c < std::min<Longint>(v.Cols, 30); ++c)
        grid->SetCells(c, r, "r" + std::to_string(r) + "c" + std::to_string(c));
    // Uneven sizes, a styled cell and a right-aligned column: pixels that show when
    // something is put back in the wrong place.
    grid->SetColWidths(v.FixedCols + 1, 97);
    grid->SetRowHeights(v.FixedRows + 2, 37);
    TBrush brush;
    brush.Color = clYellow;
    grid->SetCellBrush(v.FixedCols + 1, v.FixedRows + 1, brush);
    grid->SetColAlignment(v.FixedCols + 2, taRightJustify);
    grid->MoveCurrent(v.FixedCols + 1, v.FixedRows + 1);
    if (v.Range)
      grid->SetSelection({v.FixedCols + 1, v.FixedRows + 1, v.FixedCols + 3, v.FixedRows + 4});
    Settle();
  }

  void Settle() { QApplication::processEvents(); }
  std::unique_ptr<TCalcora> grid;
};

const Step kScrolls[] = {
    {"one row down", [](TCalcora& g) { g.SetTopRow(g.TopRow() + 1); }},
    {"three rows down then one up",
     [](TCalcora& g) {
       g.SetTopRow(g.TopRow() + 3);
       QApplication::processEvents();
       g.SetTopRow(g.TopRow() - 1);
     }},
    {"one column right", [](TCalcora& g) { g.SetLeftCol(g.LeftCol() + 1); }},
    {"a row and a column at once",
     [](TCalcora& g) {
       g.SetTopRow(g.TopRow() + 1);
       g.SetLeftCol(g.LeftCol() + 1);
     }},
    {"over the tall row", [](TCalcora& g) { g.SetTopRow(g.FixedRows() + 3); }},
};

TEST_P(ScrollPixels, AScrollStepShowsWhatAWholeRepaintDraws) {
  for (const Step& step : kScrolls) {
    SCOPED_TRACE(step.Name);
    grid->SetTopRow(grid->FixedRows());
    grid->SetLeftCol(grid->FixedCols());
    Settle();
    PaintWatch watch(grid->viewport());
    step.Act(*grid);
    Settle();
    const QImage scrolled = ShownPixels(*grid);
    // A step repaints the strip that came into view, not the view.
    EXPECT_LT(watch.Area, ViewArea(*grid) * 3 / 4);
    EXPECT_TRUE(scrolled == RepaintedWhole(*grid));
  }
}

TEST_P(ScrollPixels, ASizeChangeRepaintsFromItsColumnOrRowOn) {
  const View& v = GetParam();
  const Longint col = v.FixedCols + 2, row = v.FixedRows + 3;
  const TRect cell = grid->CellRect(col, row);
  const int w = grid->viewport()->width(), h = grid->viewport()->height();
  struct Change {
    const char* Name;
    std::function<void()> Act;
    long long MostArea;  // the view from the changed column (row) on
  };
  const Change changes[] = {
      {"column width", [&] { grid->SetColWidths(col, 120); },
       static_cast<long long>(w - cell.Left) * h},
      {"row height", [&] { grid->SetRowHeights(row, 10); },
       static_cast<long long>(h - cell.Top) * w},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.Name);
    PaintWatch watch(grid->viewport());
    change.Act();
    Settle();
    EXPECT_LE(watch.Area, change.MostArea);
    const QImage shown = ShownPixels(*grid);  // before the repaint, whatever the order of ==
    EXPECT_TRUE(shown == RepaintedWhole(*grid));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Views, ScrollPixels,
    ::testing::Values(View{.Name = "Plain", .Cols = 100, .Rows = 100, .FixedCols = 1, .FixedRows = 1,
                           .Width = 640, .Height = 480, .Range = false},
                      View{.Name = "TwoHeaderBands", .Cols = 100, .Rows = 100, .FixedCols = 2,
                           .FixedRows = 2, .Width = 500, .Height = 300, .Range = true},
                      View{.Name = "NoHeaders", .Cols = 40, .Rows = 200, .FixedCols = 0,
                           .FixedRows = 0, .Width = 333, .Height = 257, .Range = true},
                      View{.Name = "Tall", .Cols = 10, .Rows = 100000, .FixedCols = 1,
                           .FixedRows = 1, .Width = 800, .Height = 600, .Range = false}),
    [](const ::testing::TestParamInfo<View>& view) { return std::string(view.param.Name); });

}  // namespace
}  // namespace calcora::testing
