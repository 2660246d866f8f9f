// Keyboard moves of the current cell: each goes through SelectCell, a refusal keeps
// the cell, moves scroll the cell into view, hidden rows are passed over, Tab with
// goTabs, and range selection with Shift.
#include "grid_probe.h"

namespace calcora::testing {
namespace {

using KeyboardTest = GridFixture;

// Each key starts from the cell the one before it left, so the cases form one walk and their order
// matters.
TEST_F(KeyboardTest, ArrowAndHomeEndKeysMoveThroughSelectCell) {
  grid->MoveCurrent(3, 3);
  // MoveCurrent asks SelectCell as well; its question is dropped so that the later counts cover
  // the keys alone.
  grid->Selects.clear();
  struct TCase {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    TCellCall expected;
  };
  // From (3,3) the arrows go round a square back to (3,3). End and Home then keep row 3, while
  // with Ctrl they go to the last and first cells, (9,9) and (1,1).
  const TCase cases[] = {
      {.key = Qt::Key_Down, .mods = {}, .expected = {3, 4}},
      {.key = Qt::Key_Right, .mods = {}, .expected = {4, 4}},
      {.key = Qt::Key_Up, .mods = {}, .expected = {4, 3}},
      {.key = Qt::Key_Left, .mods = {}, .expected = {3, 3}},
      {.key = Qt::Key_End, .mods = {}, .expected = {9, 3}},
      {.key = Qt::Key_Home, .mods = {}, .expected = {1, 3}},
      {.key = Qt::Key_End, .mods = Qt::ControlModifier, .expected = {9, 9}},
      {.key = Qt::Key_Home, .mods = Qt::ControlModifier, .expected = {1, 1}},
  };
  for (const TCase& c : cases) {
    Key(c.key, c.mods);
    EXPECT_EQ(Current(), c.expected) << "key " << c.key;
    // Stops the test here when nothing was asked, since back() on an empty vector is undefined.
    ASSERT_FALSE(grid->Selects.empty());
    EXPECT_EQ(grid->Selects.back(), c.expected) << "SelectCell asked before moving";
  }
  // One question per key: a move that asked twice would pass the checks in the loop but fail here.
  EXPECT_EQ(grid->Selects.size(), std::size(cases));
  // At the edge nothing moves and nothing is asked.
  Key(Qt::Key_Up);
  Key(Qt::Key_Left);
  // The last case ended on (1,1), the first cell after the header row and column, so Up and Left
  // both meet an edge.
  EXPECT_EQ(Current(), (TCellCall{1, 1}));
  EXPECT_EQ(grid->Selects.size(), std::size(cases));
}

TEST_F(KeyboardTest, AKeyboardMoveOfTheCurrentCellFiresOnClick) {
  // OnClick tells that the current cell moved, however it moved; a key that moves
  // nothing (an edge, a refusal, a range extended) fires nothing.
  grid->SetOptions(grid->Options() | goTabs | goRangeSelect);
  // Logs the cell that is current while the handler runs, so an event fired before the move would
  // show the old cell.
  grid->OnClick = [this] {
    grid->Log.push_back("OnClick " + std::to_string(grid->Col()) + "," + std::to_string(grid->Row()));
  };
  grid->MoveCurrent(3, 3);
  struct TCase {
    Qt::Key key;
    Qt::KeyboardModifiers mods{};
    bool refuse = false;
    const char* fired;  // the OnClick the key fires, or "" for none
  };
  // These cases are a walk from (3,3) too. Page Down from row 4 stops at the last row, 9, and the
  // final three cases all start on (1,1), where none of them may move the cell.
  const TCase cases[] = {
      {.key = Qt::Key_Down, .fired = "OnClick 3,4"},
      {.key = Qt::Key_Right, .fired = "OnClick 4,4"},
      {.key = Qt::Key_Tab, .fired = "OnClick 5,4"},
      {.key = Qt::Key_Backtab, .mods = Qt::ShiftModifier, .fired = "OnClick 4,4"},
      {.key = Qt::Key_End, .fired = "OnClick 9,4"},
      {.key = Qt::Key_Home, .fired = "OnClick 1,4"},
      {.key = Qt::Key_PageDown, .fired = "OnClick 1,9"},
      {.key = Qt::Key_PageUp, .fired = "OnClick 1,1"},
      {.key = Qt::Key_End, .mods = Qt::ControlModifier, .fired = "OnClick 9,9"},
      {.key = Qt::Key_Home, .mods = Qt::ControlModifier, .fired = "OnClick 1,1"},
      {.key = Qt::Key_Up, .fired = ""},                                  // at the edge
      {.key = Qt::Key_Down, .refuse = true, .fired = ""},                // refused
      {.key = Qt::Key_Down, .mods = Qt::ShiftModifier, .fired = ""},     // the range grows
  };
  for (const TCase& c : cases) {
    grid->Log.clear();
    grid->Refuse = [&c](Longint, Longint) { return c.refuse; };
    Key(c.key, c.mods);
    std::vector<std::string> fired;
    // The log holds SelectCell and other steps too, so only the OnClick entries are picked out.
    for (const std::string& entry : grid->Log)
      if (entry.starts_with("OnClick")) fired.push_back(entry);
    // Whole lists are compared, so a second OnClick for one key fails as well. An empty `fired`
    // string stands for an empty list.
    EXPECT_EQ(fired, *c.fired ? std::vector<std::string>{c.fired} : std::vector<std::string>{})
        << "key " << c.key << " mods " << c.mods;
  }
}

TEST_F(KeyboardTest, RefusingSelectCellKeepsTheCell) {
  grid->Refuse = [](Longint c, Longint) { return c == 3; };  // a locked column
  // Column 2 borders on the locked column, so Right asks for (3,1) straight away.
  grid->MoveCurrent(2, 1);
  grid->Selects.clear();
  Key(Qt::Key_Right);
  Key(Qt::Key_Right);
  EXPECT_EQ(Current(), (TCellCall{2, 1}));
  // A refused column is not passed over as a hidden one is: the second Right asks for (3,1) again
  // instead of trying column 4.
  EXPECT_EQ(grid->Selects, (std::vector<TCellCall>{{3, 1}, {3, 1}}));  // asked each time
  grid->SetCol(4);
  EXPECT_EQ(Current(), (TCellCall{4, 1}));
  // Setting the column directly is refused like a key, and column 4 stays.
  grid->SetCol(3);
  EXPECT_EQ(grid->Col(), 4);
  // The move is refused as a whole: row 5 would be allowed, yet the row does not change either.
  EXPECT_FALSE(grid->MoveCurrent(3, 5));
  EXPECT_EQ(Current(), (TCellCall{4, 1}));
  // The base step answers with OnSelectCell.
  grid->OnSelectCell = [](Longint, Longint r, bool& can) { can = r != 2; };
  // Column 4 gets past Refuse, so the probe goes on to the base SelectCell, where the handler
  // turns row 2 down.
  Key(Qt::Key_Down);
  EXPECT_EQ(Current(), (TCellCall{4, 1}));
}

TEST_F(KeyboardTest, TextsChangedInsideSelectCellAreKept) {
  // A worksheet writes the left cell's computed text and the new cell's source text
  // while it is asked.
  grid->DuringSelect = [this](Longint c, Longint r) {
    // The current cell has not moved yet while SelectCell runs, so Col and Row still name the cell
    // being left, (1,1).
    grid->SetCells(grid->Col(), grid->Row(), "left");
    grid->SetCells(c, r, "entered");
  };
  Key(Qt::Key_Down);
  EXPECT_EQ(Current(), (TCellCall{1, 2}));
  // Fails if the move writes back a text that it read from either cell before asking.
  EXPECT_EQ(grid->Cells(1, 1), "left");
  EXPECT_EQ(grid->Cells(1, 2), "entered");
}

TEST_F(KeyboardTest, MovingDownScrollsTheCurrentCellIntoView) {
  grid->SetRowCount(200);
  int topLeftEvents = 0;
  grid->OnTopLeftChanged = [&] { ++topLeftEvents; };
  // Thirty steps from row 1 end on row 31, far below what a 300-pixel-high grid shows at once.
  for (int i = 0; i < 30; ++i) Key(Qt::Key_Down);
  EXPECT_EQ(grid->Row(), 31);
  const TRect rect = grid->CellRect(1, 31);
  // A cell out of view has an empty rectangle, whose Bottom would tell nothing in the next check.
  ASSERT_FALSE(rect.IsEmpty());
  EXPECT_LE(rect.Bottom, grid->viewport()->height()) << "shown completely";
  EXPECT_GT(grid->TopRow(), 1);
  EXPECT_GT(topLeftEvents, 0);
  // Page Down moves a page of rows and keeps the cell in view.
  const Longint page = grid->VisibleRowCount();
  // The page size was read before the key, as the jump is measured by the view it starts from. Row
  // 199 is far enough away not to cut the jump short.
  Key(Qt::Key_PageDown);
  EXPECT_EQ(grid->Row(), 31 + page);
  EXPECT_FALSE(grid->CellRect(1, grid->Row()).IsEmpty());
  Key(Qt::Key_PageUp);
  EXPECT_EQ(grid->Row(), 31);
  EXPECT_FALSE(grid->CellRect(1, 31).IsEmpty());
  Key(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(grid->TopRow(), 1);
}

TEST_F(KeyboardTest, HiddenRowsAndColumnsArePassedOver) {
  // A height or width of 0 hides a row or column. With rows 2 and 3 hidden, Down goes from 1 to 4
  // and Up from 4 back to 1.
  grid->SetRowHeights(2, 0);
  grid->SetRowHeights(3, 0);
  grid->SetColWidths(2, 0);
  Key(Qt::Key_Down);
  EXPECT_EQ(grid->Row(), 4);
  Key(Qt::Key_Up);
  EXPECT_EQ(grid->Row(), 1);
  Key(Qt::Key_Right);
  EXPECT_EQ(grid->Col(), 3);
}

TEST_F(KeyboardTest, TabMovesAlongTheRowsOnlyWithTheTabsOption) {
  // Leaves columns 1 and 2 beside the header column, so the second Tab already has to wrap.
  grid->SetColCount(3);
  Key(Qt::Key_Tab);
  EXPECT_EQ(Current(), (TCellCall{1, 1})) << "without goTabs Tab leaves the grid";
  // The Tab before may have passed the focus on, and Key() expects it on the grid or its editor.
  grid->setFocus();
  grid->SetOptions(grid->Options() | goTabs);
  Key(Qt::Key_Tab);
  EXPECT_EQ(Current(), (TCellCall{2, 1}));
  Key(Qt::Key_Tab);
  EXPECT_EQ(Current(), (TCellCall{1, 2})) << "wraps to the next row";
  // Qt reports Shift+Tab as Key_Backtab. From (1,2) it wraps back to the end of row 1.
  Key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(Current(), (TCellCall{2, 1}));
  EXPECT_EQ(QApplication::focusWidget(), grid.get());
}

TEST_F(KeyboardTest, ShiftArrowsSelectARangeFromTheCurrentCell) {
  grid->MoveCurrent(2, 2);
  grid->Selects.clear();
  Key(Qt::Key_Down, Qt::ShiftModifier);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  // The current cell (2,2) is the fixed corner; one step down and two to the right take the
  // opposite corner to (4,3).
  EXPECT_EQ(grid->Selection(), (TGridRect{2, 2, 4, 3}));
  EXPECT_EQ(Current(), (TCellCall{2, 2}));
  EXPECT_TRUE(grid->Selects.empty()) << "extending a range does not move the current cell";
  // A plain arrow starts from the current cell (2,2), not from the range's far corner, and the
  // range shrinks to the new cell.
  Key(Qt::Key_Down);
  EXPECT_EQ(grid->Selection(), (TGridRect{2, 3, 2, 3}));

  grid->SetOptions(grid->Options() & ~goRangeSelect);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(Current(), (TCellCall{3, 3})) << "without goRangeSelect Shift moves the cell";
  EXPECT_EQ(grid->Selection(), (TGridRect{3, 3, 3, 3}));
}

TEST_F(KeyboardTest, OnKeyPressSeesTextKeysAndCanSwallowThem) {
  std::vector<char32_t> seen;
  // The key comes by reference, and setting it to 0 swallows it. It is recorded first, so `seen`
  // keeps the Enter.
  grid->OnKeyPress = [&](char32_t& key) {
    seen.push_back(key);
    if (key == U'\r') key = 0;
  };
  // Enter could open no editor without goEditing, and the EditorMode check would then prove
  // nothing.
  grid->SetOptions(grid->Options() | goEditing);
  Key(Qt::Key_Down);  // no text: not a key press
  Key(Qt::Key_Return);
  EXPECT_FALSE(grid->EditorMode()) << "a swallowed Enter opens nothing";
  EXPECT_EQ(seen, (std::vector<char32_t>{U'\r'}));
}

}  // namespace
}  // namespace calcora::testing
