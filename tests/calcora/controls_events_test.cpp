// The grid's events for its cell controls, driven through the real widgets: clicks,
// Tab, ticks, choices from the list, typing, the spin edit's arrow.
#include <QAbstractItemView>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <functional>
#include <utility>
#include <vector>

#include "controls_fixture.h"

namespace calcora::testing {
namespace {

// One fired event: the cell, the control's name and what it passed.
struct Fired {
  Longint col, row;
  std::string name, value;
  Longint currentCol, currentRow;  // the grid's current cell while it ran
  friend bool operator==(const Fired&, const Fired&) = default;
};

std::ostream& operator<<(std::ostream& os, const Fired& f) {
  return os << "(" << f.col << "," << f.row << " " << f.name << " '" << f.value << "' at "
            << f.currentCol << "," << f.currentRow << ")";
}

class ControlsEvents : public ControlsForm {
 protected:
  void SetUp() override {
    ControlsForm::SetUp();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    grid->OnButtonClick = [&](Longint c, Longint r, const std::string& n, const std::string& caption) {
      Note(c, r, n, caption);
    };
    grid->OnCheckClick = [&](Longint c, Longint r, const std::string& n, bool v) {
      Note(c, r, n, v ? "true" : "false");
    };
    grid->OnComboChange = [&](Longint c, Longint r, const std::string& n, const std::string& t) {
      Note(c, r, n, t);
    };
    grid->OnSpinChange = [&](Longint c, Longint r, const std::string& n, Longint v) {
      Note(c, r, n, std::to_string(v));
      seenBySpinHandler = grid->Cells(c, r);
    };
  }

  void Note(Longint c, Longint r, const std::string& n, const std::string& v) {
    fired.push_back({c, r, n, v, grid->Col(), grid->Row()});
  }

  // Opens the combo box's list and clicks the item, as a user chooses it.
  static void Choose(TComboBox& box, const std::string& item) {
    box.showPopup();
    QAbstractItemView* list = box.view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    const QModelIndex index = list->model()->index(box.IndexOfItem(item), 0);
    const QPoint at = list->visualRect(index).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  }

  // Clicks the spin edit's up arrow.
  static void ClickUpArrow(TSpinEdit& spin) {
    QStyleOptionSpinBox option;
    option.initFrom(&spin);
    option.frame = true;
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame |
                         QStyle::SC_SpinBoxEditField;
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    const QRect up = spin.style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, &spin);
    QTest::mouseClick(&spin, Qt::LeftButton, {}, up.center());
  }

  std::vector<Fired> fired;
  std::string seenBySpinHandler;
};

// A cell's button takes the focus by Tab only, so a click leaves the grid as it was.
TEST_F(ControlsEvents, ClickingAButtonFiresItsEventWithoutMovingTheCurrentCell) {
  grid->MakeButton(2, 3, "Go", "");
  grid->SetCellText(2, 3, "7");
  const std::string shown = grid->Cells(2, 3);
  TButton* button = grid->Cell(2, 3)->Button;
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(fired, (std::vector<Fired>{{2, 3, "Buttoncol2row3", "Go", 1, 1}}));
  EXPECT_EQ(grid->Col(), 1);
  EXPECT_EQ(grid->Row(), 1);
  EXPECT_EQ(grid->Cells(2, 3), shown);
}

TEST_F(ControlsEvents, TabIntoAButtonMakesItsCellCurrentAndKeepsTheFocusOnIt) {
  grid->MakeButton(4, 5, "Go", "");
  TButton* button = grid->Cell(4, 5)->Button;
  grid->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), grid);
  PressKey(grid, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), button);
  EXPECT_EQ(grid->Col(), 4);
  EXPECT_EQ(grid->Row(), 5);
  EXPECT_TRUE(fired.empty());
}

TEST_F(ControlsEvents, TickingACheckBoxFiresTrueThenMakesItsCellCurrent) {
  grid->MakeCheckBox(3, 4, "Tick", false, "");
  grid->SetCellText(3, 4, "9");
  const std::string shown = grid->Cells(3, 4);
  QTest::mouseClick(grid->Cell(3, 4)->CheckBox, Qt::LeftButton);
  EXPECT_EQ(fired, (std::vector<Fired>{{3, 4, "Checkboxcol3row4", "true", 1, 1}}));
  EXPECT_EQ(grid->Col(), 3);
  EXPECT_EQ(grid->Row(), 4);
  EXPECT_EQ(grid->Cells(3, 4), shown) << "the cell's texts stay";
}

TEST_F(ControlsEvents, ChoosingAnItemWritesItIntoTheCellAndRecalculates) {
  grid->SetCalcOnChange(true);
  grid->MakeComboBox(2, 3, csDropDownList, "");
  for (const char* item : {"One", "Two", "Three"}) grid->AddComboItem(2, 3, item);
  grid->SetCellText(5, 6, "=a2+1");
  grid->SetCells(1, 2, "41");  // a2 shown without being computed: only a sweep sees it
  TComboBox* box = grid->Cell(2, 3)->ComboBox;

  Choose(*box, "Three");
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0], (Fired{2, 3, "Combocol2row3", "Three", 2, 3})) << "moved before the event";
  const TCell& cell = *grid->Cell(2, 3);
  EXPECT_EQ(cell.Formula, "Three");
  EXPECT_EQ(cell.CellValue, "Three");
  EXPECT_EQ(grid->Cells(2, 3), "Three");
  EXPECT_EQ(grid->Cells(5, 6), "42.00") << "the sheet was recalculated";
}

TEST_F(ControlsEvents, TypingIntoAnEditableComboBoxFiresAnEmptyTextAndEmptiesTheCell) {
  grid->MakeComboBox(2, 3, csDropDown, "");
  for (const char* item : {"One", "Two"}) grid->AddComboItem(2, 3, item);
  TComboBox* box = grid->Cell(2, 3)->ComboBox;
  Choose(*box, "Two");
  ASSERT_EQ(grid->Cell(2, 3)->Formula, "Two");
  fired.clear();

  box->lineEdit()->setFocus();
  TypeText(box->lineEdit(), "x");
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].value, "");
  EXPECT_EQ(grid->Cell(2, 3)->Formula, "");
  EXPECT_EQ(grid->Cell(2, 3)->CellValue, "");
  EXPECT_EQ(grid->Cells(2, 3), "");
}

TEST_F(ControlsEvents, TheSpinEditsUpArrowWritesTheNewValueAndTheDoublingFormulaFollows) {
  grid->SetCalcOnChange(true);
  grid->MakeSpinEdit(2, 3, 4, "");
  grid->SetCellText(5, 6, "=b3*2");
  ASSERT_EQ(grid->Cells(5, 6), "8.00");
  TSpinEdit* spin = grid->Cell(2, 3)->SpinEdit;

  ClickUpArrow(*spin);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0], (Fired{2, 3, "Spineditcol2row3", "5", 2, 3}));
  EXPECT_EQ(seenBySpinHandler, "4") << "the event comes before the cell is written";
  EXPECT_EQ(grid->Cell(2, 3)->Formula, "5");
  EXPECT_EQ(grid->Cell(2, 3)->CellValue, "5");
  EXPECT_EQ(grid->Cells(2, 3), "5");
  EXPECT_EQ(grid->Cells(5, 6), "10.00");
}

TEST_F(ControlsEvents, ALetterTypedIntoASpinEditGivesItsMinValue) {
  grid->MakeSpinEdit(2, 3, 4, "");
  TSpinEdit* spin = grid->Cell(2, 3)->SpinEdit;
  spin->SetFocus();
  QApplication::processEvents();
  TypeText(spin, "x");
  ASSERT_FALSE(fired.empty());
  EXPECT_EQ(fired.back().value, "0");
  EXPECT_EQ(grid->Cell(2, 3)->Formula, "0");
  EXPECT_EQ(grid->Cells(2, 3), "0");
}

// A program's handler that runs during a sweep (here on a failing entry) works the
// spin edit: the cell is not written, only the current cell moves.
TEST_F(ControlsEvents, ASpinEditChangedDuringARecalculationOnlyMovesTheCurrentCell) {
  grid->MakeSpinEdit(2, 3, 4, "");
  TSpinEdit* spin = grid->Cell(2, 3)->SpinEdit;
  grid->SetCellText(6, 8, "=1/");
  bool stepped = false;
  grid->OnCellEntryError = [&](Longint, Longint, Tctype, const std::string&, std::string&) {
    if (!Recalculating || stepped) return;
    stepped = true;
    spin->stepBy(1);
  };
  grid->Recalculate();
  ASSERT_TRUE(stepped);
  EXPECT_EQ(spin->Value(), 5);
  EXPECT_TRUE(fired.empty());
  EXPECT_EQ(grid->Cell(2, 3)->Formula, "4");
  EXPECT_EQ(grid->Cells(2, 3), "4");
  EXPECT_EQ(grid->Col(), 2);
  EXPECT_EQ(grid->Row(), 3);
}

// A handler may take its own control away (as deleting its row would).
TEST_F(ControlsEvents, AHandlerMayRemoveTheControlThatFiredIt) {
  grid->MakeButton(2, 3, "Go", "");
  QPointer<TButton> button = grid->Cell(2, 3)->Button;
  grid->OnButtonClick = [&](Longint c, Longint r, const std::string&, const std::string&) {
    grid->RemoveButton(c, r);
  };
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(grid->Cell(2, 3)->Button, nullptr);
  FinishDeletions();
  EXPECT_FALSE(button);
}


// Moving the current cell to a changed control runs the program's handlers; here the
// column exit inserts a column before the control. The value goes into the control's
// own cell, one column on, and the cell that moved under the old coordinates keeps
// its text. The combo box is picked from through its list, the spin edit set by the
// program.
TEST_F(ControlsEvents, AValueGoesIntoItsControlsCellWhenAMoveHandlerInsertedAColumnBeforeIt) {
  grid->SetCellText(2, 2, "victim");
  grid->MakeComboBox(3, 2, csDropDownList, "");
  grid->AddComboItem(3, 2, "picked");
  grid->SetCellText(2, 5, "victim");
  grid->MakeSpinEdit(3, 5, 4, "");
  TComboBox* box = grid->Cell(3, 2)->ComboBox;
  TSpinEdit* spin = grid->Cell(3, 5)->SpinEdit;
  bool armed = false;
  grid->OnColExit = [&](Longint, Longint, bool&) {
    if (!std::exchange(armed, false)) return;
    grid->InsertCol(2);
  };
  struct Case {
    const char* what;
    Longint row;
    std::function<void()> change;
    std::string value, name;
  };
  const Case cases[] = {
      {"combo box", 2, [&] { Choose(*box, "picked"); }, "picked", "Combocol4row2"},
      // The first insert moved the spin edit to column 4; this one moves it to 5.
      {"spin edit", 5, [&] { spin->SetValue(9); }, "9", "Spineditcol5row5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    grid->SetCol(1);
    grid->SetRow(1);
    fired.clear();
    armed = true;
    const Longint before = grid->ColCount();
    c.change();
    ASSERT_EQ(grid->ColCount(), before + 1) << "the handler inserted a column";
    const Longint col = c.row == 2 ? 4 : 5;
    EXPECT_EQ(grid->Cells(col - 1, c.row), "victim");
    EXPECT_EQ(grid->Cell(col - 1, c.row)->Formula, "victim");
    EXPECT_EQ(grid->Cells(col, c.row), c.value);
    EXPECT_EQ(grid->Cell(col, c.row)->Formula, c.value);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].col, col) << "the event names the control's cell as it is now";
    EXPECT_EQ(fired[0].row, c.row);
    EXPECT_EQ(fired[0].name, c.name);
    EXPECT_EQ(fired[0].value, c.value);
  }
}

// The move's handler deletes the spin edit's row and lets pending events and
// deletions run: the control's deletion waits until its own event is over, and the
// grid writes its value into no other cell.
TEST_F(ControlsEvents, ASpinEditWhoseRowAMoveHandlerDeletedChangesNoCell) {
  grid->MakeSpinEdit(3, 2, 4, "");
  grid->SetCellText(3, 3, "below");
  QPointer<TSpinEdit> spin = grid->Cell(3, 2)->SpinEdit;
  bool deleted = false;
  grid->OnColExit = [&](Longint, Longint, bool&) {
    if (std::exchange(deleted, true)) return;
    grid->DeleteRow(2);
    QCoreApplication::processEvents();
    FinishDeletions();
  };
  spin->SetValue(9);
  ASSERT_TRUE(deleted);
  FinishDeletions();
  EXPECT_FALSE(spin) << "the control went with its row";
  EXPECT_TRUE(fired.empty());
  EXPECT_EQ(grid->Cell(3, 2)->Formula, "below") << "the row that moved up keeps its entry";
  EXPECT_EQ(grid->Cell(3, 3)->Formula, "");
}

// The user empties a spin edit's field, then a row is inserted above it: the rename
// that follows leaves the empty text alone (an empty text is no empty name), fires no
// change and leaves the current cell where it is. A text that is the name follows it,
// and that is no change of the value either.
TEST_F(ControlsEvents, ARenameLeavesASpinEditsEmptiedFieldAndFiresNothing) {
  grid->MakeSpinEdit(3, 3, 5, "");
  grid->MakeSpinEdit(6, 3, 2, "");
  TSpinEdit* named = grid->Cell(6, 3)->SpinEdit;
  named->SetText(named->Name());
  TSpinEdit* spin = grid->Cell(3, 3)->SpinEdit;
  spin->SetFocus();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), spin);
  PressKey(spin, Qt::Key_End);
  PressKey(spin, Qt::Key_Backspace);
  ASSERT_EQ(spin->Text(), "");
  EXPECT_EQ(spin->Value(), 0) << "an empty field reads as MinValue";
  EXPECT_EQ(grid->Cell(3, 3)->Formula, "0");
  fired.clear();
  const Longint col = grid->Col(), row = grid->Row();

  grid->InsertRow(1);
  ASSERT_EQ(grid->Cell(3, 4)->SpinEdit, spin);
  EXPECT_EQ(spin->Name(), "Spineditcol3row4");
  EXPECT_EQ(spin->Text(), "");
  EXPECT_TRUE(fired.empty()) << fired.front();
  EXPECT_EQ(grid->Col(), col);
  EXPECT_EQ(grid->Row(), row);
  EXPECT_EQ(grid->Cell(3, 4)->Formula, "0");
  EXPECT_EQ(named->Text(), "Spineditcol6row4");
  EXPECT_EQ(grid->Cell(6, 4)->Formula, "0") << "as its text last changed it";
}
}  // namespace
}  // namespace calcora::testing
