// Controls held by cells: kept over their cells as the grid scrolls and resizes,
// hidden out of the scrollable view, rows grown to hold them, and the focus and
// refusal when their cell is entered.
#include <gtest/gtest.h>

#include <QWidget>

#include "core_support.h"
#include "ui/controls.h"

namespace calcora {
namespace {

// A form holding the grid at (10, 20); the cell controls are the grid's siblings.
class CellControls : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    form.resize(700, 500);
    grid = new TCalcora(&form);
    grid->setGeometry(10, 20, 600, 400);
    grid->SetColCount(10);
    grid->SetRowCount(40);
    form.show();
    grid->HandleNeeded();
    ASSERT_EQ(grid->CellCount(), 400);
  }

  // The rectangle of (c, r) in the form's coordinates.
  TRect InForm(Longint c, Longint r) {
    const TRect cell = grid->CellRect(c, r);
    const QPoint origin = grid->viewport()->mapTo(&form, QPoint(0, 0));
    return {cell.Left + origin.x(), cell.Top + origin.y(), cell.Right + origin.x(),
            cell.Bottom + origin.y()};
  }

  void Relayout() { grid->resize(grid->width(), grid->height() + 1); }

  QWidget form;
  TCalcora* grid = nullptr;  // owned by the form
};

TEST_F(CellControls, ACheckBoxHangsFromItsCellAndFollowsScrolling) {
  auto* box = new TCheckBox(&form);
  grid->Cell(2, 3)->CheckBox = box;
  grid->Cell(2, 3)->ObjectAlignment = alfill;
  Relayout();
  TRect r = InForm(2, 3);
  EXPECT_TRUE(box->Visible());
  EXPECT_EQ(box->Left(), r.Left + 1);
  EXPECT_EQ(box->Top(), r.Top + 1);
  EXPECT_EQ(box->Width(), r.Width());
  EXPECT_EQ(box->Height(), r.Height());

  grid->SetTopRow(5);  // row 3 scrolls out above the view
  EXPECT_FALSE(box->Visible());
  grid->SetTopRow(2);
  r = InForm(2, 3);
  EXPECT_TRUE(box->Visible());
  EXPECT_EQ(box->Top(), r.Top + 1);

  grid->Cell(2, 3)->ObjectAlignment = alcenter;
  Relayout();
  r = InForm(2, 3);
  EXPECT_EQ(box->Left(), r.Left + 2);
  EXPECT_EQ(box->Width(), r.Width() - 2);
}

TEST_F(CellControls, ControlsInHeaderCellsOrBeyondTheViewStayHidden) {
  auto* header = new TButton(&form);
  auto* below = new TButton(&form);
  auto* last = new TButton(&form);
  grid->Cell(0, 3)->Button = header;
  grid->Cell(2, 39)->Button = below;
  const Longint lastShown = grid->TopRow() + grid->VisibleRowCount() - 1;
  grid->Cell(2, lastShown)->Button = last;
  Relayout();
  EXPECT_FALSE(header->Visible());
  EXPECT_FALSE(below->Visible());
  EXPECT_TRUE(last->Visible());  // the last completely visible row still shows its control
}

TEST_F(CellControls, AComboBoxGrowsItsRowAndStandsOnTheBottomEdge) {
  auto* combo = new TComboBox(&form);
  combo->setMinimumHeight(22);  // a control that keeps the height of its edit field
  grid->SetRowHeights(4, 8);
  grid->Cell(3, 4)->ComboBox = combo;
  grid->Cell(3, 4)->ObjectAlignment = alfill;
  Relayout();
  EXPECT_EQ(combo->Height(), 22);
  EXPECT_EQ(grid->RowHeights(4), 22);
  const TRect r = InForm(3, 4);
  EXPECT_EQ(combo->Left(), r.Left + 1);
  EXPECT_EQ(combo->Top(), r.Bottom - combo->Height());
  EXPECT_TRUE(combo->Visible());

  grid->HideRow(4);  // the next pass gives the row back its height
  EXPECT_EQ(grid->RowHeights(4), 22);
}

TEST_F(CellControls, EnteringACellFocusesItsControlOrIsRefused) {
  auto* box = new TCheckBox(&form);
  grid->Cell(3, 3)->CheckBox = box;
  Relayout();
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
}  // namespace calcora
