// Controls travel with their cells' records through inserts, deletes and header drags:
// renamed to their new cells' default names (with DefaultNaming), placed over their new
// cells, removed with a deleted row or column and by a new sheet.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPointer>

#include "structure_support.h"
#include "calcora/ui/controls.h"

namespace calcora {
namespace {

class MovedControls : public testing::SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    for (Longint r = 1; r <= 5; ++r) TagRow(r, std::string(1, static_cast<char>('A' + r - 1)));
  }
  // The control's rectangle centre lies in the cell's rectangle (both in the
  // viewport's coordinates).
  void ExpectOver(const TControl& control, Longint c, Longint r) {
    const TRect cell = grid->CellRect(c, r);
    const int x = control.Left() + control.Width() / 2;
    const int y = control.Top() + control.Height() / 2;
    EXPECT_TRUE(control.Visible());
    EXPECT_TRUE(x >= cell.Left && x < cell.Right && y >= cell.Top && y < cell.Bottom)
        << "centre " << x << "," << y << " not in cell " << c << "," << r;
  }
  static void FinishDeletions() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  static TBitmap Picture(int width, int height) {
    TBitmap bitmap;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    bitmap.SetImage(image);
    return bitmap;
  }
};

TEST_F(MovedControls, InsertRowRenamesAndMovesAControlWithItsCell) {
  grid->MakeButton(2, 3, "Press", "CallersButton");
  TButton* button = grid->Cell(2, 3)->Button;
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->Name(), "CallersButton");
  grid->InsertRow(3);
  EXPECT_EQ(RowTags(), "AB-CDE----");
  EXPECT_EQ(grid->Cell(2, 4)->Button, button);
  EXPECT_EQ(grid->Cell(2, 3)->Button, nullptr);
  EXPECT_EQ(button->Name(), "Buttoncol2row4");
  EXPECT_EQ(button->Caption(), "Press");
  ExpectOver(*button, 2, 4);
  EXPECT_STORE_SOUND(grid);

  grid->SetDefaultNaming(false);
  button->SetName("Mine");
  grid->InsertRow(1);
  EXPECT_EQ(grid->Cell(2, 5)->Button, button);
  EXPECT_EQ(button->Name(), "Mine") << "without DefaultNaming names never change";
  ExpectOver(*button, 2, 5);
}

// After a direct count change the store keeps its own size until records are rebuilt:
// a change then moves texts only, and each control stays with its record, named for
// that record's cell and placed over it, or hidden when the grid no longer has it.
TEST_F(MovedControls, AfterADirectCountChangeControlsStayWithTheirRecords) {
  struct Case {
    const char* name;
    Longint cols, rows;  // set directly on the 8 x 10 sheet
    void (*change)(TCalcora&);
  };
  for (const Case& c : {Case{"wider grid, row inserted", 10, 10, [](TCalcora& g) { g.InsertRow(1); }},
                        Case{"longer grid, row inserted", 8, 11, [](TCalcora& g) { g.InsertRow(2); }},
                        Case{"narrower grid, column inserted", 6, 10, [](TCalcora& g) { g.InsertCol(1); }},
                        Case{"wider grid, row deleted", 10, 10, [](TCalcora& g) { g.DeleteRow(2); }}}) {
    SCOPED_TRACE(c.name);
    SetUp();
    grid->MakeButton(2, 5, "b", "");
    grid->MakeSpinEdit(3, 9, 7, "");  // the store's last row
    grid->MakeCheckBox(7, 4, "x", false, "");
    TButton* button = grid->Cell(2, 5)->Button;
    TSpinEdit* spin = grid->Cell(3, 9)->SpinEdit;
    TCheckBox* check = grid->Cell(7, 4)->CheckBox;
    grid->SetColCount(c.cols);
    grid->SetRowCount(c.rows);
    c.change(*grid);
    grid->SetRowHeights(1, 60);  // the cells below move down: the layout follows them
    EXPECT_EQ(grid->Cell(2, 5)->Button, button);
    EXPECT_EQ(grid->Cell(3, 9)->SpinEdit, spin);
    EXPECT_EQ(button->Name(), "Buttoncol2row5");
    EXPECT_EQ(spin->Name(), "Spineditcol3row9");
    EXPECT_EQ(check->Name(), "Checkboxcol7row4");
    auto expectOverOrHidden = [&](const TControl& control, Longint col, Longint row) {
      if (col < grid->ColCount() && row < grid->RowCount())
        ExpectOver(control, col, row);
      else
        EXPECT_FALSE(control.Visible()) << "the grid no longer has its cell " << col << "," << row;
    };
    expectOverOrHidden(*button, 2, 5);
    expectOverOrHidden(*spin, 3, 9);
    expectOverOrHidden(*check, 7, 4);
    delete button;  // the form owns them; the next sheet makes them again
    delete spin;
    delete check;
  }
}

TEST_F(MovedControls, DeleteRowRemovesItsControlsAndRenamesTheRowsBelow) {
  grid->MakeButton(4, 2, "gone", "");
  grid->MakeSpinEdit(3, 3, 5, "");
  QPointer<TButton> doomed = grid->Cell(4, 2)->Button;
  TSpinEdit* spin = grid->Cell(3, 3)->SpinEdit;
  grid->DeleteRow(2);
  EXPECT_EQ(RowTags(), "ACDE----");
  EXPECT_EQ(grid->Cell(3, 2)->SpinEdit, spin);
  EXPECT_EQ(spin->Name(), "Spineditcol3row2");
  EXPECT_EQ(grid->Cells(3, 2), "5") << "the spin edit's cell shows its value";
  ExpectOver(*spin, 3, 2);
  for (Longint r = 0; r < grid->RowCount(); ++r) EXPECT_EQ(grid->Cell(4, r)->Button, nullptr);
  FinishDeletions();
  EXPECT_TRUE(doomed.isNull()) << "the deleted row's button is destroyed";
  EXPECT_STORE_SOUND(grid);
}

// Watches a control's hiding (its removal) and notes whether a column was being deleted.
class HideWatch : public QObject {
 public:
  bool seen = false, deletingColumn = false;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide && !seen) {
      seen = true;
      deletingColumn = DeletingColumn;
    }
    return false;
  }
};

TEST_F(MovedControls, DeleteColRemovesControlsWhileDeletingColumnIsSet) {
  grid->MakeCheckBox(2, 4, "x", true, "");
  grid->MakeButton(3, 4, "b", "");
  HideWatch watch;
  grid->Cell(2, 4)->CheckBox->installEventFilter(&watch);
  TButton* button = grid->Cell(3, 4)->Button;
  grid->DeleteCol(2);
  EXPECT_TRUE(watch.seen);
  EXPECT_TRUE(watch.deletingColumn);
  EXPECT_FALSE(DeletingColumn);
  EXPECT_EQ(grid->Cell(2, 4)->Button, button);
  EXPECT_EQ(button->Name(), "Buttoncol2row4");
  ExpectOver(*button, 2, 4);
  FinishDeletions();
  EXPECT_STORE_SOUND(grid);
}

TEST_F(MovedControls, HeaderDragsCarryControlsOnScreenAndRenameTheRowsBetween) {
  grid->SetOptions(grid->Options() | goRowMoving);
  grid->MakeCheckBox(2, 3, "c3", false, "");
  grid->MakeButton(5, 5, "b5", "");
  TCheckBox* box = grid->Cell(2, 3)->CheckBox;
  TButton* button = grid->Cell(5, 5)->Button;
  auto drag = [&](Longint from, Longint to) { Drag(Center(0, from), Center(0, to)); };
  drag(3, 4);
  EXPECT_EQ(grid->Cell(2, 4)->CheckBox, box);
  EXPECT_EQ(box->Name(), "Checkboxcol2row4");
  ExpectOver(*box, 2, 4);
  drag(2, 7);  // rows 3..7 move up one place: the button of row 5 goes to row 4
  EXPECT_EQ(grid->Cell(2, 3)->CheckBox, box);
  EXPECT_EQ(box->Name(), "Checkboxcol2row3");
  EXPECT_EQ(grid->Cell(5, 4)->Button, button);
  EXPECT_EQ(button->Name(), "Buttoncol5row4");
  ExpectOver(*button, 5, 4);
  ExpectOver(*box, 2, 3);
  EXPECT_STORE_SOUND(grid);
}

TEST_F(MovedControls, MakeNewSheetRemovesEveryControlAndKeepsTheCellTypes) {
  grid->MakeButton(1, 1, "b", "");
  grid->MakeCheckBox(2, 2, "c", false, "");
  grid->MakeComboBox(3, 3, csDropDown, "");
  grid->MakeSpinEdit(4, 4, 7, "");
  grid->MakeButton(4, 4, "also", "");
  std::vector<QPointer<QWidget>> made = {grid->Cell(1, 1)->Button, grid->Cell(2, 2)->CheckBox,
                                         grid->Cell(3, 3)->ComboBox, grid->Cell(4, 4)->SpinEdit,
                                         grid->Cell(4, 4)->Button};
  grid->MakeNewSheet();
  FinishDeletions();
  for (const auto& widget : made) EXPECT_TRUE(widget.isNull());
  for (Longint c = 1; c <= 4; ++c) {
    const TCell* cell = grid->Cell(c, c);
    EXPECT_FALSE(cell->Button || cell->CheckBox || cell->ComboBox || cell->SpinEdit);
    EXPECT_EQ(cell->CellType, ctobject);
    EXPECT_TRUE(grid->Cells(c, c).empty());
  }
  grid->InsertRow(1);  // nothing left to rename or place
  EXPECT_STORE_SOUND(grid);
}

TEST_F(MovedControls, BitmapsTravelWithTheirRecordsAndADeletedOneResetsItsColumn) {
  grid->PutBitMap(3, 2, Picture(40, 30));
  grid->PutBitMap(5, 4, Picture(90, 50));
  ASSERT_EQ(grid->ColWidths(3), 40);
  const TBitmap* moving = grid->Cell(5, 4)->Bitmap.get();
  grid->DeleteRow(2);
  EXPECT_EQ(RowTags(), "ACDE----");
  EXPECT_EQ(grid->ColWidths(3), grid->DefaultColWidth()) << "the deleted bitmap's column";
  EXPECT_EQ(grid->Cell(5, 3)->Bitmap.get(), moving);
  // Heights stay with positions: the bitmap's row left its height behind, and the
  // freed position took the one below it.
  EXPECT_EQ(grid->RowHeights(4), 50);
  EXPECT_EQ(grid->RowHeights(3), grid->DefaultRowHeight());
  EXPECT_EQ(grid->RowHeights(2), grid->DefaultRowHeight());

  grid->InsertRow(1);
  EXPECT_EQ(grid->Cell(5, 4)->Bitmap.get(), moving);
  EXPECT_STORE_SOUND(grid);
}

TEST_F(MovedControls, MakeNewSheetClearsBitmapsResettingTheirRowAndColumnOnly) {
  grid->PutBitMap(2, 5, Picture(100, 60));
  grid->SetColWidths(4, 77);
  grid->SetRowHeights(6, 33);
  grid->MakeNewSheet();
  EXPECT_EQ(grid->Cell(2, 5)->Bitmap, nullptr);
  EXPECT_EQ(grid->ColWidths(2), grid->DefaultColWidth());
  EXPECT_EQ(grid->RowHeights(5), grid->DefaultRowHeight());
  EXPECT_EQ(grid->ColWidths(4), 77);
  EXPECT_EQ(grid->RowHeights(6), 33);
}

}  // namespace
}  // namespace calcora
