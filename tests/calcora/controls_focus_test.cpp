// The focus and the current cell together: entering a cell focuses one of its
// controls, a control's entry moves the current cell only when it is news, and the
// grid's own layout (a scroll, a row move) never moves the current cell through the
// focus it takes away from a hidden control.
#include <QLineEdit>
#include <QPointer>
#include <functional>

#include "controls_fixture.h"

namespace calcora::testing {
namespace {

class ControlsFocus : public ControlsForm {
 protected:
  void SetUp() override {
    ControlsForm::SetUp();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Counts the moves toward each cell; refuses past a bound, so that a move that
    // keeps moving again ends (and fails here) instead of exhausting the stack.
    grid->OnCellEnter = [&](Longint, Longint, Longint c, Longint r, bool& confirm) {
      ++enters;
      if (onEnter) onEnter(c, r);
      confirm = enters < 40;
    };
  }

  // The widget with the keyboard is `w` or inside it (an edit field of its own).
  static bool HasKeyboard(const QWidget* w) {
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == w || w->isAncestorOf(focus));
  }

  // Every cell outside the current one shows its record's computed text.
  void ExpectTextsFollowRecords() const {
    EXPECT_EQ(grid->StoreFault(), "");
    for (Longint r = 0; r < grid->RowCount(); ++r)
      for (Longint c = 0; c < grid->ColCount(); ++c) {
        if (c == grid->Col() && r == grid->Row()) continue;
        const TCell* cell = grid->Cell(c, r);
        ASSERT_NE(cell, nullptr);
        ASSERT_EQ(grid->Cells(c, r), cell->CellValue) << "cell " << c << "," << r;
      }
  }

  // The current cell (2, 3) with a combo box that has the keyboard, and a button at
  // (3, buttonRow) after it in the Tab order: where the focus would pass on from it.
  void FocusComboBoxBeforeButton(Longint buttonRow, TComboBox*& box) {
    grid->MakeComboBox(2, 3, csDropDownList, "");
    grid->MakeButton(3, buttonRow, "Go", "");
    box = grid->Cell(2, 3)->ComboBox;
    box->SetFocus();
    ASSERT_TRUE(HasKeyboard(box));
    ASSERT_EQ(grid->Col(), 2);
    ASSERT_EQ(grid->Row(), 3);
  }

  int enters = 0;
  std::function<void(Longint, Longint)> onEnter;  // the program's part of OnCellEnter
};

// Two controls that take the focus in one cell: entering it focuses the first only,
// whose entry moves nothing more; Tab to the other one in the same cell moves nothing.
TEST_F(ControlsFocus, ACellWithTwoFocusableControlsIsEnteredOnceAndFocusesTheFirst) {
  grid->MakeComboBox(3, 3, csDropDown, "");
  grid->MakeSpinEdit(3, 3, 4, "");
  TCell& cell = *grid->Cell(3, 3);
  grid->setFocus();
  // Once along the column (the nested move would be to the same cell), once across.
  for (auto [fromCol, fromRow] : {std::pair{3, 1}, std::pair{1, 1}}) {
    SCOPED_TRACE("from " + std::to_string(fromCol) + "," + std::to_string(fromRow));
    ASSERT_TRUE(grid->MoveCurrent(fromCol, fromRow));
    grid->setFocus();
    enters = 0;
    EXPECT_TRUE(grid->MoveCurrent(3, 3));
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(grid->Col(), 3);
    EXPECT_EQ(grid->Row(), 3);
    EXPECT_TRUE(HasKeyboard(cell.ComboBox));
  }
  PressKey(grid, Qt::Key_Tab);
  EXPECT_TRUE(HasKeyboard(cell.SpinEdit));
  EXPECT_EQ(enters, 1) << "the cell is current already";
  EXPECT_EQ(grid->Col(), 3);
  EXPECT_EQ(grid->Row(), 3);
}

// The program's OnCellEnter puts a new control into the cell being entered: the new
// one takes the focus, and its entry does not enter the cell again.
TEST_F(ControlsFocus, AControlReplacedByTheEnterHandlerDoesNotEnterTheCellAgain) {
  grid->MakeComboBox(3, 3, csDropDownList, "");
  onEnter = [&](Longint c, Longint r) {
    if (c != 3 || r != 3) return;
    grid->RemoveComboBox(3, 3);
    grid->MakeComboBox(3, 3, csDropDownList, "");
  };
  grid->setFocus();
  EXPECT_TRUE(grid->MoveCurrent(3, 3));
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(grid->Col(), 3);
  EXPECT_EQ(grid->Row(), 3);
  ASSERT_NE(grid->Cell(3, 3)->ComboBox, nullptr);
  EXPECT_TRUE(HasKeyboard(grid->Cell(3, 3)->ComboBox));
}

// The grid's OnExit reshapes the sheet as the entered cell's control takes the
// keyboard from the grid: entering reads no record kept across the focus change.
struct Reshape {
  const char* name;
  void (*run)(TCalcora&);
  friend void PrintTo(const Reshape& r, std::ostream* os) { *os << r.name; }
};

class ControlsFocusReshape : public ControlsFocus, public ::testing::WithParamInterface<Reshape> {};

TEST_P(ControlsFocusReshape, AnExitHandlerThatReshapesTheSheetAsACellIsEnteredLeavesItConsistent) {
  // Two columns more fill the rows' own blocks (a built sheet's rows share one), so
  // that the handler's change frees the memory a kept record pointer would read.
  grid->AddCol();
  grid->AddCol();
  for (Longint r = 1; r < 10; ++r) grid->SetCellText(4, r, std::to_string(r));
  grid->MakeComboBox(3, 3, csDropDownList, "");
  grid->MakeCheckBox(3, 3, "Tick", false, "");
  ASSERT_TRUE(grid->MoveCurrent(3, 1));
  grid->setFocus();
  int exits = 0;
  grid->OnExit = [&] {
    if (++exits == 1) GetParam().run(*grid);
  };
  grid->MoveCurrent(3, 3);
  grid->OnExit = nullptr;
  FinishDeletions();
  EXPECT_EQ(exits, 1);
  ExpectTextsFollowRecords();
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, ControlsFocusReshape,
    ::testing::Values(Reshape{"InsertsAColumn", [](TCalcora& g) { g.InsertCol(1); }},
                      Reshape{"DeletesTheEnteredRow", [](TCalcora& g) { g.DeleteRow(3); }}),
    [](const auto& test) { return std::string(test.param.name); });

// The current cell leaves a focused control so far that the control scrolls out of
// view: the layout hides it, the keyboard goes to the grid, and the current cell
// stays where it was moved, so that typing goes there.
TEST_F(ControlsFocus, AMoveThatScrollsAFocusedControlAwayEndsWhereItWasMoved) {
  TComboBox* box = nullptr;
  ASSERT_NO_FATAL_FAILURE(FocusComboBoxBeforeButton(4, box));

  EXPECT_TRUE(grid->MoveCurrent(2, 39));
  EXPECT_EQ(grid->Col(), 2);
  EXPECT_EQ(grid->Row(), 39);
  EXPECT_FALSE(box->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), grid);
  TypeText(grid, "5");
  PressKey(grid, Qt::Key_Up);
  EXPECT_EQ(grid->Cells(2, 39), "5.00");
}

// Deleting the row of the focused control: the keyboard goes to the grid, not on to
// the next control, and the current cell stays where it was.
TEST_F(ControlsFocus, DeletingTheRowOfAFocusedControlKeepsTheCurrentCell) {
  TComboBox* box = nullptr;
  ASSERT_NO_FATAL_FAILURE(FocusComboBoxBeforeButton(5, box));
  grid->DeleteRow(3);
  EXPECT_EQ(grid->Col(), 2);
  EXPECT_EQ(grid->Row(), 3);
  EXPECT_EQ(QApplication::focusWidget(), grid);
  ExpectTextsFollowRecords();
}

// Delete and Ctrl+A that a focused check box has no use for go on to the grid's parent:
// they clear and select nothing behind the control's back.
TEST_F(ControlsFocus, CommandKeysAFocusedControlLeavesUnusedPassTheGridBy) {
  grid->SetCellText(1, 1, "5");
  grid->MakeCheckBox(2, 3, "On", false, "");
  TCheckBox* box = grid->Cell(2, 3)->CheckBox;
  box->SetFocus();
  ASSERT_TRUE(HasKeyboard(box));
  const TGridRect selection = grid->Selection();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(grid->Selection(), selection);
  grid->SetSelection({1, 1, 2, 3});
  ASSERT_TRUE(HasKeyboard(box));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
  EXPECT_EQ(grid->Cell(1, 1)->Formula, "5");
  EXPECT_EQ(grid->Cells(1, 1), "5.00");
}

// A row move takes a focused control out of view. Whatever runs on the focus change
// (the next control's entry, or the program's handler of the control's exit moving
// the current cell: the parameter), every text stays over its record.
class ControlsFocusRowMove : public ControlsFocus, public ::testing::WithParamInterface<bool> {};

TEST_P(ControlsFocusRowMove, ARowMoveThatHidesAFocusedControlKeepsTextsOverTheirRecords) {
  const bool exitMoves = GetParam();
  for (Longint r = 1; r < grid->RowCount(); ++r) grid->SetCellText(1, r, std::to_string(r));
  grid->MakeSpinEdit(2, 3, 7, "");  // its cell shows and holds 7
  grid->MakeButton(2, 5, "Go", "");
  TSpinEdit* spin = grid->Cell(2, 3)->SpinEdit;
  spin->SetFocus();
  ASSERT_TRUE(HasKeyboard(spin));
  ASSERT_EQ(grid->Row(), 3);
  if (exitMoves) spin->OnExit = [&] { grid->MoveCurrent(1, 38); };

  grid->MoveRow(3, 39);
  spin->OnExit = nullptr;
  EXPECT_EQ(grid->Cells(2, 39), "7");
  EXPECT_EQ(grid->Cells(1, 39), "3.00");
  EXPECT_EQ(grid->Col(), exitMoves ? 1 : 2);
  EXPECT_EQ(grid->Row(), exitMoves ? 38 : 39);
  EXPECT_FALSE(HasKeyboard(grid->Cell(2, 4)->Button)) << "the button moved up a row with its cell";
  ExpectTextsFollowRecords();
}

INSTANTIATE_TEST_SUITE_P(Handlers, ControlsFocusRowMove, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "ExitMoves" : "NoneMoves"; });

}  // namespace
}  // namespace calcora::testing
