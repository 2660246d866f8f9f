// Delete, Backspace and Ctrl+A on the real widget; the cell menu from a right click and
// the menu key; failed entries marked in their corner with their message.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QTimer>
#include <QToolTip>

#include "essentials_support.h"
#include "calcora/runtime/errors.h"

namespace calcora {
namespace {

using testing::Keys;
using testing::MakeFocusedGrid;
using testing::ShownRows;
using testing::Type;

// Drives a real grid through its editing keys, its cell menu and its marks for failed entries. The
// fixture gives a test a 6 × 6 sheet filled so that a value names its place: 32 is column 3, row
// 2. Key tests compare the shown cells and the selection afterwards. Menu tests send a context
// menu event through OpenMenu, which reads the open menu and may trigger one of its commands. A
// failed entry is looked at from up to three sides: the stored message, the pixels of the corner
// and the tooltip.
class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    grid = MakeFocusedGrid(6, 6);
    for (Longint c = 1; c <= 3; ++c)
      for (Longint r = 1; r <= 2; ++r) grid->SetCellText(c, r, std::to_string(c * 10 + r));
  }
  std::unique_ptr<TCalcora> grid;
};

TEST_F(Commands, DeleteAndBackspaceClearTheSelectionButNotLockedCells) {
  for (Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace}) {
    // Run again by hand, because the first key has already cleared cells of the sheet and the
    // second key needs a full one.
    SetUp();
    grid->LockCell(2, 2);
    grid->SetSelection({1, 1, 2, 2});
    Keys(*grid, key);
    EXPECT_EQ(ShownRows(*grid, 1, 1, 3, 2), (std::vector<std::string>{"||31.00", "|22.00|32.00"}))
        << key;
    EXPECT_EQ(grid->Cell(1, 1)->Formula, "");
    EXPECT_EQ(grid->Cell(2, 2)->Formula, "22");
  }
}

TEST_F(Commands, BackspaceWhileEditingEditsTheText) {
  ASSERT_TRUE(grid->MoveCurrent(3, 1));
  Keys(*grid, Qt::Key_F2);
  Keys(*grid, Qt::Key_Backspace);
  EXPECT_TRUE(grid->EditorMode());
  EXPECT_EQ(grid->Cells(3, 1), "3");  // the entry 31 lost its last character
  EXPECT_EQ(grid->Cells(2, 1), "21.00");
}

TEST_F(Commands, CtrlASelectsEveryScrollableCellThroughTheSelectionCheck) {
  ASSERT_TRUE(grid->MoveCurrent(3, 3));
  Keys(*grid, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(grid->Selection(), (TGridRect{1, 1, 5, 5}));

  // Moved back while no handler is set: the handler below refuses to let the cell be left, which
  // would stop this move as well.
  ASSERT_TRUE(grid->MoveCurrent(3, 3));
  grid->OnCellExit = [](Longint, Longint, Longint, Longint, bool& ok) { ok = false; };
  Keys(*grid, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(grid->Selection(), (TGridRect{3, 3, 3, 3}));  // the veto holds

  // The veto has to go first, or the last check would pass whether or not goRangeSelect is taken
  // into account.
  grid->OnCellExit = nullptr;
  grid->SetOptions(grid->Options() & ~goRangeSelect);
  Keys(*grid, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(grid->Selection(), (TGridRect{3, 3, 3, 3}));
}

TEST_F(Commands, SwitchedOffKeysDoNothing) {
  grid->SetUseEditKeys(false);
  grid->SetSelection({1, 1, 1, 1});
  Keys(*grid, Qt::Key_Delete);
  Keys(*grid, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(grid->Cells(1, 1), "11.00");
  EXPECT_EQ(grid->Selection(), (TGridRect{1, 1, 1, 1}));
}

// A host's OnKeyPress sees the command keys as it sees every key the grid handles, and
// a key it swallows does nothing more.
TEST_F(Commands, OnKeyPressSeesTheCommandKeysAndMaySwallowThem) {
  std::vector<char32_t> seen;
  grid->OnKeyPress = [&](char32_t& key) {
    seen.push_back(key);
    key = 0;
  };
  grid->SetSelection({1, 1, 1, 1});
  Keys(*grid, Qt::Key_Backspace);
  EXPECT_EQ(seen, (std::vector<char32_t>{U'\b'}));
  EXPECT_EQ(grid->Cells(1, 1), "11.00");

  grid->OnKeyPress = [&](char32_t&) {};  // seen, passed on
  Keys(*grid, Qt::Key_Backspace);
  EXPECT_EQ(grid->Cells(1, 1), "");
}

// The menu that a context menu event opens, with the titles and states of its
// commands; `pick` names the command to trigger (empty: the menu just closes).
std::vector<std::string> OpenMenu(TCalcora& grid, QContextMenuEvent& event, const QString& pick = {}) {
  std::vector<std::string> seen;
  // Queued before the event is sent, because sendEvent returns only once the menu is closed. The
  // timer fires while the menu is open, reads it and closes it; in the other order the test would
  // be left waiting in the menu.
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // Without a menu the timer may fire after OpenMenu has returned, so nothing captured by
    // reference may be touched before this check.
    if (!menu) return;
    for (QAction* a : menu->actions())
      if (!a->isSeparator())
        seen.push_back(a->text().remove(u'&').toStdString() + (a->isEnabled() ? "" : " (off)"));
    // A second pass, so that the titles and states are complete before a command runs and can
    // change the grid.
    for (QAction* a : menu->actions())
      if (!pick.isEmpty() && a->text().remove(u'&') == pick) a->trigger();
    menu->close();
  });
  QApplication::sendEvent(grid.viewport(), &event);
  return seen;
}

QContextMenuEvent RightClickOn(TCalcora& grid, Longint c, Longint r) {
  const TRect rect = grid.CellRect(c, r);
  // A point just inside the cell's upper left corner; the event takes it in viewport and in screen
  // coordinates.
  const QPoint at(rect.Left + 3, rect.Top + 3);
  return QContextMenuEvent(QContextMenuEvent::Mouse, at, grid.viewport()->mapToGlobal(at));
}

TEST_F(Commands, RightClickMovesToTheCellAndOffersWhatCanAct) {
  QGuiApplication::clipboard()->clear();
  auto click = RightClickOn(*grid, 2, 2);
  const auto items = OpenMenu(*grid, click);
  EXPECT_EQ(grid->Col(), 2);
  EXPECT_EQ(grid->Row(), 2);
  // The fixture's entries are steps to undo; nothing is undone yet to redo.
  EXPECT_EQ(items, (std::vector<std::string>{"Cut", "Copy", "Paste (off)", "Clear", "Undo",
                                             "Redo (off)", "Insert row", "Delete row",
                                             "Insert column", "Delete column"}));
  // The click first makes column 3 the current one, so the command removes 31 and the empty column
  // 4 moves into its place: six columns become five.
  auto del = RightClickOn(*grid, 3, 1);
  OpenMenu(*grid, del, QStringLiteral("Delete column"));
  EXPECT_EQ(grid->ColCount(), 5);
  EXPECT_EQ(ShownRows(*grid, 1, 1, 3, 1), (std::vector<std::string>{"11.00|21.00|"}));
}

TEST_F(Commands, RightClickInsideTheSelectionKeepsIt) {
  grid->SetSelection({1, 1, 3, 2});
  auto click = RightClickOn(*grid, 2, 2);
  OpenMenu(*grid, click, QStringLiteral("Copy"));
  EXPECT_EQ(grid->Selection(), (TGridRect{1, 1, 3, 2}));
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
            "11.00\t21.00\t31.00\n12.00\t22.00\t32.00\n");
}

TEST_F(Commands, RefusedMoveAndTheOnlyRowOrColumnLeft) {
  auto small = MakeFocusedGrid(2, 2);  // one scrollable row and column
  QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), QPoint());
  const auto items = OpenMenu(*small, key);
  // Positions 7 and 9 count from 0 through the ten commands listed in the right-click test,
  // separators left out.
  EXPECT_EQ(items[7], "Delete row (off)");
  EXPECT_EQ(items[9], "Delete column (off)");

  grid->SetCellText(4, 4, "=1");
  ASSERT_TRUE(grid->MoveCurrent(1, 1));
  grid->OnCellExit = [](Longint, Longint, Longint, Longint, bool& ok) { ok = false; };
  auto click = RightClickOn(*grid, 4, 4);
  OpenMenu(*grid, click, QStringLiteral("Clear"));
  EXPECT_EQ(grid->Col(), 1);  // the move was refused: the menu acts on the current cell
  EXPECT_EQ(grid->Cells(1, 1), "");
  EXPECT_EQ(grid->Cells(4, 4), "1.00");
}

TEST_F(Commands, HostsPolicyAndTheSwitchTakeTheMenuAway) {
  int requests = 0;
  grid->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(grid.get(), &QWidget::customContextMenuRequested, [&] { ++requests; });
  auto click = RightClickOn(*grid, 2, 2);
  EXPECT_TRUE(OpenMenu(*grid, click).empty());
  EXPECT_EQ(requests, 1);

  // The default policy is restored so that the empty result below can come only from the switch.
  grid->setContextMenuPolicy(Qt::DefaultContextMenu);
  grid->SetUseCellMenu(false);
  auto again = RightClickOn(*grid, 2, 2);
  EXPECT_TRUE(OpenMenu(*grid, again).empty());
}

// ----- failed entries

bool MarkShown(TCalcora& grid, Longint c, Longint r) {
  const QImage shot = testing::Snapshot(grid);
  const TRect rect = grid.CellRect(c, r);
  // Samples one pixel by the upper right corner. The limits in the return accept a range of clear
  // reds, so a slightly different shade does not fail the test.
  const QColor corner = shot.pixelColor(rect.Right - 2, rect.Top + 1);
  return corner.red() > 150 && corner.green() < 80 && corner.blue() < 80;
}

std::string Tooltip(TCalcora& grid, Longint c, Longint r) {
  const TRect rect = grid.CellRect(c, r);
  const QPoint at(rect.Left + 4, rect.Top + 4);
  QHelpEvent help(QEvent::ToolTip, at, grid.viewport()->mapToGlobal(at));
  QToolTip::hideText();
  QApplication::sendEvent(grid.viewport(), &help);
  return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
}

TEST_F(Commands, FailedEntriesShowAMarkAndTheirMessageUntilComputedCleanly) {
  struct Case {
    const char* entry;
    const char* text;
  };
  const Case cases[] = {{"=1/0", "B3: Divide by Zero"},
                        {"=2*-", "B3: Invalid expression"},
                        {"=zz999", "B3: Unrecognized Variable zz999"},
                        {"@sum(a1.", "B3: Invalid sum"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(grid->MoveCurrent(2, 3));
    Type(*grid, c.entry);
    Keys(*grid, Qt::Key_Down);
    EXPECT_EQ(grid->Cells(2, 3), c.entry);
    EXPECT_EQ(TCalcoraPrivate::Of(*grid).EntryErrorText(2, 3), c.text);
    EXPECT_TRUE(MarkShown(*grid, 2, 3)) << c.entry;
    EXPECT_EQ(Tooltip(*grid, 2, 3), c.text);
    // The Down key has made (2, 4) current; the mark must stay with the cell that failed and not
    // follow the cursor.
    EXPECT_FALSE(MarkShown(*grid, 2, 4));
  }
  ASSERT_TRUE(grid->MoveCurrent(2, 3));
  Type(*grid, "=1+1");
  Keys(*grid, Qt::Key_Down);
  EXPECT_EQ(grid->Cells(2, 3), "2.00");
  EXPECT_EQ(TCalcoraPrivate::Of(*grid).EntryErrorText(2, 3), "");
  EXPECT_FALSE(MarkShown(*grid, 2, 3));
  EXPECT_EQ(Tooltip(*grid, 2, 3), "");
}

TEST_F(Commands, ErrorsOfASweepAndOfThePlatformAreMarked) {
  grid->SetCellText(5, 3, "=b1/d3");  // d3 empty: divided by zero
  EXPECT_EQ(TCalcoraPrivate::Of(*grid).EntryErrorText(5, 3), "E3: Divide by Zero");
  grid->SetCellText(4, 3, "2");
  grid->Recalculate();
  // The sweep divides 21 by 2 and drops the message; with 0 in d3 the next one brings it back, so
  // marks follow sweeps and not just typing.
  EXPECT_EQ(grid->Cells(5, 3), "10.50");
  EXPECT_EQ(TCalcoraPrivate::Of(*grid).EntryErrorText(5, 3), "");
  grid->SetCellText(4, 3, "0");
  grid->Recalculate();
  EXPECT_EQ(TCalcoraPrivate::Of(*grid).EntryErrorText(5, 3), "E3: Divide by Zero");

  // The exception still reaches the caller, yet the message is kept for the cell; the next line
  // checks that it begins with E5.
  EXPECT_THROW(grid->SetCellText(5, 5, "1e39"), EPlatformError);
  EXPECT_NE(TCalcoraPrivate::Of(*grid).EntryErrorText(5, 5).rfind("E5: ", 0), std::string::npos);
}

TEST_F(Commands, MarksFollowTheirCellsAndTheSwitch) {
  grid->SetCellText(2, 2, "=1/0");
  grid->InsertRow(1);
  // The inserted row pushes the entry from row 2 to row 3, and its message now names B3 although
  // it failed as B2: the name follows the cell's present place.
  EXPECT_EQ(TCalcoraPrivate::Of(*grid).EntryErrorText(2, 3), "B3: Divide by Zero");
  EXPECT_EQ(TCalcoraPrivate::Of(*grid).EntryErrorText(2, 2), "");
  EXPECT_TRUE(MarkShown(*grid, 2, 3));
  grid->SetMarkFailedEntries(false);
  EXPECT_FALSE(MarkShown(*grid, 2, 3));
  EXPECT_EQ(Tooltip(*grid, 2, 3), "");
  // Switched on again, or the last check on the new sheet would pass merely because no marks are
  // drawn.
  grid->SetMarkFailedEntries(true);
  grid->DeleteRow(3);
  EXPECT_EQ(TCalcoraPrivate::Of(*grid).EntryErrorText(2, 3), "");
  grid->SetCellText(2, 2, "=1/0");
  grid->MakeNewSheet();
  EXPECT_FALSE(MarkShown(*grid, 2, 2));
}

}  // namespace
}  // namespace calcora
