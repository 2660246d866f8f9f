// Making cell controls: default names and contents, the cell's type and texts, the
// growth on making, a second making, refused names, coordinates outside the grid,
// removal, renaming after a row move, and controls destroyed by their owner.
#include <QPointer>
#include <algorithm>
#include <vector>

#include "controls_fixture.h"
#include "calcora/ui/errors.h"

namespace calcora::testing {
namespace {

using ControlsMaking = ControlsForm;

// The position among the parent's children, which is the stacking order.
qsizetype StackPosition(const QWidget& parent, const QObject* child) {
  return parent.children().indexOf(const_cast<QObject*>(child));
}

TEST_F(ControlsMaking, ASpinEditTakesItsDefaultNameAndBecomesTheCellsEntry) {
  grid->MakeSpinEdit(2, 3, 5, "");
  TSpinEdit* spin = grid->Cell(2, 3)->SpinEdit;
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->Name(), "Spineditcol2row3");
  EXPECT_EQ(spin->Value(), 5);
  EXPECT_EQ(spin->parentWidget(), grid->viewport()) << "inside the grid's view";
  EXPECT_TRUE(spin->Visible());
  const TCell& cell = *grid->Cell(2, 3);
  EXPECT_EQ(cell.CellType, ctobject);
  EXPECT_EQ(grid->Cells(2, 3), "5");
  EXPECT_EQ(cell.Formula, "5");
  EXPECT_EQ(cell.CellValue, "5");

  grid->SetCellText(4, 6, "=b3*2");  // b3 is column 2, row 3
  grid->Recalculate();
  EXPECT_EQ(grid->Cells(4, 6), "10.00");
}

TEST_F(ControlsMaking, AnEditableComboBoxShowsItsNameAndKeepsItsItemsInOrder) {
  grid->MakeComboBox(2, 3, csDropDown, "");
  TComboBox* box = grid->Cell(2, 3)->ComboBox;
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Name(), "Combocol2row3");
  EXPECT_EQ(box->Text(), "Combocol2row3");
  EXPECT_EQ(box->ItemCount(), 0);
  const std::vector<std::string> items = {"One", "Two", "Three", "Four", "Five",
                                          "Six", "Seven", "Eight", "Nine", "Ten"};
  for (const std::string& item : items) grid->AddComboItem(2, 3, item);
  ASSERT_EQ(box->ItemCount(), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(box->Item(i), items[static_cast<std::size_t>(i)]);
  EXPECT_EQ(box->Text(), "Combocol2row3") << "adding items leaves the edit field";
  EXPECT_EQ(box->ItemIndex(), -1);
  EXPECT_EQ(grid->Cells(2, 3), "") << "only a spin edit writes into the cell";

  grid->AddComboItem(3, 3, "Lost");  // no combo box there
  EXPECT_EQ(grid->Cell(3, 3)->ComboBox, nullptr);
}

TEST_F(ControlsMaking, FourKindsShareACellWithTheLastMadeInFront) {
  grid->MakeButton(2, 3, "Go", "");
  grid->MakeCheckBox(2, 3, "Tick", true, "");
  grid->MakeComboBox(2, 3, csDropDownList, "");
  grid->MakeSpinEdit(2, 3, 1, "");
  const TCell& cell = *grid->Cell(2, 3);
  ASSERT_TRUE(cell.Button && cell.CheckBox && cell.ComboBox && cell.SpinEdit);
  EXPECT_EQ(cell.Button->Name(), "Buttoncol2row3");
  EXPECT_EQ(cell.Button->Caption(), "Go");
  EXPECT_EQ(cell.CheckBox->Name(), "Checkboxcol2row3");
  EXPECT_EQ(cell.CheckBox->Caption(), "Tick");
  EXPECT_TRUE(cell.CheckBox->Checked());
  EXPECT_EQ(cell.ComboBox->Text(), "") << "a list-only combo box shows no name";
  const std::vector<const QObject*> made = {cell.Button, cell.CheckBox, cell.ComboBox, cell.SpinEdit};
  for (std::size_t i = 1; i < made.size(); ++i)
    EXPECT_GT(StackPosition(*grid->viewport(), made[i]), StackPosition(*grid->viewport(), made[i - 1]))
        << "control " << i;
}

TEST_F(ControlsMaking, ASecondMakingOfTheSameKindOnlyPlacesTheControlAgain) {
  grid->MakeCheckBox(2, 3, "First", true, "Mine");
  TCheckBox* box = grid->Cell(2, 3)->CheckBox;
  const QRect placed = box->geometry();
  box->move(0, 0);
  grid->MakeCheckBox(2, 3, "Second", false, "");
  EXPECT_EQ(grid->Cell(2, 3)->CheckBox, box);
  EXPECT_EQ(box->Name(), "Mine");
  EXPECT_EQ(box->Caption(), "First");
  EXPECT_TRUE(box->Checked());
  EXPECT_EQ(box->geometry(), placed) << "the layout ran again";
}

// The grid's ObjectAlignment is copied into the cell when the control is made.
TEST_F(ControlsMaking, AComboBoxWiderThanItsColumnWidensItWithAMarginWhenCentred) {
  struct Case {
    Talignoptions alignment;
    int margin;
  };
  for (const Case& c : {Case{.alignment = alcenter, .margin = 4}, Case{.alignment = alfill, .margin = 0}}) {
    const Longint col = c.alignment == alcenter ? 3 : 4;
    grid->SetColWidths(col, 8);
    grid->SetObjectAlignment(c.alignment);
    grid->MakeComboBox(col, 4, csDropDownList, "");
    const TComboBox* box = grid->Cell(col, 4)->ComboBox;
    ASSERT_GT(box->minimumWidth(), 8) << "a combo box keeps the width its arrow needs";
    EXPECT_EQ(grid->ColWidths(col), box->minimumWidth() + c.margin) << "alignment " << c.alignment;
    EXPECT_GE(grid->RowHeights(4), box->Height());
    EXPECT_EQ(grid->Cell(col, 4)->ObjectAlignment, c.alignment);
  }
  grid->SetObjectAlignment(alfill);
  EXPECT_EQ(grid->Cell(3, 4)->ObjectAlignment, alcenter) << "made controls keep their cell's copy";
}

// On a sheet that fits in its view, a combo box made in a hidden row above the first
// row shown unhides that row, and the view scrolls back to it. A scroll handler that
// inserts a column in front of the cell then runs once the combo box is made: the
// combo box goes on with its record.
TEST_F(ControlsMaking, AScrollHandlerInsertingAColumnRunsOnceTheComboBoxIsMade) {
  grid->SetDefaultRowHeight(6);
  grid->InsertRow(1);  // the new row's records fill their space: an insert moves them
  grid->HideRow(1);
  ASSERT_EQ(grid->TopRow(), 2);
  int inserts = 0;
  grid->OnTopLeftChanged = [&] {
    if (grid->TopRow() == 1 && inserts++ == 0) grid->InsertCol(2);
  };
  grid->MakeComboBox(3, 1, csDropDown, "");
  grid->OnTopLeftChanged = nullptr;
  ASSERT_EQ(inserts, 1) << "growing the hidden row scrolls back to it";
  EXPECT_EQ(grid->Cell(3, 1)->ComboBox, nullptr);
  const TComboBox* box = grid->Cell(4, 1)->ComboBox;
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Name(), "Combocol4row1");
  EXPECT_TRUE(box->Visible());
  EXPECT_GE(grid->RowHeights(1), box->Height());
  EXPECT_EQ(grid->StoreFault(), "");
}

TEST_F(ControlsMaking, ARefusedNameLeavesAHiddenControlThatALaterMakingShows) {
  grid->MakeButton(2, 3, "A", "Ok");
  int clicks = 0;
  grid->OnButtonClick = [&](Longint, Longint, const std::string&, const std::string&) { ++clicks; };

  struct Case {
    Longint col;
    const char* name;
    const char* message;
  };
  for (const Case& c : {Case{.col = 3, .name = "Ok", .message = "A component named Ok already exists"},
                        Case{.col = 4, .name = "1st", .message = "'1st' is not a valid component name"}}) {
    try {
      grid->MakeButton(c.col, 3, "B", c.name);
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const EComponentError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    TButton* refused = grid->Cell(c.col, 3)->Button;
    ASSERT_NE(refused, nullptr) << "the control stays in the cell";
    EXPECT_FALSE(refused->Visible());
    EXPECT_EQ(refused->Caption(), "");
    EXPECT_EQ(grid->GetCellType(c.col, 3), ctformula);
    refused->Click();
    EXPECT_EQ(clicks, 0) << "no handlers";

    grid->MakeButton(c.col, 3, "C", "");
    EXPECT_EQ(grid->Cell(c.col, 3)->Button, refused);
    EXPECT_TRUE(refused->Visible()) << "the layout shows it";
    EXPECT_EQ(refused->Caption(), "");
  }
}

// A program making a control from a grid event: the error reaches the application's
// handler and the program goes on.
TEST_F(ControlsMaking, ADuplicateNameFromAGridEventIsShownByTheApplication) {
  grid->MakeButton(2, 3, "Make", "Ok");
  grid->OnButtonClick = [&](Longint, Longint, const std::string&, const std::string&) {
    grid->MakeButton(5, 5, "Again", "Ok");
  };
  QTest::mouseClick(grid->Cell(2, 3)->Button, Qt::LeftButton);
  ASSERT_EQ(ShownErrors().size(), 1u);
  EXPECT_EQ(ShownErrors()[0], "A component named Ok already exists");
  grid->MakeCheckBox(6, 6, "Later", false, "");
  EXPECT_TRUE(grid->Cell(6, 6)->CheckBox->Visible());
}

TEST_F(ControlsMaking, CoordinatesOutsideTheGridMakeNothing) {
  struct Case {
    Longint col, row;
  };
  for (const Case& c : {Case{.col = -1, .row = 3}, Case{.col = 10, .row = 3}, Case{.col = 2, .row = 40},
                        Case{.col = 2, .row = -1}}) {
    grid->MakeButton(c.col, c.row, "x", "");
    grid->MakeCheckBox(c.col, c.row, "x", true, "");
    grid->MakeComboBox(c.col, c.row, csDropDown, "");
    grid->MakeSpinEdit(c.col, c.row, 1, "");
    grid->AddComboItem(c.col, c.row, "x");
  }
  auto* unbuilt = new TCalcora(&form);  // no window yet: the control is made all the same
  unbuilt->MakeButton(2, 2, "x", "");
  ASSERT_NE(unbuilt->Cell(2, 2)->Button, nullptr);
  EXPECT_EQ(unbuilt->GetCellType(2, 2), ctobject);
  // A negative column must not reach the last cell of the row above.
  EXPECT_EQ(grid->GetCellType(9, 2), ctformula);

  TCalcora alone;  // without a parent window there is nowhere to put controls
  alone.HandleNeeded();
  alone.MakeButton(2, 2, "x", "");
  EXPECT_EQ(alone.Cell(2, 2)->Button, nullptr);
}

TEST_F(ControlsMaking, RemovalEmptiesTheCellAndFreesTheName) {
  grid->MakeSpinEdit(2, 3, 7, "");
  grid->MakeButton(2, 3, "Go", "");
  QPointer<TSpinEdit> spin = grid->Cell(2, 3)->SpinEdit;

  grid->RemoveSpinEdit(2, 3);
  const TCell& cell = *grid->Cell(2, 3);
  EXPECT_EQ(cell.SpinEdit, nullptr);
  EXPECT_EQ(grid->Cells(2, 3), "");
  EXPECT_EQ(cell.Formula, "");
  EXPECT_EQ(cell.CellValue, "");
  EXPECT_EQ(cell.CellType, ctobject) << "the type stays";
  ASSERT_TRUE(spin);
  EXPECT_FALSE(spin->Visible());
  FinishDeletions();
  EXPECT_FALSE(spin) << "the control is deleted";
  EXPECT_NE(cell.Button, nullptr) << "the other kinds stay";

  grid->MakeSpinEdit(2, 3, 8, "");  // the default name is free again
  EXPECT_EQ(grid->Cell(2, 3)->SpinEdit->Name(), "Spineditcol2row3");

  grid->SetCellText(5, 5, "12");
  grid->RemoveCheckBox(5, 5);  // nothing to remove: the cell stays
  EXPECT_EQ(grid->Cells(5, 5), "12.00");
}

TEST_F(ControlsMaking, AStructuralChangeGivesDefaultNamesOnlyWithDefaultNaming) {
  struct Case {
    bool defaultNaming;
    const char* buttonName;
    const char* comboName;
  };
  for (const Case& c : {Case{.defaultNaming = true, .buttonName = "Buttoncol1row1", .comboName = "Combocol2row5"},
                        Case{.defaultNaming = false, .buttonName = "Mine", .comboName = "Combocol2row4"}}) {
    SCOPED_TRACE(c.defaultNaming);
    ResetSettings();
    QWidget host;
    auto* sheet = new TCalcora(&host);
    sheet->resize(600, 400);
    sheet->SetColCount(8);
    sheet->SetRowCount(8);
    sheet->SetDefaultNaming(c.defaultNaming);
    host.show();
    sheet->HandleNeeded();
    sheet->MakeButton(1, 1, "Press", "Mine");
    sheet->MakeComboBox(2, 4, csDropDown, "");
    TComboBox* box = sheet->Cell(2, 4)->ComboBox;

    sheet->MoveRow(4, 5);  // the combo box's record moves down one row
    EXPECT_EQ(sheet->Cell(1, 1)->Button->Name(), c.buttonName);
    ASSERT_EQ(sheet->Cell(2, 5)->ComboBox, box);
    EXPECT_EQ(box->Name(), c.comboName);
    EXPECT_EQ(box->Text(), c.comboName) << "an edit field showing the name follows it";
    EXPECT_EQ(sheet->Cell(1, 1)->Button->Caption(), "Press");
  }
}

TEST_F(ControlsMaking, AControlItsOwnerDestroyedIsForgottenByTheCell) {
  grid->MakeComboBox(2, 3, csDropDown, "");
  grid->MakeButton(2, 3, "Go", "");
  delete grid->Cell(2, 3)->ComboBox;
  EXPECT_EQ(grid->Cell(2, 3)->ComboBox, nullptr);
  grid->SetTopRow(10);  // a layout pass must not touch it
  grid->SetTopRow(1);
  EXPECT_TRUE(grid->Cell(2, 3)->Button->Visible());
}

// Part of the grid's view, the controls go with the grid, and so do their names.
TEST_F(ControlsMaking, ControlsGoWithTheirGridAndFreeTheirNames) {
  grid->MakeButton(2, 3, "Go", "");
  grid->MakeSpinEdit(3, 3, 1, "");
  QPointer<TButton> button = grid->Cell(2, 3)->Button;
  QPointer<TSpinEdit> spin = grid->Cell(3, 3)->SpinEdit;
  spin->SetFocus();
  delete grid;
  grid = new TCalcora(&form);
  EXPECT_FALSE(button || spin);
  grid->HandleNeeded();
  grid->MakeButton(2, 3, "Again", "");
  ASSERT_NE(grid->Cell(2, 3)->Button, nullptr);
  EXPECT_EQ(grid->Cell(2, 3)->Button->Name(), "Buttoncol2row3");
  EXPECT_TRUE(ShownErrors().empty());
}

}  // namespace
}  // namespace calcora::testing
