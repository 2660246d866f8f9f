// Styling, locking and hiding: which cells the column and row variants reach,
// copies of the caller's font and brush, the number format on edited and unedited
// cells, locks against keyboard and mouse, hidden rows and columns.
#include <gtest/gtest.h>

#include "core_support.h"

namespace calcora {
namespace {

using testing::MakeGrid;
using testing::Press;
using testing::Type;

// Checks what the grid's styling, locking and hiding calls do to its cell records and what the
// user can then see and do. A test builds its own grid with MakeGrid, calls a setter for a cell, a
// row or a column, then reads the record through Cell(c, r), column first, or the shown text
// through Cells(c, r). The locking tests also send real keys and mouse clicks, since a lock stops
// the user's input and not calls on the grid.
TBrush RedBrush() {
  TBrush brush;
  brush.Color = clRed;
  return brush;
}

TEST(CellStyling, BrushVariantsLeaveTheHeaderCellsAlone) {
  auto grid = MakeGrid(20, 50);
  const TColor plain = grid->Cell(5, 5)->Brush.Color;
  grid->SetRowBrush(3, RedBrush());
  EXPECT_EQ(grid->Cell(0, 3)->Brush.Color, grid->FixedColor());
  for (Longint c = 1; c < 20; ++c) EXPECT_EQ(grid->Cell(c, 3)->Brush.Color, clRed) << c;
  EXPECT_EQ(grid->Cell(5, 4)->Brush.Color, plain);

  grid->SetColBrush(7, RedBrush());
  EXPECT_EQ(grid->Cell(7, 0)->Brush.Color, grid->FixedColor());
  for (Longint r = 1; r < 50; ++r) EXPECT_EQ(grid->Cell(7, r)->Brush.Color, clRed) << r;
  EXPECT_EQ(grid->Cell(8, 9)->Brush.Color, plain);

  // Only the header column (row) is skipped: along the header row itself the cells
  // from the first scrollable column on take the brush, the corner stays.
  grid->SetRowBrush(0, RedBrush());
  EXPECT_EQ(grid->Cell(9, 0)->Brush.Color, clRed);
  EXPECT_EQ(grid->Cell(0, 0)->Brush.Color, grid->FixedColor());
}

TEST(CellStyling, FontAndAlignmentVariantsIncludeTheHeaderCells) {
  auto grid = MakeGrid(6, 6);
  TFont bold = grid->Cell(1, 1)->Font;
  bold.SetStyle(fsBold);
  grid->SetRowFont(0, bold);
  for (Longint c = 0; c < 6; ++c) EXPECT_EQ(grid->Cell(c, 0)->Font.Style(), fsBold) << c;
  // The font was copied from this very cell, so style 0 here also shows that making the copy bold
  // did not write back into the grid.
  EXPECT_EQ(grid->Cell(1, 1)->Font.Style(), 0);

  grid->SetColAlignment(0, taCenter);
  for (Longint r = 0; r < 6; ++r) EXPECT_EQ(grid->Cell(0, r)->Alignment, taCenter) << r;
  EXPECT_EQ(grid->Cell(1, 0)->Alignment, taLeftJustify);
  grid->SetRowAlignment(2, taRightJustify);
  // Cell (0, 2) was centred by the column call above and is right-justified now: where a row and a
  // column cross, the later call wins.
  for (Longint c = 0; c < 6; ++c) EXPECT_EQ(grid->Cell(c, 2)->Alignment, taRightJustify) << c;
  grid->SetColFont(3, bold);
  for (Longint r = 0; r < 6; ++r) EXPECT_EQ(grid->Cell(3, r)->Font.Style(), fsBold) << r;
}

TEST(CellStyling, TheCellKeepsACopyOfTheCallersFontAndBrush) {
  auto grid = MakeGrid(6, 6);
  TFont font = grid->Cell(2, 2)->Font;
  font.SetHeight(-20);
  font.SetColor(clBlue);
  grid->SetCellFont(2, 2, font);
  TBrush brush = RedBrush();
  grid->SetCellBrush(2, 2, brush);
  font.SetHeight(-9);
  font.SetStyle(fsItalic);
  brush.Color = clLime;
  const TCell* cell = grid->Cell(2, 2);
  EXPECT_EQ(cell->Font.Height(), -20);
  EXPECT_EQ(cell->Font.Color(), clBlue);
  // The italic style, like height -9 and lime, was set on the caller's objects after the cell had
  // taken them, so none of it may show up here.
  EXPECT_EQ(cell->Font.Style(), 0);
  EXPECT_EQ(cell->Brush.Color, clRed);
}

TEST(CellStyling, OutOfRangeArgumentsChangeNothing) {
  auto grid = MakeGrid(6, 6);
  TFont bold = grid->Cell(1, 1)->Font;
  bold.SetStyle(fsBold);
  grid->SetColFormat(-1, ffCurrency, 4);
  grid->SetRowFormat(6, ffCurrency, 4);
  grid->SetCellFont(6, 0, bold);  // by index arithmetic alone this would be (0, 1)
  // With six columns, (-1, 1) would come to 1 * 6 - 1 = 5, the valid cell (5, 0), so column and
  // row have to be checked one by one and not just the resulting index.
  grid->SetCellAlignment(-1, 1, taCenter);
  grid->SetCellBrush(0, -1, RedBrush());
  grid->SetColBrush(6, RedBrush());
  grid->SetRowFont(-3, bold);
  for (Longint r = 0; r < 6; ++r)
    for (Longint c = 0; c < 6; ++c) {
      const TCell* cell = grid->Cell(c, r);
      ASSERT_EQ(cell->Format, ffNumber) << c << "," << r;
      ASSERT_EQ(cell->Font.Style(), 0) << c << "," << r;
      ASSERT_EQ(cell->Alignment, taLeftJustify);
      ASSERT_NE(cell->Brush.Color, clRed);
    }
}

TEST(CellFormat, AnUneditedCellKeepsItsTextUntilComputedAgain) {
  auto grid = MakeGrid(6, 6);
  grid->SetCellText(2, 2, "1234");  // not the current cell, which a sweep passes over
  ASSERT_EQ(grid->Cells(2, 2), "1,234.00");
  grid->SetCellFormat(2, 2, ffFixed, 1);
  const TCell* cell = grid->Cell(2, 2);
  EXPECT_EQ(cell->Format, ffFixed);
  EXPECT_EQ(cell->Decimals, 1);
  // The new format is stored, but the text still has the thousands separator and two decimals of
  // ffNumber; the sweep below turns it into 1234.0.
  EXPECT_EQ(grid->Cells(2, 2), "1,234.00");
  EXPECT_EQ(cell->CellValue, "1,234.00");
  grid->Recalculate();
  EXPECT_EQ(grid->Cells(2, 2), "1234.0");
}

TEST(CellFormat, AnEditedCellIsComputedWithTheNewFormatAtOnce) {
  auto grid = MakeGrid(6, 6);
  grid->SetCells(2, 2, "1234");
  // SetCells puts in bare text and the flag marks it as edited. The flag is what makes
  // SetCellFormat compute the cell, where the test above had the format only stored.
  grid->Cell(2, 2)->Modified = true;
  grid->SetCellFormat(2, 2, ffCurrency, 2);
  EXPECT_EQ(grid->Cells(2, 2), "$1,234.00");
  EXPECT_EQ(grid->Cell(2, 2)->CellValue, "$1,234.00");
  EXPECT_FALSE(grid->Cell(2, 2)->Modified);

  grid->SetRowFormat(2, ffFixed, 3);
  EXPECT_EQ(grid->Cell(2, 2)->Format, ffFixed);
  EXPECT_EQ(grid->Cell(0, 2)->Decimals, 3);  // the row variant reaches the header cell
}

// A current formula cell shows its source; formatting it must not make that source
// the value the cell shows once it is left. Nor may a failed entry become a value.
TEST(CellFormat, TheSourceTextNeverBecomesTheCellsValue) {
  auto grid = MakeGrid(6, 6);
  grid->SetCellText(1, 1, "2");
  grid->SetCellText(2, 2, "=a1*2");
  ASSERT_TRUE(grid->MoveCurrent(2, 2));
  ASSERT_EQ(grid->Cells(2, 2), "=a1*2");
  grid->SetCellFormat(2, 2, ffFixed, 1);
  // Neither the source =a1*2 nor a newly formatted 4.0: the value 2 * 2 = 4.00 from before the
  // move stays, even after the cell is left.
  EXPECT_EQ(grid->Cell(2, 2)->CellValue, "4.00");
  ASSERT_TRUE(grid->MoveCurrent(3, 3));
  EXPECT_EQ(grid->Cells(2, 2), "4.00");

  grid->SetCells(3, 3, "=1/0");
  grid->Cell(3, 3)->Modified = true;
  grid->SetCellFormat(3, 3, ffFixed, 1);
  // A failed computation leaves the flag set, so the entry still counts as edited, and stores no
  // value.
  EXPECT_TRUE(grid->Cell(3, 3)->Modified);
  EXPECT_EQ(grid->Cell(3, 3)->CellValue, "");
}

TEST(CellLocking, LockedCellRefusesKeysAndClicksOthersWork) {
  auto grid = MakeGrid(8, 8);
  grid->LockCol(3);
  ASSERT_TRUE(grid->MoveCurrent(2, 2));
  // Pressed more than once to show that the cursor neither enters the locked column nor gets past
  // it to column 4.
  for (int i = 0; i < 3; ++i) {
    Press(*grid, Qt::Key_Right);
    EXPECT_EQ(grid->Col(), 2);
  }
  const TRect locked = grid->CellRect(3, 4);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                    QPoint((locked.Left + locked.Right) / 2, (locked.Top + locked.Bottom) / 2));
  EXPECT_EQ(grid->Col(), 2);
  const TRect open = grid->CellRect(4, 4);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                    QPoint((open.Left + open.Right) / 2, (open.Top + open.Bottom) / 2));
  EXPECT_EQ(grid->Col(), 4);
  EXPECT_EQ(grid->Row(), 4);
}

TEST(CellLocking, ALockedCurrentCellTakesNoTyping) {
  auto grid = MakeGrid(8, 8);
  ASSERT_TRUE(grid->MoveCurrent(2, 2));
  grid->SetCellText(2, 2, "3");
  // Locked only after it became current, since a locked cell cannot be entered, as the Up key
  // shows below.
  grid->LockCell(2, 2);
  // Neither a typed key, F2, Enter nor a click on the cell opens the editor.
  Type(*grid, "55");
  EXPECT_FALSE(grid->EditorMode());
  for (Qt::Key key : {Qt::Key_F2, Qt::Key_Return}) {
    Press(*grid, key);
    EXPECT_FALSE(grid->EditorMode()) << key;
  }
  const TRect cell = grid->CellRect(2, 2);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                    QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
  EXPECT_FALSE(grid->EditorMode());
  Press(*grid, Qt::Key_Down);
  EXPECT_EQ(grid->Row(), 3);
  EXPECT_EQ(grid->Cells(2, 2), "3.00");
  EXPECT_EQ(grid->Cell(2, 2)->Formula, "3");
  Press(*grid, Qt::Key_Up);  // and it cannot be entered again
  EXPECT_EQ(grid->Row(), 3);
  grid->UnlockCell(2, 2);  // unlocked, it is a cell like any other
  Press(*grid, Qt::Key_Up);
  Type(*grid, "55");
  Press(*grid, Qt::Key_Down);
  EXPECT_EQ(grid->Cells(2, 2), "55.00");
}

TEST(CellLocking, GridOperationsStillChangeALockedCell) {
  auto grid = MakeGrid(8, 8);
  grid->LockCell(1, 1);
  grid->LockCell(1, 2);
  grid->SetCellText(1, 1, "5");
  grid->SetCellText(1, 2, "=a1+1");
  EXPECT_EQ(grid->Cells(1, 2), "6.00");
  grid->SetCellText(1, 1, "9");
  grid->Recalculate();
  EXPECT_EQ(grid->Cells(1, 2), "10.00");
}

TEST(CellLocking, UnlockAllCellsClearsEveryLock) {
  auto grid = MakeGrid(8, 8);
  grid->LockRow(2);
  grid->LockCol(5);
  EXPECT_TRUE(grid->Cell(0, 2)->Locked);  // header cells are included
  EXPECT_TRUE(grid->Cell(5, 0)->Locked);
  EXPECT_FALSE(grid->Cell(4, 4)->Locked);
  grid->UnlockAllCells();
  // Indexes run row by row over eight columns: i = 21 is column 5, row 2, the cell locked by both
  // calls, and one unlock has to free it.
  for (Longint i = 0; i < grid->CellCount(); ++i)
    EXPECT_FALSE(grid->Cell(i % 8, i / 8)->Locked) << i;
  grid->LockCell(3, 3);
  // A lock set for a single cell is lifted by the column call too: the cell has one flag, with no
  // memory of which call set it.
  grid->UnlockCol(3);
  EXPECT_FALSE(grid->Cell(3, 3)->Locked);
}

TEST(CellHiding, HiddenRowsAndColumnsHaveSizeZeroAndKeepTheirCells) {
  auto grid = MakeGrid(8, 8);
  grid->SetCellText(2, 3, "12");
  grid->HideRow(3);
  grid->HideCol(2);
  EXPECT_EQ(grid->RowHeights(3), 0);
  EXPECT_EQ(grid->ColWidths(2), 0);
  EXPECT_EQ(grid->Cells(2, 3), "12.00");
  EXPECT_EQ(grid->Cell(2, 3)->Formula, "12");
  EXPECT_EQ(grid->RowHeights(4), grid->DefaultRowHeight());

  // -1 lies before the sheet, 8 is the first index after it and 100 is far beyond; the loop below
  // shows that none of them resized another row or column.
  for (Longint bad : {-1, 8, 100}) {
    grid->HideRow(bad);
    grid->HideCol(bad);
  }
  for (Longint i = 0; i < 8; ++i) {
    if (i != 3) {
      EXPECT_EQ(grid->RowHeights(i), grid->DefaultRowHeight()) << i;
    }
    if (i != 2) {
      EXPECT_EQ(grid->ColWidths(i), grid->DefaultColWidth()) << i;
    }
  }
}

}  // namespace
}  // namespace calcora
