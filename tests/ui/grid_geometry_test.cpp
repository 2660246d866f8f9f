// Geometry and structure of the grid: CellRect, MouseToCell and VisibleRowCount on
// a million rows; counts; programmatic row and column moves; painting only the cells
// in view with the canvas bound; window creation; OnExit.
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <bit>
#include <functional>
#include <limits>

#include "grid_probe.h"
#include "calcora/ui/axis_geometry.h"
#include "calcora/ui/controls.h"
#include "calcora/ui/string_grid_p.h"

namespace calcora::testing {
namespace {

using GeometryTest = GridFixture;

// Checks the grid's arithmetic and bookkeeping against numbers worked out by hand. With the
// default sizes a column takes 64 pixels plus a line and a row 24 plus a line, so positions
// advance by 65 and 25, and the expected rectangles follow from that. CellRect serves as the
// reference for hit testing, painting and scrolling, while the probe grid's logs show which
// notifications and draw calls a change caused, and are cleared just before the step under test.
// The last tests leave geometry for window creation and for the watch that reports focus leaving
// the grid.
TEST_F(GeometryTest, CellRectHitTestingAndVisibleRowsOnAMillionRows) {
  grid->SetColCount(5);
  grid->SetRowCount(1'000'000);
  grid->SetRowHeights(3, 50);
  grid->SetRowHeights(7, 0);
  grid->SetRowHeights(500'001, 74);
  grid->SetTopRow(500'000);
  ASSERT_EQ(grid->TopRow(), 500'000);

  // Under the header row (24 + 1 line): row 500000, then the tall row.
  EXPECT_EQ(grid->CellRect(2, 500'000), (TRect{130, 25, 194, 49}));
  // The tall row starts at 50 and ends at 50 + 74 = 124; its line takes pixel 124, so the next row
  // starts at 125. Right and Bottom are exclusive.
  EXPECT_EQ(grid->CellRect(2, 500'001), (TRect{130, 50, 194, 124}));
  EXPECT_EQ(grid->CellRect(2, 500'002), (TRect{130, 125, 194, 149}));
  EXPECT_EQ(grid->CellRect(0, 0), (TRect{0, 0, 64, 24})) << "fixed cells stay put";
  EXPECT_TRUE(grid->CellRect(2, 3).IsEmpty()) << "scrolled away";
  EXPECT_TRUE(grid->CellRect(2, 999'999).IsEmpty()) << "below the view";

  Longint c = -1, r = -1;
  // A line belongs to the cell before it: y = 124 is outside the tall row's rectangle but still
  // hits that row.
  ASSERT_TRUE(grid->MouseToCell(131, 124, c, r));  // the line under the tall row
  EXPECT_EQ((TCellCall{c, r}), (TCellCall{2, 500'001}));
  ASSERT_TRUE(grid->MouseToCell(0, 0, c, r));
  EXPECT_EQ((TCellCall{c, r}), (TCellCall{0, 0}));
  EXPECT_FALSE(grid->MouseToCell(5 * 65 + 1, 60, c, r)) << "past the last column";

  // Rows shown completely below the header: 500000 (to 49), the tall one (to 124),
  // then 25 pixels each.
  const int height = grid->viewport()->height();
  // The last complete row needs 24 pixels, not 25, because its line may be cut off; hence the + 1.
  // With a height of 299, (174 + 1) / 25 = 7 rows fit below the tall one, the last ending exactly
  // at 299; with 298 there are 6.
  const Longint expected = 2 + (height - 125 + 1) / 25;
  EXPECT_EQ(grid->VisibleRowCount(), expected);
  const TRect last = grid->CellRect(1, 500'000 + expected - 1);
  EXPECT_LE(last.Bottom, height);
  EXPECT_GT(grid->CellRect(1, 500'000 + expected).Bottom, height);

  grid->SetTopRow(1);
  // x = 70 lies in column 1. Row 3 is 50 high, so row 6 spans 176 to 200 and row 8 starts at 201:
  // a row of height 0 gives up its line as well.
  ASSERT_TRUE(grid->MouseToCell(70, grid->CellRect(1, 8).Top, c, r));
  EXPECT_EQ(r, 8) << "hidden row 7 takes no space";
  EXPECT_EQ(grid->CellRect(1, 8).Top, grid->CellRect(1, 6).Bottom + 1);

  // The last rows can be scrolled to, and no further.
  grid->SetTopRow(2'000'000);
  // A top row past the end is pulled back to one that still lets the last row show completely.
  EXPECT_LT(grid->TopRow(), 1'000'000);
  EXPECT_FALSE(grid->CellRect(1, 999'999).IsEmpty());
  EXPECT_LE(grid->CellRect(1, 999'999).Bottom, height);
  EXPECT_TRUE(grid->CellRect(1, grid->TopRow() - 1).IsEmpty());
}

TEST_F(GeometryTest, CountsKeepTheCurrentCellAndFixedPartsInside) {
  grid->MoveCurrent(8, 8);
  grid->SetCells(8, 8, "gone");
  grid->SetRowCount(4);
  grid->SetColCount(3);
  // Three columns and four rows leave column 2 and row 3 as the last ones, and the current cell is
  // pulled back to them.
  EXPECT_EQ(Current(), (TCellCall{2, 3}));
  // Growing again brings (8, 8) back into range, so a text that had merely been out of reach would
  // show up here.
  grid->SetRowCount(10);
  grid->SetColCount(10);
  EXPECT_EQ(grid->Cells(8, 8), "") << "shrinking dropped the texts";
  // At least one row has to stay outside the fixed part, so a single row leaves no fixed rows and
  // the current cell goes to row 0.
  grid->SetRowCount(1);
  EXPECT_EQ(grid->FixedRows(), 0);
  EXPECT_EQ(grid->Row(), 0);
  // Of 10 columns at most 9 can be fixed. The current cell cannot stay in the fixed part and moves
  // to column 9, the one that is left.
  grid->SetFixedCols(20);
  EXPECT_EQ(grid->FixedCols(), 9);
  EXPECT_EQ(grid->Col(), 9);
  // Column -1 does not exist, nor does row 5 while there is one row: such writes are dropped
  // without an error, and such a read gives an empty text.
  grid->SetCells(-1, 0, "x");
  grid->SetCells(0, 5, "x");
  EXPECT_EQ(grid->Cells(0, 5), "");
}

// A row's texts take one slot per column they reach, and no more once full: a run of
// texts along it reallocates it a few times only, never once per text.
TEST_F(GeometryTest, TextRowsHoldExactlyTheirColumnsAndGrowByDoubling) {
  struct Case {
    Longint cols;
    bool backwards;  // the last column first
  };
  for (const Case k : {Case{3000, false}, Case{10, false}, Case{3000, true}, Case{5, false}}) {
    SCOPED_TRACE(k.cols);
    grid->SetColCount(k.cols);
    // Capacity is not visible through the public methods, so row 2 is read from the private data.
    // The reference is used for the whole case, during which columns change but the number of rows
    // does not.
    const auto& row = TStringGridPrivate::Of(*grid).texts[2];
    int reallocations = 0;
    for (Longint i = 0; i < k.cols; ++i) {
      const std::size_t before = row.capacity();
      grid->SetCells(k.backwards ? k.cols - 1 - i : i, 2, std::to_string(i));
      reallocations += row.capacity() != before;
    }
    // Doubling is capped at the column count, so a full row holds no spare slots.
    EXPECT_EQ(row.capacity(), static_cast<std::size_t>(k.cols));
    // Doubling needs about one step per binary digit of the count: 3000 has 12 digits, which
    // allows 14 reallocations, and 10 has 4, which allows 6. Growing by one slot per text would
    // need thousands in the long case.
    EXPECT_LE(reallocations, 2 + std::bit_width(static_cast<unsigned>(k.cols)));

    // A column inserted into full rows (the count grows, the new last column moves to
    // the front) and one dropped again.
    grid->SetColCount(k.cols + 1);
    grid->MoveColumn(k.cols, 1);
    EXPECT_EQ(grid->Cells(2, 1), "");
    EXPECT_EQ(row.capacity(), static_cast<std::size_t>(k.cols + 1));
    // The empty column goes back to the end, so the shrink that follows drops it together with the
    // last of the original columns.
    grid->MoveColumn(1, k.cols);
    grid->SetColCount(k.cols - 1);
    EXPECT_EQ(row.capacity(), static_cast<std::size_t>(k.cols - 1));
    // Column k.cols - 2 is now the last. Filled forwards it holds its own number, such as 8 for 10
    // columns; filled backwards it was the second write, i = 1.
    EXPECT_EQ(grid->Cells(k.cols - 2, 2), std::to_string(k.backwards ? 1 : k.cols - 2));
    // Releases the row's slots, so the next case cannot profit from capacity gained in this one.
    grid->SetColCount(1);
  }
}

TEST_F(GeometryTest, GridLinesTakeSpaceOnlyWhileTheirOptionsAreSet) {
  EXPECT_EQ(grid->CellRect(2, 2), (TRect{130, 50, 194, 74}));
  grid->Log.clear();
  // The fixed column and the other columns have separate line options. Clearing both removes one
  // pixel each before column 2, from 130 to 128.
  grid->SetOptions(grid->Options() & ~(goVertLine | goFixedVertLine));
  EXPECT_EQ(grid->CellRect(2, 2), (TRect{128, 50, 192, 74}));
  // The cells moved as a size change would move them, and are reported the same way.
  EXPECT_EQ(grid->Log, (std::vector<std::string>{"ColWidthsChanged"}));
  // Only horizontal lines are left, so x stays at 128 while row 2 starts at 2 * (24 + 3) = 54.
  grid->SetGridLineWidth(3);
  EXPECT_EQ(grid->CellRect(2, 2), (TRect{128, 54, 192, 78}));
  EXPECT_EQ(grid->Log.back(), "RowHeightsChanged");
  grid->SetDefaultRowHeight(30);
  // Two rows of 30 with their lines of 3 put the top at 66.
  EXPECT_EQ(grid->CellRect(2, 2), (TRect{128, 66, 192, 96}));
}

TEST_F(GeometryTest, ASelectCellThatShrinksTheGridStopsTheMove) {
  grid->DuringSelect = [this](Longint, Longint) { grid->SetRowCount(3); };
  // Three rows still include row 2, so shrinking during this move does not stop it.
  grid->MoveCurrent(1, 2);
  grid->DuringSelect = nullptr;
  grid->SetRowCount(10);
  grid->DuringSelect = [this](Longint, Longint) { grid->SetRowCount(3); };
  // Row 7 exists when the move begins but is gone once the select call returns, so the target has
  // to be checked again after that call. The current cell stays at (1, 2).
  EXPECT_FALSE(grid->MoveCurrent(1, 7));
  EXPECT_EQ(Current(), (TCellCall{1, 2}));
  EXPECT_EQ(grid->RowCount(), 3);
}

TEST_F(GeometryTest, SetSelectionMovesThroughSelectCellThenSpansTheRange) {
  // The corners are given in reverse order. The selection comes back ordered, with the current
  // cell at its top left.
  grid->SetSelection({.Left = 4, .Top = 5, .Right = 2, .Bottom = 3});
  EXPECT_EQ(Current(), (TCellCall{2, 3}));
  EXPECT_EQ(grid->Selection(), (TGridRect{2, 3, 4, 5}));
  grid->Refuse = [](Longint, Longint) { return true; };
  grid->SetSelection({.Left = 6, .Top = 6, .Right = 7, .Bottom = 7});
  EXPECT_EQ(grid->Selection(), (TGridRect{2, 3, 4, 5})) << "refused: nothing changes";
}

TEST_F(GeometryTest, MoveRowShiftsSizesThenTheCurrentCellThenTexts) {
  for (Longint r = 0; r < 10; ++r) grid->SetCells(2, r, "t" + std::to_string(r));
  grid->SetRowHeights(1, 30);
  grid->MoveCurrent(2, 3);
  // The handler writes to the log the grid's own notifications use, so a single comparison covers
  // their order.
  grid->OnRowMoved = [&](Longint, Longint) { grid->Log.push_back("OnRowMoved"); };
  grid->Log.clear();
  grid->MoveRow(1, 4);
  // The current cell was in row 3, between source and target, so taking row 1 out moves it up to
  // row 2. Row 1's height of 30 travels along to row 4.
  EXPECT_EQ(grid->Log, (std::vector<std::string>{"RowHeightsChanged", "RowMoved 1 4", "OnRowMoved"}));
  EXPECT_EQ(grid->Row(), 2) << "rows between move up one place";
  EXPECT_EQ(grid->RowHeights(4), 30);
  const std::vector<std::string> expected{"t0", "t2", "t3", "t4", "t1", "t5"};
  for (Longint r = 0; r < 6; ++r) EXPECT_EQ(grid->Cells(2, r), expected[static_cast<std::size_t>(r)]);

  grid->MoveColumn(5, 2);
  EXPECT_EQ(grid->Cells(3, 0), "t0") << "column 2's texts shift right";
  EXPECT_EQ(grid->Cells(2, 0), "");
  grid->Log.clear();
  // A source outside the grid, a move onto itself and a target of 10 where 9 is the last column:
  // each is ignored, without any notification.
  grid->MoveRow(-1, 2);
  grid->MoveRow(3, 3);
  grid->MoveColumn(1, 10);
  EXPECT_TRUE(grid->Log.empty());
}

TEST_F(GeometryTest, APaintTouchesOnlyTheCellsInViewWithTheCanvasBound) {
  grid->SetColCount(1000);
  grid->SetRowCount(1000);
  grid->SetCells(3, 3, "text");
  grid->SetTopRow(400);
  grid->SetLeftCol(300);
  grid->Drawn.clear();
  grid->DrawnRects.clear();
  // repaint paints before it returns, whereas update would only schedule it and leave the logs
  // empty here.
  grid->viewport()->repaint();

  const int w = grid->viewport()->width(), h = grid->viewport()->height();
  // One fixed column plus the rest of the width divided by 65, rounded up. A view 400 wide gives
  // (335 + 64) / 65 = 6, so 7 columns in all, the last one partly shown.
  const std::size_t cols = 1 + static_cast<std::size_t>((w - 65 + 64) / 65);  // partly shown too
  const std::size_t rows = 1 + static_cast<std::size_t>((h - 25 + 24) / 25);
  EXPECT_EQ(grid->Drawn.size(), cols * rows);
  EXPECT_TRUE(grid->PainterAlwaysBound);
  for (std::size_t i = 0; i < grid->Drawn.size(); ++i) {
    const TCellCall cell = grid->Drawn[i];
    // The rectangle handed to the drawing code has to be the one CellRect answers, or hit tests
    // would disagree with what is seen.
    ASSERT_EQ(grid->DrawnRects[i], grid->CellRect(cell.Col, cell.Row)) << cell;
    ASSERT_TRUE(cell.Col == 0 || cell.Col >= 300) << cell;
    ASSERT_TRUE(cell.Row == 0 || cell.Row >= 400) << cell;
  }
  EXPECT_EQ(grid->Canvas().Painter(), nullptr) << "unbound after the paint";
}

TEST_F(GeometryTest, SizesNearTheIntLimitPaintScrollAndHitTest) {
  constexpr int top = std::numeric_limits<int>::max();
  struct TCase {
    const char* name;
    std::function<void(TProbeGrid&)> apply;
    bool cellsInView = true;  // false: the fixed column's line alone fills the view
  };
  // The changes take the grid as a parameter because the loop replaces it for each case. A row of
  // top - 1 would, with its one-pixel line, come to exactly the int limit, so adding any offset to
  // it would overflow.
  const TCase cases[] = {
      {.name = "a column width", .apply = [](TProbeGrid& g) { g.SetColWidths(2, top); }},
      {.name = "a row height", .apply = [](TProbeGrid& g) { g.SetRowHeights(2, top - 1); }},
      {.name = "the default sizes",
       .apply = [](TProbeGrid& g) {
         g.SetDefaultColWidth(top);
         g.SetDefaultRowHeight(top);
         // The fixed column and row get small sizes of their own so that the huge cells begin
         // inside the 400 by 300 view.
         g.SetColWidths(0, 30);
         g.SetRowHeights(0, 20);
       }},
      {.name = "the line width",
       .apply = [](TProbeGrid& g) { g.SetGridLineWidth(top); },
       .cellsInView = false},
      {.name = "everything",
       .apply = [](TProbeGrid& g) {
         g.SetGridLineWidth(top);
         g.SetDefaultColWidth(top);
         g.SetRowHeights(1, top);
         g.SetColWidths(0, top);
       },
       .cellsInView = false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    grid = std::make_unique<TProbeGrid>();
    grid->SetColCount(10);
    grid->SetRowCount(10);
    // Lines take space only while their options are set; without these the huge line width would
    // have no effect.
    grid->SetOptions(grid->Options() | goVertLine | goHorzLine);
    grid->resize(400, 300);
    grid->show();
    c.apply(*grid);
    EXPECT_LE(grid->ColWidths(2), TAxisGeometry::MaxSize);
    EXPECT_LE(grid->GridLineWidth(), TAxisGeometry::MaxSize);
    // The first cell, the one enlarged in the first two cases, and the last, whose position adds
    // up the sizes of all cells before it.
    for (const TCellCall cell : {TCellCall{1, 1}, TCellCall{2, 2}, TCellCall{9, 9}}) {
      grid->MoveCurrent(cell.Col, cell.Row);
      grid->viewport()->repaint();
      const TRect r = grid->CellRect(cell.Col, cell.Row);
      if (!c.cellsInView) {
        EXPECT_TRUE(r.IsEmpty()) << cell;
        continue;
      }
      ASSERT_FALSE(r.IsEmpty()) << cell << " is scrolled into view";
      // A sum that had wrapped around would show as a right or bottom edge before the left or top
      // one.
      EXPECT_GT(r.Right, r.Left);
      EXPECT_GT(r.Bottom, r.Top);
      Longint hitC = -1, hitR = -1;
      EXPECT_TRUE(grid->MouseToCell(r.Left, r.Top, hitC, hitR));
      EXPECT_EQ((TCellCall{hitC, hitR}), cell);
    }
    EXPECT_LE(static_cast<QWidget*>(grid.get())->sizeHint().width(), 1 << 24);
  }
}

TEST_F(GeometryTest, TheFocusRectangleIsDrawnOverWhatTheCellPaints) {
  // Fills each cell completely in red, so any other colour within a cell's rectangle was drawn
  // afterwards.
  grid->PaintOver = [this](Longint, Longint, const TRect& rect) {
    grid->Canvas().Brush.Color = clRed;
    grid->Canvas().FillRect(rect);
  };
  grid->MoveCurrent(2, 2);
  const QImage image = grid->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  auto ringHasOtherThanRed = [&](Longint c, Longint r) {
    const TRect rect = grid->CellRect(c, r);
    // Samples the top and bottom pixel rows of the cell. One differing pixel is enough, as a focus
    // rectangle may be dotted and leave red in between.
    for (int x = rect.Left; x < rect.Right; ++x)
      for (int y : {rect.Top, rect.Bottom - 1})
        if (QColor(image.pixel(x, y)) != QColor(Qt::red)) return true;
    return false;
  };
  EXPECT_TRUE(ringHasOtherThanRed(2, 2));
  // The neighbouring cell serves as the control: it is painted the same way but is not current, so
  // its edges stay red.
  EXPECT_FALSE(ringHasOtherThanRed(3, 2));
  EXPECT_EQ(grid->Canvas().Brush.Color, clWindow) << "the canvas is left as before the paint";
}

TEST(GridWindow, CreateWndRunsAtTheFirstShowOrWhenNeeded) {
  TProbeGrid shown;
  EXPECT_FALSE(shown.HandleAllocated());
  shown.RecreateWnd();
  EXPECT_EQ(shown.CreateWndCount, 0) << "no window yet: nothing to recreate";
  shown.show();
  EXPECT_TRUE(shown.HandleAllocated());
  shown.hide();
  shown.show();
  // Hiding keeps the window, so the second show does not create another.
  EXPECT_EQ(shown.CreateWndCount, 1);
  shown.RecreateWnd();
  EXPECT_EQ(shown.CreateWndCount, 2);

  TProbeGrid hidden;
  hidden.HandleNeeded();
  // The second call finds the window already there, and so does the later show.
  hidden.HandleNeeded();
  EXPECT_EQ(hidden.CreateWndCount, 1);
  hidden.show();
  EXPECT_EQ(hidden.CreateWndCount, 1);
}

TEST(GridWindow, OnExitFiresWhenFocusLeavesTheGridAndItsEditor) {
  QWidget form;
  auto* grid = new TProbeGrid(&form);
  auto* other = new QLineEdit(&form);
  grid->setGeometry(0, 0, 300, 200);
  other->setGeometry(0, 210, 100, 20);
  grid->SetOptions(grid->Options() | goEditing);
  int exits = 0;
  grid->OnExit = [&] { ++exits; };
  form.show();
  form.activateWindow();
  // Focus changes take effect only in an active window, so the test waits for that before it
  // counts exits.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_F2);
  ASSERT_EQ(QApplication::focusWidget(), grid->InplaceEditor());
  QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
  EXPECT_EQ(exits, 0) << "focus moving between the grid and its editor is no exit";
  other->setFocus();
  EXPECT_EQ(exits, 1);
}

// A handler run by a focus change (the newly focused control's entry, letting pending
// events run) may delete the widget that had the focus before Qt reports the change
// with it: the grid's exit watch does not touch it then.
TEST(GridWindow, OnExitWatchSurvivesTheWidgetThatLostTheFocusBeingDeletedMeanwhile) {
  QWidget form;
  auto* grid = new TProbeGrid(&form);
  // A QPointer becomes null when its widget is deleted, which lets both the handler and the test
  // ask whether it is gone.
  QPointer<QLineEdit> doomed = new QLineEdit(&form);
  auto* next = new TButton(&form);
  grid->setGeometry(0, 0, 300, 200);
  doomed->setGeometry(0, 210, 100, 20);
  next->setGeometry(110, 210, 100, 20);
  int exits = 0;
  grid->OnExit = [&] { ++exits; };
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  // From the grid: an exit, whatever the handler deletes meanwhile.
  grid->setFocus();
  next->OnEnter = [&] {
    if (doomed) doomed->deleteLater();
    // deleteLater merely posts the deletion; sending the posted events here carries it out inside
    // the focus change. The handler captures doomed by reference, so it also finds the second
    // widget assigned below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
  next->setFocus();
  EXPECT_EQ(exits, 1);
  // From the widget the handler deletes: no exit, and the watch reads nothing freed.
  doomed = new QLineEdit(&form);
  doomed->show();  // made after its form was shown
  doomed->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), doomed.data());
  // Focus leaves the line edit, not the grid, so the count stays at 1 even though the widget that
  // lost the focus is already deleted.
  next->setFocus();
  EXPECT_TRUE(doomed.isNull());
  EXPECT_EQ(exits, 1);
}

}  // namespace
}  // namespace calcora::testing
