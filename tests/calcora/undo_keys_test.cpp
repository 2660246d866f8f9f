// Undo and redo as a user and a host reach them: the keys in the grid (typed entries,
// Delete, paste, a dragged header), the cell menu's Undo and Redo, the host's groups
// and Qt macros, and the bounds (UndoLimit, the memory budget, recording off).
#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QUndoStack>
#include <memory>
#include <string>
#include <vector>

#include "calcora/grid/grid_p.h"
#include "essentials_support.h"

namespace calcora {
namespace {

using testing::Keys;
using testing::MakeFocusedGrid;
using testing::PutOnClipboard;
using testing::ShownRows;
using testing::Type;

class UndoKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    grid = MakeFocusedGrid(6, 8);
    grid->SetShowoptions(ssvalue);
    grid->SetCalcOnChange(true);
  }
  QUndoStack& Stack() { return *grid->UndoStack(); }
  std::unique_ptr<TCalcora> grid;
};

TEST_F(UndoKeys, TypedEntryIsOneStepThatTheKeysTakeBackAndBringAgain) {
  grid->SetCellText(1, 2, "=a1*2");
  const int start = Stack().index();
  grid->SetCol(1);
  grid->SetRow(1);
  Type(*grid, "21");
  Keys(*grid, Qt::Key_Down);  // leaves the cell: computed, and its reader recomputed
  ASSERT_EQ(grid->Cells(1, 1), "21.00");
  ASSERT_EQ(grid->Cells(1, 2), "42.00");
  EXPECT_EQ(Stack().index(), start + 1);

  Keys(*grid, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(ShownRows(*grid, 1, 1, 1, 2), (std::vector<std::string>{"", "0.00"}));
  EXPECT_FALSE(grid->Cell(1, 1)->Modified);
  Keys(*grid, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(ShownRows(*grid, 1, 1, 1, 2), (std::vector<std::string>{"21.00", "42.00"}));
  Keys(*grid, Qt::Key_Z, Qt::ControlModifier);
  Keys(*grid, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(ShownRows(*grid, 1, 1, 1, 2), (std::vector<std::string>{"21.00", "42.00"}));
  EXPECT_EQ(Stack().index(), start + 1);
}

// A sweep copies a cell only when its computation changes it: what it changed (values,
// shown texts, a failure's mark) is one step, undone and redone whole.
TEST_F(UndoKeys, SweepThatChangesValuesIsOneStepWithItsMarks) {
  // b1 is read by c2 and d2, c2 by a3 (rows are swept in order); the current cell (a1)
  // stays out of it.
  grid->SetCellText(2, 1, "2");
  grid->SetCellText(3, 2, "=b1*3");
  grid->SetCellText(4, 2, "=1/(b1-5)");
  grid->SetCellText(1, 3, "=c2+1");
  grid->RecalculateAll();
  Stack().clear();
  grid->Cell(2, 1)->Formula = "5";  // a host's direct write: no step of its own
  grid->RecalculateAll();
  ASSERT_EQ(Stack().count(), 1);
  const TCalcoraPrivate& d = TCalcoraPrivate::Of(*grid);
  const auto shown = [&] {
    return std::vector<std::string>{grid->Cells(2, 1), grid->Cells(3, 2), grid->Cells(4, 2), grid->Cells(1, 3)};
  };
  const std::vector<std::string> after = shown();
  EXPECT_EQ(after[1], "15.00");
  EXPECT_NE(d.EntryErrorText(4, 2), "");
  Stack().undo();
  EXPECT_EQ(shown(), (std::vector<std::string>{"2.00", "6.00", "-0.33", "7.00"}));
  EXPECT_EQ(grid->Cell(3, 2)->CellValue, "6.00");
  EXPECT_EQ(d.EntryErrorText(4, 2), "");
  Stack().redo();
  EXPECT_EQ(shown(), after);
  EXPECT_NE(d.EntryErrorText(4, 2), "");
  // A sweep that changes nothing is no step.
  grid->RecalculateAll();
  EXPECT_EQ(Stack().count(), 1);
  EXPECT_EQ(Stack().index(), 1);
}

TEST_F(UndoKeys, EntryLeftWithEnterIsOneStepEvenBeforeItIsComputed) {
  grid->SetCol(2);
  grid->SetRow(3);
  Type(*grid, "=2*3");
  Keys(*grid, Qt::Key_Return);  // the editor closes; computed only when the cell is left
  ASSERT_FALSE(grid->EditorMode());
  EXPECT_EQ(Stack().count(), 1);
  Keys(*grid, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(grid->Cells(2, 3), "");
  EXPECT_EQ(grid->Cell(2, 3)->Formula, "");
  EXPECT_FALSE(grid->Cell(2, 3)->Modified);
  // Typed again and left: still a single step for that entry.
  Type(*grid, "=2*3");
  Keys(*grid, Qt::Key_Return);
  Keys(*grid, Qt::Key_Down);
  EXPECT_EQ(grid->Cells(2, 3), "6.00");
  EXPECT_EQ(Stack().count(), 1);
  Stack().undo();
  EXPECT_EQ(grid->Cells(2, 3), "");
}

TEST_F(UndoKeys, KeysInTheOpenEditorAreTheEditorsOwn) {
  grid->SetCellText(4, 4, "x");
  grid->SetCol(1);
  grid->SetRow(1);
  Type(*grid, "ab");
  ASSERT_TRUE(grid->EditorMode());
  Keys(*grid, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(grid->Cells(4, 4), "x");  // the grid's last step stays done
  EXPECT_TRUE(grid->EditorMode());
}

TEST_F(UndoKeys, UndoFromTheStackWhileTypingTakesTheTypingBack) {
  grid->SetCellText(4, 4, "x");
  grid->SetCol(1);
  grid->SetRow(1);
  Type(*grid, "ab");
  ASSERT_TRUE(Stack().canUndo());
  Stack().undo();  // an Edit menu's action, the editor still open
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(grid->Cells(1, 1), "");
  EXPECT_EQ(grid->Cells(4, 4), "x");
  Stack().redo();
  EXPECT_EQ(grid->Cells(1, 1), "ab");
}

TEST_F(UndoKeys, DeleteOfASelectionAndAPasteAreOneStepEach) {
  for (Longint c = 1; c <= 3; ++c)
    for (Longint r = 1; r <= 2; ++r) grid->SetCellText(c, r, std::to_string(c * 10 + r));
  grid->SetSelection({1, 1, 3, 2});
  const int start = Stack().index();
  Keys(*grid, Qt::Key_Delete);
  EXPECT_EQ(ShownRows(*grid, 1, 1, 3, 2), (std::vector<std::string>{"||", "||"}));
  EXPECT_EQ(Stack().index(), start + 1);
  Keys(*grid, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(ShownRows(*grid, 1, 1, 3, 2), (std::vector<std::string>{"11.00|21.00|31.00", "12.00|22.00|32.00"}));

  grid->SetSelection({2, 4, 2, 4});
  PutOnClipboard("1\t2\n3\t=a1+1");
  Keys(*grid, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(ShownRows(*grid, 2, 4, 3, 5), (std::vector<std::string>{"1.00|2.00", "3.00|12.00"}));
  EXPECT_EQ(Stack().index(), start + 1);
  EXPECT_EQ(Stack().count(), start + 1);  // the redo of the delete went with the new step
  Keys(*grid, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(ShownRows(*grid, 2, 4, 3, 5), (std::vector<std::string>{"|", "|"}));
}

// The current cell shows its formula while it is current; a Delete taken back there
// and the cell left, it shows its value again, as a cell left unchanged does.
TEST_F(UndoKeys, DeleteUndoneOnACurrentFormulaCellShowsItsValueOnceLeft) {
  grid->SetShowoptions(ssformulas);
  grid->SetCalcOnChange(false);
  const auto click = [&](Longint c, Longint r) {
    const TRect at = grid->CellRect(c, r);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      QPoint((at.Left + at.Right) / 2, (at.Top + at.Bottom) / 2));
  };
  click(1, 1);
  Type(*grid, "1234");
  Keys(*grid, Qt::Key_Down);
  Type(*grid, "=A1*2");
  Keys(*grid, Qt::Key_Down);
  click(1, 2);
  ASSERT_EQ(grid->Cells(1, 2), "=A1*2");
  Keys(*grid, Qt::Key_Delete);
  ASSERT_EQ(grid->Cells(1, 2), "");
  Keys(*grid, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(grid->Cells(1, 2), "=A1*2");
  click(3, 1);
  ASSERT_EQ(grid->Col(), 3);
  EXPECT_EQ(grid->Cells(1, 2), "2,468.00");
  EXPECT_EQ(grid->Cell(1, 2)->CellValue, "2,468.00");
  // The next step, taken back, leaves the cell left as it is shown now.
  Type(*grid, "42");
  Keys(*grid, Qt::Key_Down);
  ASSERT_EQ(grid->Cells(3, 1), "42.00");
  Keys(*grid, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(grid->Cells(3, 1), "");
  EXPECT_EQ(grid->Cells(1, 2), "2,468.00");
}

TEST_F(UndoKeys, DraggedRowHeaderIsUndoneWithItsHeight) {
  grid->SetOptions(grid->Options() | goRowMoving);
  grid->SetCellText(1, 2, "two");
  grid->SetRowHeights(2, 40);
  const auto center = [&](Longint c, Longint r) {
    const TRect rect = grid->CellRect(c, r);
    return QPoint((rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2);
  };
  const int start = Stack().index();
  testing::DragOn(grid->viewport(), center(0, 2), center(0, 5));
  ASSERT_EQ(grid->Cells(1, 5), "two");
  ASSERT_EQ(grid->RowHeights(5), 40);
  EXPECT_EQ(Stack().index(), start + 1);
  Keys(*grid, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(grid->Cells(1, 2), "two");
  EXPECT_EQ(grid->RowHeights(2), 40);
  EXPECT_EQ(grid->RowHeights(5), grid->DefaultRowHeight());
}

// The cell menu's titles with their states; `pick` is triggered.
std::vector<std::string> MenuItems(TCalcora& grid, const QString& pick = {}) {
  std::vector<std::string> seen;
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* a : menu->actions()) {
      const QString text = a->text().remove(u'&');
      if (text == QStringLiteral("Undo") || text == QStringLiteral("Redo"))
        seen.push_back(text.toStdString() + (a->isEnabled() ? "" : " (off)"));
    }
    for (QAction* a : menu->actions())
      if (!pick.isEmpty() && a->text().remove(u'&') == pick) a->trigger();
    menu->close();
  });
  const TRect rect = grid.CellRect(grid.Col(), grid.Row());
  const QPoint at(rect.Left + 3, rect.Top + 3);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid.viewport()->mapToGlobal(at));
  QApplication::sendEvent(grid.viewport(), &event);
  return seen;
}

TEST_F(UndoKeys, CellMenuOffersUndoAndRedoWhereTheyCanAct) {
  EXPECT_EQ(MenuItems(*grid), (std::vector<std::string>{"Undo (off)", "Redo (off)"}));
  grid->SetCellText(1, 1, "5");
  EXPECT_EQ(MenuItems(*grid, QStringLiteral("Undo")), (std::vector<std::string>{"Undo", "Redo (off)"}));
  EXPECT_EQ(grid->Cells(1, 1), "");
  EXPECT_EQ(MenuItems(*grid, QStringLiteral("Redo")), (std::vector<std::string>{"Undo (off)", "Redo"}));
  EXPECT_EQ(grid->Cells(1, 1), "5.00");
}

TEST_F(UndoKeys, HostGroupsAndQtMacrosMakeOneStep) {
  grid->BeginUndoGroup(QStringLiteral("Fill"));
  grid->SetCellText(1, 1, "1");
  grid->BeginUndoGroup();  // nested: still the outer step
  grid->SetCellText(2, 1, "2");
  grid->InsertRow(1);
  grid->EndUndoGroup();
  grid->SetCellText(3, 1, "3");
  grid->EndUndoGroup();
  ASSERT_EQ(Stack().count(), 1);
  EXPECT_EQ(Stack().undoText(), QStringLiteral("Fill"));

  Stack().beginMacro(QStringLiteral("Macro"));
  grid->SetCellText(1, 3, "a");
  grid->DeleteRow(1);
  Stack().endMacro();
  ASSERT_EQ(Stack().count(), 2);
  Stack().undo();
  EXPECT_EQ(ShownRows(*grid, 1, 1, 3, 3), (std::vector<std::string>{"||3.00", "1.00|2.00|", "||"}));
  Stack().undo();
  EXPECT_EQ(ShownRows(*grid, 1, 1, 3, 3), (std::vector<std::string>{"||", "||", "||"}));
  EXPECT_EQ(grid->RowCount(), 8);
}

TEST_F(UndoKeys, StepLimitKeepsTheNewestStepsAndZeroRecordsNothing) {
  EXPECT_EQ(grid->UndoLimit(), 100);
  EXPECT_EQ(grid->property("UndoLimit").toInt(), 100);
  for (int i = 1; i <= 5; ++i) grid->SetCellText(1, 1, std::to_string(i));
  grid->SetUndoLimit(3);  // on a stack already holding steps
  EXPECT_EQ(Stack().count(), 3);
  while (Stack().canUndo()) Stack().undo();
  EXPECT_EQ(grid->Cells(1, 1), "2.00");
  while (Stack().canRedo()) Stack().redo();
  EXPECT_EQ(grid->Cells(1, 1), "5.00");
  for (int i = 6; i <= 9; ++i) grid->SetCellText(1, 1, std::to_string(i));
  EXPECT_EQ(Stack().count(), 3);

  grid->SetUndoLimit(0);
  EXPECT_EQ(Stack().count(), 0);
  grid->SetCellText(2, 2, "x");
  grid->InsertCol(2);
  EXPECT_EQ(Stack().count(), 0);
  EXPECT_EQ(TCalcoraPrivate::Of(*grid).FUndo->Bytes(), 0);
}

// The bytes kept are counted as steps come and go: the stack drops the oldest past its
// limit, a push cuts the steps undone, a clear takes all.
TEST_F(UndoKeys, KeptBytesFollowTheStepsTheStackDrops) {
  const auto bytes = [&] { return TCalcoraPrivate::Of(*grid).FUndo->Bytes(); };
  grid->SetUndoLimit(3);
  for (int i = 0; i < 4; ++i) grid->SetCellText(1, 1, std::to_string(10 + i));
  const std::int64_t three = bytes();  // three steps of the same shape
  ASSERT_GT(three, 0);
  for (int i = 4; i < 10; ++i) grid->SetCellText(1, 1, std::to_string(10 + i));
  EXPECT_EQ(Stack().count(), 3);
  EXPECT_EQ(bytes(), three);
  Stack().undo();
  Stack().undo();
  grid->SetCellText(1, 1, "20");
  EXPECT_EQ(Stack().count(), 2);
  EXPECT_EQ(bytes(), three / 3 * 2);
  Stack().clear();
  EXPECT_EQ(bytes(), 0);
}

TEST_F(UndoKeys, MemoryBudgetDropsTheOldestStepsDone) {
  const std::string long_text(200, 'x');
  for (int i = 0; i < 40; ++i) grid->SetCellText(1 + i % 5, 1 + i % 7, long_text + std::to_string(i));
  const std::int64_t all = TCalcoraPrivate::Of(*grid).FUndo->Bytes();
  ASSERT_EQ(Stack().count(), 40);
  grid->SetUndoMemoryLimit(all / 4);
  EXPECT_LE(TCalcoraPrivate::Of(*grid).FUndo->Bytes(), all / 4);
  EXPECT_LT(Stack().count(), 40);
  EXPECT_GT(Stack().count(), 0);
  // What is kept still undoes exactly: the step before the oldest kept is the state.
  const int kept = Stack().count();
  while (Stack().canUndo()) Stack().undo();
  const int first = 40 - kept;  // entries 0 .. first-1 stay done
  EXPECT_EQ(grid->Cells(1 + (first - 1) % 5, 1 + (first - 1) % 7), long_text + std::to_string(first - 1));
  EXPECT_EQ(grid->Cells(1 + first % 5, 1 + first % 7),
            first >= 35 ? long_text + std::to_string(first - 35) : std::string());
}

}  // namespace
}  // namespace calcora
