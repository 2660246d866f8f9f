// Placement of cell controls: the rectangles of each kind and alignment, the view
// that shows or hides them (scrolling, fixed rows, the last visible row), rows and
// columns grown to hold them, and the focus and refusal when their cell is entered.
#include "controls_fixture.h"
#include "calcora/runtime/errors.h"

namespace calcora::testing {
namespace {

using ControlsLayout = ControlsForm;

TEST_F(ControlsLayout, EachKindSitsOverItsCellByItsAlignment) {
  // Check boxes and buttons hang from the top-left corner; spin edits and combo
  // boxes stand on the bottom edge, a centred combo box 2 pixels below it.
  struct Case {
    TCellControlKind kind;
    Talignoptions alignment;
    int left;   // from the cell's left edge
    int top;    // from the top edge (hanging) or from bottom - height (standing)
    int shrink; // of the width and, for hanging kinds, the height
  };
  const Case cases[] = {
      {.kind = TCellControlKind::CheckBox, .alignment = alfill, .left = 1, .top = 1, .shrink = 0},
      {.kind = TCellControlKind::CheckBox, .alignment = alcenter, .left = 2, .top = 2, .shrink = 2},
      {.kind = TCellControlKind::Button, .alignment = alfill, .left = 1, .top = 1, .shrink = 0},
      {.kind = TCellControlKind::Button, .alignment = alcenter, .left = 2, .top = 2, .shrink = 2},
      {.kind = TCellControlKind::SpinEdit, .alignment = alfill, .left = 1, .top = 0, .shrink = 0},
      {.kind = TCellControlKind::SpinEdit, .alignment = alcenter, .left = 1, .top = 0, .shrink = 2},
      {.kind = TCellControlKind::ComboBox, .alignment = alfill, .left = 1, .top = 0, .shrink = 0},
      {.kind = TCellControlKind::ComboBox, .alignment = alcenter, .left = 2, .top = 2, .shrink = 2},
  };
  for (const Case& c : cases) {
    // Each kind in a column of its own; filled ones in row 2, centred ones in row 4.
    const Longint col = static_cast<Longint>(c.kind) + 1;
    const Longint row = c.alignment == alfill ? 2 : 4;
    SCOPED_TRACE(::testing::Message() << "kind " << int(c.kind) << ", alignment " << c.alignment);
    grid->SetColWidths(col, 90);  // wide enough for every kind
    grid->SetObjectAlignment(c.alignment);
    TControl* control = nullptr;
    switch (c.kind) {
      case TCellControlKind::CheckBox:
        grid->MakeCheckBox(col, row, "x", false, "");
        control = grid->Cell(col, row)->CheckBox;
        break;
      case TCellControlKind::Button:
        grid->MakeButton(col, row, "x", "");
        control = grid->Cell(col, row)->Button;
        break;
      case TCellControlKind::SpinEdit:
        grid->MakeSpinEdit(col, row, 1, "");
        control = grid->Cell(col, row)->SpinEdit;
        break;
      case TCellControlKind::ComboBox:
        grid->MakeComboBox(col, row, csDropDownList, "");
        control = grid->Cell(col, row)->ComboBox;
        break;
    }
    const TRect r = InView(col, row);
    EXPECT_TRUE(control->Visible());
    EXPECT_EQ(control->Left(), r.Left + c.left);
    EXPECT_EQ(control->Width(), r.Width() - c.shrink);
    const bool hangs = c.kind == TCellControlKind::CheckBox || c.kind == TCellControlKind::Button;
    if (hangs) {
      EXPECT_EQ(control->Top(), r.Top + c.top);
      EXPECT_EQ(control->Height(), r.Height() - c.shrink);
    } else {
      EXPECT_EQ(control->Top(), r.Bottom - control->Height() + c.top);
      EXPECT_GE(grid->RowHeights(row), control->Height()) << "the row holds it";
    }
  }
}

TEST_F(ControlsLayout, ScrollingHidesAControlAboveTheTopRowAndShowsItAtItsNewPlace) {
  grid->MakeCheckBox(2, 3, "x", false, "");
  TCheckBox* box = grid->Cell(2, 3)->CheckBox;
  grid->SetTopRow(5);  // row 3 scrolls out above the view
  EXPECT_FALSE(box->Visible());
  grid->SetTopRow(2);
  EXPECT_TRUE(box->Visible());
  EXPECT_EQ(box->Top(), InView(2, 3).Top + 1);
  const QPoint onForm = box->mapTo(&form, QPoint(0, 0));
  grid->move(30, 45);  // the grid moves within its parent: its controls go along
  EXPECT_EQ(box->mapTo(&form, QPoint(0, 0)), onForm + QPoint(20, 25));
  EXPECT_EQ(box->Left(), InView(2, 3).Left + 1);
  EXPECT_EQ(box->Top(), InView(2, 3).Top + 1);
}

// The controls follow the scroll before an error of the program's scroll handler goes
// on: to the caller of a scroll by code, to the application's handler of a user's.
TEST_F(ControlsLayout, AScrollHandlerThatRaisesLeavesTheControlsOverTheirCells) {
  grid->MakeCheckBox(2, 5, "x", false, "");
  TCheckBox* box = grid->Cell(2, 5)->CheckBox;
  grid->OnTopLeftChanged = [] { throw EConvertError("the handler's error"); };
  EXPECT_THROW(grid->SetTopRow(3), EConvertError);
  EXPECT_TRUE(box->Visible());
  EXPECT_EQ(box->Top(), InView(2, 5).Top + 1);
  EXPECT_THROW(grid->SetTopRow(6), EConvertError);
  EXPECT_FALSE(box->Visible());

  EXPECT_THROW(grid->SetTopRow(1), EConvertError);
  ASSERT_TRUE(grid->MoveCurrent(2, 1));
  PressKey(grid, Qt::Key_PageDown);
  ASSERT_EQ(ShownErrors().size(), 1u);
  ASSERT_GT(grid->TopRow(), 1);
  EXPECT_EQ(box->Visible(), grid->TopRow() <= 5);
  if (box->Visible()) {
    EXPECT_EQ(box->Top(), InView(2, 5).Top + 1);
  }
}

// A pass hides only what may be on show; a control the program shows itself counts.
TEST_F(ControlsLayout, AControlShownByTheProgramOutOfViewIsHiddenByTheNextPass) {
  grid->MakeButton(2, 39, "x", "");
  TButton* button = grid->Cell(2, 39)->Button;
  ASSERT_FALSE(button->Visible());
  button->SetVisible(true);
  grid->SetTopRow(2);
  EXPECT_FALSE(button->Visible());

  grid->MakeButton(3, 2, "x", "");
  TButton* moved = grid->Cell(3, 2)->Button;
  grid->MoveRow(2, 39);  // the record goes below the view with its control on show
  EXPECT_EQ(grid->Cell(3, 39)->Button, moved);
  EXPECT_FALSE(moved->Visible());
}

TEST_F(ControlsLayout, TheLastVisibleRowShowsItsControlAndThePartlyShownOneOnlyWithoutFixedRows) {
  grid->resize(600, 410);  // the view ends inside a row
  struct Case {
    int fixedRows;
    bool partlyShownVisible;
  };
  for (const Case& c : {Case{.fixedRows = 1, .partlyShownVisible = false}, Case{.fixedRows = 0, .partlyShownVisible = true}}) {
    SCOPED_TRACE(c.fixedRows);
    grid->SetFixedRows(c.fixedRows);
    const Longint lastWhole = grid->TopRow() + grid->VisibleRowCount() - 1;
    const Longint partly = lastWhole + 1;
    ASSERT_GT(InView(2, partly).Bottom, grid->viewport()->height());
    grid->MakeButton(2, lastWhole, "x", "");
    grid->MakeButton(3, partly, "x", "");
    EXPECT_TRUE(grid->Cell(2, lastWhole)->Button->Visible());
    EXPECT_EQ(grid->Cell(3, partly)->Button->Visible(), c.partlyShownVisible);
  }
}

TEST_F(ControlsLayout, ControlsInFixedCellsOrBelowTheViewStayHidden) {
  grid->MakeButton(0, 3, "x", "");
  grid->MakeButton(3, 0, "x", "");
  grid->MakeButton(2, 39, "x", "");
  EXPECT_FALSE(grid->Cell(0, 3)->Button->Visible());
  EXPECT_FALSE(grid->Cell(3, 0)->Button->Visible());
  EXPECT_FALSE(grid->Cell(2, 39)->Button->Visible());
}

TEST_F(ControlsLayout, AComboBoxGrowsItsRowBackAfterTheRowIsHidden) {
  grid->SetRowHeights(4, 8);
  grid->MakeComboBox(3, 4, csDropDownList, "");
  TComboBox* combo = grid->Cell(3, 4)->ComboBox;
  ASSERT_GT(combo->Height(), 8) << "a combo box keeps the height of its edit field";
  EXPECT_EQ(grid->RowHeights(4), combo->Height());
  const TRect r = InView(3, 4);
  EXPECT_EQ(combo->Left(), r.Left + 1);
  EXPECT_EQ(combo->Top(), r.Bottom - combo->Height());

  grid->HideRow(4);  // the next pass gives the row back its height
  EXPECT_EQ(grid->RowHeights(4), combo->Height());
}

// Growing a column inside a pass runs a nested pass; the end is that of one pass:
// a control further right stands in its cell's new place.
TEST_F(ControlsLayout, AColumnGrownDuringAPassMovesTheControlsRightOfIt) {
  grid->MakeCheckBox(4, 2, "x", false, "");
  grid->SetColWidths(3, 8);
  grid->MakeSpinEdit(3, 2, 1, "");
  ASSERT_GT(grid->ColWidths(3), 8);
  EXPECT_EQ(grid->Cell(4, 2)->CheckBox->Left(), InView(4, 2).Left + 1);
  grid->SetColWidths(3, 8);  // the pass grows it back and moves the check box again
  EXPECT_GT(grid->ColWidths(3), 8);
  EXPECT_EQ(grid->Cell(4, 2)->CheckBox->Left(), InView(4, 2).Left + 1);
}

TEST_F(ControlsLayout, EnteringACellFocusesItsControlOrIsRefused) {
  grid->MakeCheckBox(3, 3, "x", false, "");
  TCheckBox* box = grid->Cell(3, 3)->CheckBox;
  ASSERT_TRUE(grid->MoveCurrent(2, 3));
  EXPECT_TRUE(grid->MoveCurrent(3, 3));
  QApplication::processEvents();
  EXPECT_TRUE(box->Focused() || QApplication::focusWidget() == box);

  ASSERT_TRUE(grid->MoveCurrent(2, 3));
  box->SetEnabled(false);
  EXPECT_FALSE(grid->MoveCurrent(3, 3));
  EXPECT_EQ(grid->Col(), 2);
  box->SetEnabled(true);
  box->SetVisible(false);
  EXPECT_FALSE(grid->MoveCurrent(3, 3));
}

}  // namespace
}  // namespace calcora::testing
