// Mouse: a click moves the current cell through SelectCell and then fires OnClick;
// dragging selects a range; dragging a header cell moves its row or column; dragging
// a header border sizes; the wheel and the scroll bars scroll.
#include <QWheelEvent>
#include <algorithm>

#include "grid_probe.h"
#include "qt_test_support.h"

namespace calcora::testing {
namespace {

// Logs OnClick in the probe's own Log, next to the steps it overrides, so that tests can check the
// order of both. Drags go to the viewport, in the same pixel coordinates that CellRect and Center
// give.
class MouseTest : public GridFixture {
 protected:
  void SetUp() override {
    // The base step creates the grid, so it has to run before the handler is set.
    GridFixture::SetUp();
    grid->OnClick = [this] { grid->Log.push_back("OnClick"); };
  }
  void Drag(QPoint from, QPoint to) { DragOn(grid->viewport(), from, to); }
};

TEST_F(MouseTest, AClickMovesThroughSelectCellThenFiresOnClick) {
  // Showing and sizing the grid may have logged steps already; the check below compares the whole
  // log.
  grid->Log.clear();
  Click(3, 2);
  EXPECT_EQ(Current(), (TCellCall{3, 2}));
  EXPECT_EQ(grid->Selects, (std::vector<TCellCall>{{3, 2}}));
  EXPECT_EQ(grid->Log, (std::vector<std::string>{"SelectCell", "OnClick"}));
}

TEST_F(MouseTest, ARefusedClickKeepsTheCell) {
  // Refuses this one cell only, so the click on (4,2) in the same row shows that a refusal does
  // not block later clicks.
  grid->Refuse = [](Longint c, Longint r) { return c == 3 && r == 2; };
  Click(3, 2);
  EXPECT_EQ(Current(), (TCellCall{1, 1}));
  Click(4, 2);
  EXPECT_EQ(Current(), (TCellCall{4, 2}));
}

TEST_F(MouseTest, ClicksOnHeadersAndOutsideTheCellsMoveNothing) {
  grid->SetColCount(3);
  Click(2, 0);
  Click(0, 2);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(390, 100));  // past the last column
  EXPECT_EQ(Current(), (TCellCall{1, 1}));
  // SelectCell is not even asked for a header or for the empty area, which a refused move would
  // not show.
  EXPECT_TRUE(grid->Selects.empty());
}

TEST_F(MouseTest, DraggingOverCellsSelectsARange) {
  // The cell pressed on becomes the current cell and the fixed corner; the cell under the release
  // gives the other corner.
  Drag(Center(2, 2), Center(4, 3));
  EXPECT_EQ(Current(), (TCellCall{2, 2}));
  EXPECT_EQ(grid->Selection(), (TGridRect{2, 2, 4, 3}));
  // The new corner replaces the old one rather than adding to it: the right edge goes back from
  // column 4 to 3 while the bottom grows from row 3 to 5.
  Click(3, 5, Qt::ShiftModifier);
  EXPECT_EQ(grid->Selection(), (TGridRect{2, 2, 3, 5})) << "Shift+click extends from the current cell";
}

TEST_F(MouseTest, AClickOnAColumnPartlyInViewScrollsToItAndSelectsOnlyThatCell) {
  // The first column cut off by the viewport's right edge.
  const int width = grid->viewport()->width();
  Longint cut = grid->LeftCol();
  while (grid->CellRect(cut, 2).Right <= width) ++cut;
  const TRect rect = grid->CellRect(cut, 2);
  // The column must begin inside the view, or there would be no visible part to click.
  ASSERT_LT(rect.Left, width);
  // Clicks midway between the column's left edge and the viewport's right edge, since the centre
  // of the whole cell may lie out of view.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint((rect.Left + width) / 2, Center(cut, 2).y()));
  EXPECT_EQ(Current(), (TCellCall{cut, 2}));
  // The scroll brings another column under the still pointer, and the selection must not stretch
  // to it.
  EXPECT_EQ(grid->Selection(), (TGridRect{cut, 2, cut, 2}));
  // The last column shown completely is LeftCol plus the count minus one: with LeftCol 2 and five
  // columns shown it is column 6.
  EXPECT_EQ(grid->LeftCol() + grid->VisibleColCount() - 1, cut) << "scrolled just far enough";
}

TEST_F(MouseTest, DraggingPastTheViewKeepsScrollingAndSelecting) {
  grid->SetRowCount(200);
  QWidget* view = grid->viewport();
  // Press, move and release are sent one by one because the button has to stay down while time
  // passes.
  QTest::mousePress(view, Qt::LeftButton, {}, Center(2, 2));
  QTest::mouseMove(view, QPoint(Center(2, 2).x(), view->height() + 20));
  // No more mouse events are sent, so the scrolling must go on by itself while qWait runs the
  // event loop. The loop gives up after about two seconds (100 waits of 20 ms).
  for (int i = 0; i < 100 && grid->TopRow() < 5; ++i) QTest::qWait(20);
  QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(Center(2, 2).x(), view->height() + 20));
  EXPECT_GE(grid->TopRow(), 5);
  const Longint last = grid->Selection().Bottom;
  EXPECT_GE(last, grid->TopRow() + grid->VisibleRowCount() - 1) << "the range follows the scroll";
  EXPECT_EQ(Current(), (TCellCall{2, 2}));
  // Read after the release; a scroll still running would change it during the wait.
  const Longint top = grid->TopRow();
  QTest::qWait(150);
  EXPECT_EQ(grid->TopRow(), top) << "scrolling stops with the release";
}

TEST_F(MouseTest, DraggingARowHeaderMovesTheRowWithItsTextsAndHeight) {
  grid->SetOptions(grid->Options() | goRowMoving);
  for (Longint r = 1; r < 10; ++r) grid->SetCells(1, r, "r" + std::to_string(r));
  // A height unlike the default 24 makes it visible whether the height travels with the texts.
  grid->SetRowHeights(2, 40);
  grid->MoveCurrent(1, 2);
  std::vector<std::pair<Longint, Longint>> moved;
  grid->OnRowMoved = [&](Longint from, Longint to) { moved.emplace_back(from, to); };
  // Setting the height and moving the cell have logged steps of their own, which would spoil the
  // exact comparison at the end.
  grid->Log.clear();

  // Row 2 is taken out and put in at 4, so rows 3 and 4 move up by one: r1 r2 r3 r4 r5 becomes r1
  // r3 r4 r2 r5.
  Drag(Center(0, 2), Center(0, 4));

  EXPECT_EQ(grid->Cells(1, 4), "r2");
  EXPECT_EQ(grid->RowHeights(4), 40);
  EXPECT_EQ(grid->Cells(1, 2), "r3");
  EXPECT_EQ(grid->Cells(1, 3), "r4");
  EXPECT_EQ(grid->RowHeights(2), 24);
  EXPECT_EQ(grid->Cells(1, 5), "r5");
  EXPECT_EQ(Current(), (TCellCall{1, 4})) << "the current cell follows its row";
  EXPECT_EQ(moved, (std::vector<std::pair<Longint, Longint>>{{2, 4}}));
  // No SelectCell appears: the cell follows its row without being asked for, and so cannot be
  // refused.
  EXPECT_EQ(grid->Log,
            (std::vector<std::string>{"RowHeightsChanged", "RowMoved 2 4", "OnClick"}))
      << "the current cell moved with its row: OnClick follows the move";
}

// A status line kept by OnClick went stale when a header drag moved the current cell.
TEST_F(MouseTest, AHeaderDragFiresOnClickOnlyWhenTheCurrentCellMoves) {
  grid->SetOptions(grid->Options() | goRowMoving | goColMoving);
  grid->MoveCurrent(2, 5);
  grid->Log.clear();
  Drag(Center(0, 1), Center(0, 3));  // rows above the current one: it stays on row 5
  Drag(Center(3, 0), Center(4, 0));  // columns right of it
  EXPECT_EQ(Current(), (TCellCall{2, 5}));
  // Only OnClick is counted, as the drags log RowMoved and ColumnMoved entries as well.
  EXPECT_EQ(std::count(grid->Log.begin(), grid->Log.end(), "OnClick"), 0);
  Drag(Center(0, 3), Center(0, 6));  // row 5 moves up to 4
  EXPECT_EQ(Current(), (TCellCall{2, 4}));
  EXPECT_EQ(std::count(grid->Log.begin(), grid->Log.end(), "OnClick"), 1);
}

TEST_F(MouseTest, DraggingAColumnHeaderMovesTheColumnOnlyWithTheOption) {
  grid->SetCells(2, 1, "b");
  grid->SetCells(3, 1, "c");
  // Without the option the same drag must leave the texts alone, so the second one starts from the
  // same order.
  Drag(Center(2, 0), Center(3, 0));
  EXPECT_EQ(grid->Cells(2, 1), "b") << "no goColMoving: nothing moves";
  grid->SetOptions(grid->Options() | goColMoving);
  Drag(Center(2, 0), Center(3, 0));
  EXPECT_EQ(grid->Cells(2, 1), "c");
  EXPECT_EQ(grid->Cells(3, 1), "b");
}

TEST_F(MouseTest, DraggingAHeaderBorderSizesTheColumnOrRow) {
  grid->SetOptions(grid->Options() | goColSizing | goRowSizing);
  grid->Log.clear();
  const TRect col1 = grid->CellRect(1, 0);
  // CellRect's Right is the grid line after the column, which is where the border is gripped. The
  // 30 pixels dragged take the width from 64 to 94.
  Drag(QPoint(col1.Right, 10), QPoint(col1.Right + 30, 10));
  EXPECT_EQ(grid->ColWidths(1), 94);
  // One notice for the whole drag, and no OnClick.
  EXPECT_EQ(grid->Log, (std::vector<std::string>{"ColWidthsChanged"}));
  const TRect row2 = grid->CellRect(0, 2);
  // Dragging the lower border up by 10 pixels takes the row from 24 to 14.
  Drag(QPoint(10, row2.Bottom), QPoint(10, row2.Bottom - 10));
  EXPECT_EQ(grid->RowHeights(2), 14);
  EXPECT_EQ(Current(), (TCellCall{1, 1})) << "sizing moves no cell";
}

TEST_F(MouseTest, TheWheelScrollsWholeRowsAndFiresTopLeftChanged) {
  grid->SetRowCount(100);
  int events = 0;
  grid->OnTopLeftChanged = [&] { ++events; };
  const QPoint at = Center(2, 2);
  // An angle delta of -120 is one wheel notch towards the user.
  QWheelEvent down(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(grid->viewport(), &down);
  // The step is the desktop's setting, so it is read from Qt: with 3 lines a notch, the top row
  // goes from 1 to 4.
  EXPECT_EQ(grid->TopRow(), 1 + QApplication::wheelScrollLines());
  // One event for the notch, not one for each row scrolled.
  EXPECT_EQ(events, 1);
  EXPECT_EQ(Current(), (TCellCall{1, 1})) << "scrolling does not move the current cell";
  EXPECT_TRUE(grid->CellRect(1, 1).IsEmpty());

  // The bar counts rows scrolled away, not row numbers: value 0 shows row 1 on top, so 40 shows
  // row 41.
  grid->verticalScrollBar()->setValue(40);
  EXPECT_EQ(grid->TopRow(), 41);
  EXPECT_EQ(events, 2);
}

TEST_F(MouseTest, HiddenRowsAreNeverHit) {
  grid->SetRowHeights(2, 0);
  const TRect row3 = grid->CellRect(1, 3);
  EXPECT_TRUE(grid->CellRect(1, 2).IsEmpty());
  // Bottom is the grid line's own pixel, hence the 1. The hidden row must not add a line of its
  // own.
  EXPECT_EQ(row3.Top, grid->CellRect(1, 1).Bottom + 1) << "row 3 follows row 1 after one grid line";
  Longint c = 0, r = 0;
  ASSERT_TRUE(grid->MouseToCell(row3.Left + 1, row3.Top, c, r));
  EXPECT_EQ(r, 3);
  // One pixel higher lies the grid line, which must give row 1 and not the hidden row 2.
  ASSERT_TRUE(grid->MouseToCell(row3.Left + 1, row3.Top - 1, c, r));
  EXPECT_EQ(r, 1) << "the grid line belongs to the row before it";
  Click(1, 3);
  EXPECT_EQ(Current(), (TCellCall{1, 3}));
}

}  // namespace
}  // namespace calcora::testing
