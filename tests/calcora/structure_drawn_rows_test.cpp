// A row inserted or deleted moves the drawn rows after it instead of repainting the
// view, where they keep their look. Whatever path a change takes, the window must then
// show exactly what a repaint of the whole view draws.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "calcora/calcora.h"
#include "qt_test_support.h"
#include "calcora/runtime/format_settings.h"

namespace calcora::testing {
namespace {

struct Change {
  const char* Name;
  std::function<void(TCalcora&)> Before = {};  // set-up after the sheet is filled and painted
  std::function<void(TCalcora&)> Act;
  bool Moves;  // the change paints well under the view, not all of it
};

class DrawnRowsSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    grid = std::make_unique<TCalcora>();
    grid->SetColCount(12);
    grid->SetRowCount(80);
    grid->resize(520, 420);
    grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    // Every cell shows its computed text, as after an entry; the fixed ones label rows.
    for (Longint r = 0; r < grid->RowCount(); ++r)
      for (Longint c = 0; c < grid->ColCount(); ++c) Put(c, r, "r" + std::to_string(r) + "c" + std::to_string(c));
    // A styled cell and a right-aligned column: pixels that show a row put back wrong.
    TBrush brush;
    brush.Color = clYellow;
    grid->SetCellBrush(3, 6, brush);
    grid->SetColAlignment(2, taRightJustify);
    grid->MoveCurrent(2, 2);
    Settle();
  }

  void Put(Longint c, Longint r, const std::string& text) {
    TCell* cell = grid->Cell(c, r);
    cell->Formula = cell->CellValue = text;
    grid->SetCells(c, r, text);
  }
  void Settle() { QApplication::processEvents(); }
  std::unique_ptr<TCalcora> grid;
};

class DrawnRows : public DrawnRowsSheet, public ::testing::WithParamInterface<Change> {};

TEST_P(DrawnRows, TheWindowShowsWhatAWholeRepaintDraws) {
  const Change& change = GetParam();
  if (change.Before) change.Before(*grid);
  Settle();
  PaintWatch watch(grid->viewport());
  change.Act(*grid);
  Settle();
  const QImage shown = ShownPixels(*grid);
  EXPECT_EQ(watch.Area < ViewArea(*grid) / 2, change.Moves) << "painted " << watch.Area << " of " << ViewArea(*grid);
  EXPECT_TRUE(shown == RepaintedWhole(*grid));
  EXPECT_EQ(grid->StoreFault(), "");
}

TBitmap Picture(int width, int height, Qt::GlobalColor colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  TBitmap picture;
  picture.SetImage(image);
  return picture;
}

void Select(TCalcora& g, Longint c, Longint r) {
  g.MoveCurrent(c, r);
  g.SetSelection({c, r, c + 2, r + 2});
}

const Change kChanges[] = {
    {.Name = "DeleteInViewBelowTheCurrentCell", .Act = [](TCalcora& g) { g.DeleteRow(4); }, .Moves = true},
    {.Name = "DeleteAboveASelectedRange",
     .Before = [](TCalcora& g) { Select(g, 2, 8); },
     .Act = [](TCalcora& g) { g.DeleteRow(4); },
     .Moves = true},
    {.Name = "DeleteTheCurrentRow",
     .Before = [](TCalcora& g) { g.MoveCurrent(3, 5); },
     .Act = [](TCalcora& g) { g.DeleteRow(5); },
     .Moves = true},
    {.Name = "DeleteARowAboveTheView",
     .Before = [](TCalcora& g) { g.SetTopRow(20); },
     .Act = [](TCalcora& g) { g.DeleteRow(3); },
     .Moves = true},
    {.Name = "InsertInViewBelowTheCurrentCell", .Act = [](TCalcora& g) { g.InsertRow(4); }, .Moves = true},
    {.Name = "InsertAboveASelectedRange",
     .Before = [](TCalcora& g) { Select(g, 2, 8); },
     .Act = [](TCalcora& g) { g.InsertRow(4); },
     .Moves = true},
    {.Name = "InsertARowAboveTheView",
     .Before = [](TCalcora& g) { g.SetTopRow(20); },
     .Act = [](TCalcora& g) { g.InsertRow(3); },
     .Moves = true},
    {.Name = "DeleteMovingAStaleText",  // the moved cell shows its computed text again
     .Before = [](TCalcora& g) { g.SetCells(1, 7, "typed"); },
     .Act = [](TCalcora& g) { g.DeleteRow(4); },
     .Moves = true},
    {.Name = "DeleteRightAfterATextChangeNotYetPainted",
     .Act =
         [](TCalcora& g) {
           g.Cell(1, 9)->CellValue = "fresh";
           g.SetCells(1, 9, "fresh");
           g.DeleteRow(4);
         },
     .Moves = true},
    {.Name = "DeleteMovingAStretchedPicture",
     .Before =
         [](TCalcora& g) {
           g.SetStretchBitmap(true);
           g.PutBitMap(4, 9, Picture(8, 8, Qt::red));
         },
     .Act = [](TCalcora& g) { g.DeleteRow(4); },
     .Moves = true},
    // The rows cannot simply move: the view repaints.
    {.Name = "DeleteWithATallerRowInView",
     .Before = [](TCalcora& g) { g.SetRowHeights(9, 40); },
     .Act = [](TCalcora& g) { g.DeleteRow(4); },
     .Moves = false},
    {.Name = "DeleteWithAHandlerDrawingCells",
     .Before = [](TCalcora& g) { g.OnDrawCell = [](Longint, Longint, const TRect&, TGridDrawState) {}; },
     .Act = [](TCalcora& g) { g.DeleteRow(4); },
     .Moves = false},
    {.Name = "DeleteAPictureOfTheDeletedRow",  // its column's width goes back
     .Before =
         [](TCalcora& g) { g.PutBitMap(4, 4, Picture(90, 24, Qt::blue)); },
     .Act = [](TCalcora& g) { g.DeleteRow(4); },
     .Moves = false},
    {.Name = "DeleteTheLastRowUnderTheCurrentCell",
     .Before =
         [](TCalcora& g) {
           g.SetTopRow(g.RowCount() - 5);
           g.MoveCurrent(2, g.RowCount() - 1);
         },
     .Act = [](TCalcora& g) { g.DeleteRow(g.RowCount() - 1); },
     .Moves = false},
};

INSTANTIATE_TEST_SUITE_P(EveryChange, DrawnRows, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<Change>& param) { return std::string(param.param.Name); });

// Inserts and deletes among the other things a user does to the view, in a seeded
// random order: after each one the window shows what a whole repaint draws.
TEST_F(DrawnRowsSheet, ARandomRunOfInsertsAndDeletesShowsWhatAWholeRepaintDraws) {
  std::mt19937 random(20261224);
  auto pick = [&](Longint lo, Longint hi) { return std::uniform_int_distribution<Longint>(lo, hi)(random); };
  int moved = 0;
  for (int step = 0; step < 300; ++step) {
    const Longint row = pick(0, grid->RowCount());  // the count itself, and 0, are bad positions
    const Longint col = pick(1, grid->ColCount() - 1);
    std::string what;
    switch (pick(0, 7)) {
      case 0:
        what = "current cell";
        grid->MoveCurrent(col, std::max<Longint>(row, 1));
        break;
      case 1:
        what = "range";
        grid->SetSelection({col, std::max<Longint>(row, 1), std::min(col + 2, grid->ColCount() - 1),
                            std::min(std::max<Longint>(row, 1) + 3, grid->RowCount() - 1)});
        break;
      case 2:
        what = "top row";
        grid->SetTopRow(std::max<Longint>(row, 1));
        break;
      case 3:
        what = "text";
        Put(col, std::max<Longint>(row, 1) % grid->RowCount(), "t" + std::to_string(step));
        break;
      case 4:
        what = "row height";
        grid->SetRowHeights(std::max<Longint>(row, 1) % grid->RowCount(), pick(0, 3) == 0 ? 40 : grid->DefaultRowHeight());
        break;
      default: {
        const bool insert = pick(0, 1) == 0;
        what = (insert ? "insert row " : "delete row ") + std::to_string(row);
        PaintWatch watch(grid->viewport());
        if (insert)
          grid->InsertRow(row);
        else
          grid->DeleteRow(row);
        Settle();
        moved += watch.Area < ViewArea(*grid) / 2;
        break;
      }
    }
    SCOPED_TRACE("step " + std::to_string(step) + ": " + what);
    Settle();
    const QImage shown = ShownPixels(*grid);
    ASSERT_TRUE(shown == RepaintedWhole(*grid));
  }
  EXPECT_GT(moved, 20) << "the drawn rows moved in too few of the changes to tell";
}

}  // namespace
}  // namespace calcora::testing
