// Adding, inserting and deleting rows and columns, and the new sheet: records, texts,
// sizes, the current cell and the refusals of bad positions.
#include <gtest/gtest.h>

#include "structure_support.h"

namespace calcora {
namespace {

using testing::SheetTest;

class Rows : public SheetTest {
 protected:
  // Rows 1..5 hold A..E.
  void TagFive() {
    for (Longint r = 1; r <= 5; ++r) TagRow(r, std::string(1, static_cast<char>('A' + r - 1)));
  }
};

TEST_F(Rows, AddColKeepsEveryRecordAtItsCellAndMakesDefaultCells) {
  MakeSheet(20, 50);
  grid->Cell(5, 3)->Formula = "mine";
  grid->SetDefaultCellType(cttext);
  grid->AddCol();
  EXPECT_EQ(grid->ColCount(), 21);
  ASSERT_EQ(grid->CellCount(), 1050);
  EXPECT_EQ(grid->CellIndex(5, 3), 68);
  const TCell* after = grid->Cell(5, 3);
  EXPECT_EQ(after->Formula, "mine");
  EXPECT_EQ(after->Col, 5);
  EXPECT_EQ(after->Row, 3);
  EXPECT_STORE_SOUND(grid);

  // The new cells: the grid's current defaults, no outline side, FixedColor in the
  // fixed row only.
  const TCell* header = grid->Cell(20, 0);
  const TCell* body = grid->Cell(20, 7);
  EXPECT_EQ(header->Brush.Color, grid->FixedColor());
  EXPECT_EQ(body->Brush.Color, grid->Canvas().Brush.Color);
  EXPECT_EQ(body->CellType, cttext);
  EXPECT_EQ(body->Format, grid->DefaultCellformat());
  EXPECT_EQ(body->Decimals, grid->Decimals());
  EXPECT_EQ(body->Font, grid->Font());
  EXPECT_EQ(body->BorderSides.Bits(), 0);
  EXPECT_EQ(body->BorderStyle, psSolid);
  EXPECT_TRUE(body->Formula.empty() && grid->Cells(20, 7).empty());
}

TEST_F(Rows, AddRowAppendsAndNewFixedColumnCellsGetTheFixedColour) {
  std::vector<const TCell*> before;
  for (Longint i = 0; i < grid->CellCount(); ++i) before.push_back(grid->Cell(i % 8, i / 8));
  grid->AddRow();
  EXPECT_EQ(grid->RowCount(), 11);
  for (Longint i = 0; i < static_cast<Longint>(before.size()); ++i)
    ASSERT_EQ(grid->Cell(i % 8, i / 8), before[static_cast<std::size_t>(i)]) << i;
  EXPECT_EQ(grid->Cell(0, 10)->Brush.Color, grid->FixedColor());
  EXPECT_NE(grid->Cell(1, 10)->Brush.Color, grid->FixedColor());
  EXPECT_STORE_SOUND(grid);
}

TEST_F(Rows, InsertRowCarriesTheRowsBelowDownWithTheirRecordsAndTexts) {
  TagFive();
  grid->SetCellFormat(1, 3, ffCurrency, 3);
  grid->SetRowHeights(3, 40);
  grid->SetRowHeights(4, 30);
  grid->InsertRow(3);
  EXPECT_EQ(grid->RowCount(), 11);
  EXPECT_EQ(RowTags(), "AB-CDE----");
  EXPECT_EQ(grid->Cells(2, 4), "C2");
  EXPECT_EQ(grid->Cell(1, 4)->Format, ffCurrency);
  EXPECT_EQ(grid->Cell(1, 4)->Decimals, 3);
  EXPECT_TRUE(grid->Cells(2, 3).empty());
  // Heights stay with the positions; the new last position has the default height.
  EXPECT_EQ(grid->RowHeights(3), 40);
  EXPECT_EQ(grid->RowHeights(4), 30);
  EXPECT_EQ(grid->RowHeights(10), grid->DefaultRowHeight());
  ExpectTextsShowValues();
  EXPECT_STORE_SOUND(grid);
}

TEST_F(Rows, InsertAtOrPastTheLastGoesInFrontOfTheLastAndNegativeDoesNothing) {
  TagRow(9, "Z");
  grid->InsertRow(9);
  EXPECT_EQ(RowTags(), "--------" "-Z");
  grid->InsertRow(500);
  EXPECT_EQ(RowTags(), "--------" "--Z");
  grid->InsertRow(-1);
  grid->InsertCol(-1);
  EXPECT_EQ(grid->RowCount(), 12);
  EXPECT_EQ(grid->ColCount(), 8);
  EXPECT_STORE_SOUND(grid);
}

TEST_F(Rows, InsertIntoTheFixedRowsShiftsFixedCellsDown) {
  grid->SetCells(3, 0, "head");
  grid->InsertRow(0);
  EXPECT_EQ(grid->Cells(3, 1), "head");
  // The new cells were made as the last row's: fixed colour in the fixed column only.
  EXPECT_NE(grid->Cell(3, 0)->Brush.Color, grid->FixedColor());
  EXPECT_EQ(grid->Cell(0, 0)->Brush.Color, grid->FixedColor());
  EXPECT_STORE_SOUND(grid);
}

TEST_F(Rows, InsertRowPutsTheSavedObjectsOnTheCanvas) {
  TBrush red;
  red.Color = clRed;
  grid->Canvas().Brush = red;
  grid->InsertRow(2);
  EXPECT_EQ(grid->Canvas().Brush.Color, grid->SavedBrush()->Color);
  EXPECT_EQ(grid->Cell(3, 2)->Brush.Color, grid->SavedBrush()->Color);
}

TEST_F(Rows, InsertColMakesItsFirstScrollableCellCurrentUnlessRefused) {
  for (Longint c = 1; c <= 4; ++c) TagCol(c, std::string(1, static_cast<char>('P' + c - 1)));
  grid->MoveCurrent(5, 6);
  std::vector<std::string> events;
  grid->OnColEnter = [&](Longint oldcol, Longint newcol, bool&) {
    events.push_back("col " + std::to_string(oldcol) + ">" + std::to_string(newcol));
  };
  grid->OnRowEnter = [&](Longint oldrow, Longint newrow, bool&) {
    events.push_back("row " + std::to_string(oldrow) + ">" + std::to_string(newrow));
  };
  grid->InsertCol(2);
  EXPECT_EQ(ColTags(), "P-QRS---");
  EXPECT_EQ(grid->Col(), 2);
  EXPECT_EQ(grid->Row(), 1);
  EXPECT_EQ(events, (std::vector<std::string>{"col 5>2", "row 6>1"}));
  EXPECT_STORE_SOUND(grid);

  // A refusing column entry leaves the current cell where it was.
  grid->MoveCurrent(5, 6);
  grid->OnColEnter = [](Longint, Longint, bool& confirm) { confirm = false; };
  grid->InsertCol(3);
  EXPECT_EQ(grid->Col(), 5);
  EXPECT_EQ(ColTags(), "P--QRS---");
}

TEST_F(Rows, InsertColPastTheLastStopsAtTheLockedCellNowThere) {
  grid->LockCell(7, 1);
  grid->MoveCurrent(2, 1);
  grid->InsertCol(8);  // in front of the last column, which moves on to column 8
  EXPECT_TRUE(grid->Cell(8, 1)->Locked);
  EXPECT_EQ(grid->Col(), 2) << "column 8 row 1 is locked: the move is refused";
  EXPECT_EQ(grid->Row(), 1);

  // From another row the column move lands first, then the row move is refused.
  grid->MoveCurrent(2, 4);
  grid->InsertCol(9);
  EXPECT_EQ(grid->Col(), 9);
  EXPECT_EQ(grid->Row(), 4);
  EXPECT_STORE_SOUND(grid);
}

// The current formula cell shows its source; a change that carries its record away
// from the current cell leaves it showing its value, as leaving it does. A move that
// the current cell follows keeps the source on show.
TEST_F(Rows, AFormulaShownInTheCurrentCellShowsItsValueOnceAChangeCarriesItAway) {
  struct Case {
    const char* what;
    void (*change)(TCalcora&);
    Longint col, row;  // where the record goes
  };
  for (const Case& c : {
           Case{"InsertRow", [](TCalcora& g) { g.InsertRow(2); }, 2, 4},
           Case{"DeleteRow", [](TCalcora& g) { g.DeleteRow(1); }, 2, 2},
           Case{"DeleteCol", [](TCalcora& g) { g.DeleteCol(1); }, 1, 3},
           Case{"InsertCol (the current cell goes to its first cell)", [](TCalcora& g) { g.InsertCol(1); }, 3, 3},
           Case{"MoveRow into the fixed row", [](TCalcora& g) { g.MoveRow(3, 0); }, 2, 0},
           Case{"MoveRow, followed", [](TCalcora& g) { g.MoveRow(3, 6); }, 2, 6},
           Case{"MoveColumn into the fixed column", [](TCalcora& g) { g.MoveColumn(2, 0); }, 0, 3},
           Case{"the fixed column moved past it, followed", [](TCalcora& g) { g.MoveColumn(0, 2); }, 1, 3},
           Case{"the fixed column moved onto it", [](TCalcora& g) { g.MoveColumn(0, 2); g.MoveColumn(0, 1); }, 0, 3},
       }) {
    SCOPED_TRACE(c.what);
    MakeSheet(8, 10);
    ASSERT_EQ(grid->Showoptions(), ssformulas);
    grid->SetCellText(2, 3, "=1+1");
    ASSERT_TRUE(grid->MoveCurrent(2, 3));
    ASSERT_EQ(grid->Cells(2, 3), "=1+1");
    c.change(*grid);
    ASSERT_EQ(grid->Cell(c.col, c.row)->Formula, "=1+1");
    const bool current = grid->Col() == c.col && grid->Row() == c.row;
    EXPECT_EQ(grid->Cells(c.col, c.row), current ? "=1+1" : "2.00");
    EXPECT_EQ(current, std::string(c.what).find("followed") != std::string::npos);
  }
}

TEST_F(Rows, DeleteRowClosesTheGapShowingValuesAndCarryingTheHeight) {
  TagFive();
  grid->SetCellFormat(1, 3, ffFixed, 4);
  grid->SetCells(2, 4, "typed, not computed");  // a shown text other than its value
  grid->SetRowHeights(3, 44);
  const TCell* c1 = grid->Cell(1, 3);
  grid->DeleteRow(2);
  EXPECT_EQ(grid->RowCount(), 9);
  EXPECT_EQ(RowTags(), "ACDE----");
  EXPECT_EQ(grid->Cell(1, 2), c1);
  EXPECT_EQ(grid->Cell(1, 2)->Format, ffFixed);
  EXPECT_EQ(grid->Cells(2, 3), "D2") << "moved rows show their records' CellValue";
  EXPECT_EQ(grid->RowHeights(2), 44);
  EXPECT_EQ(grid->RowHeights(3), 44) << "the other rows keep their positions' heights";
  ExpectTextsShowValues();
  EXPECT_STORE_SOUND(grid);

  grid->DeleteRow(8);  // the last row: nothing else moves
  EXPECT_EQ(grid->RowCount(), 8);
  EXPECT_EQ(RowTags(), "ACDE---");
  EXPECT_STORE_SOUND(grid);
}

TEST_F(Rows, DeleteRowOfABigSheetShowsValuesInEveryMovedRowAndNowhereElse) {
  // Big enough that the store shares its pass among threads: the typed texts lie in
  // the first and the last part, and one in the row above the deleted one.
  MakeSheet(400, 400);
  for (Longint r : {2, 3, 398, 399}) Tag(7, r, "V" + std::to_string(r));
  grid->SetCells(7, 3, "typed 3");
  grid->SetCells(7, 399, "typed 399");
  grid->SetCells(7, 1, "typed 1");
  grid->DeleteRow(2);
  EXPECT_EQ(grid->Cells(7, 2), "V3");
  EXPECT_EQ(grid->Cells(7, 398), "V399");
  EXPECT_EQ(grid->Cells(7, 397), "V398");
  EXPECT_EQ(grid->Cells(7, 1), "typed 1") << "a row that did not move keeps its text";
  EXPECT_STORE_SOUND(grid);
}

// A delete looks again only at the records that may show another text than their
// value: those reached or shown anew since they were last seen showing it. Texts and
// values written apart after earlier deletes (which found every cell showing its value)
// are found by the next one, wherever they lie, row or column.
TEST_F(Rows, DeletesShowTheValuesOfCellsWrittenApartAfterEarlierDeletes) {
  MakeSheet(400, 400);
  for (Longint r : {3, 5, 390}) Tag(7, r, "V" + std::to_string(r));
  Tag(9, 390, "W390");
  grid->DeleteRow(1);  // every moved record is seen showing its value
  grid->DeleteCol(1);
  // Now at (6, 2), (6, 4), (6, 389) and (8, 389).
  grid->SetCells(6, 2, "shown apart");                // the text alone
  grid->Cell(6, 4)->CellValue = "value apart";        // the value alone
  grid->Cell(6, 389)->Formula = "mine";               // reached, nothing apart
  grid->SetCells(8, 389, "shown apart too");
  grid->DeleteRow(1);
  EXPECT_EQ(grid->Cells(6, 1), "V3");
  EXPECT_EQ(grid->Cells(6, 3), "value apart");
  EXPECT_EQ(grid->Cells(6, 388), "V390");
  EXPECT_EQ(grid->Cells(8, 388), "W390");
  grid->SetCells(8, 388, "shown apart again");
  grid->DeleteCol(2);
  EXPECT_EQ(grid->Cells(7, 388), "W390");
  ExpectTextsShowValues();
  EXPECT_STORE_SOUND(grid);
}

TEST_F(Rows, DeleteColClosesTheGapCarryingTheWidth) {
  for (Longint c = 1; c <= 4; ++c) TagCol(c, std::string(1, static_cast<char>('P' + c - 1)));
  grid->SetColWidths(3, 90);
  grid->DeleteCol(2);
  EXPECT_EQ(grid->ColCount(), 7);
  EXPECT_EQ(ColTags(), "PRS---");
  EXPECT_EQ(grid->ColWidths(2), 90);
  EXPECT_EQ(grid->Cells(2, 5), "R5");
  ExpectTextsShowValues();
  EXPECT_STORE_SOUND(grid);
}

TEST_F(Rows, DeletesOfFixedOutsideOrTheOnlyScrollableLineDoNothing) {
  TagFive();
  struct Case {
    const char* what;
    bool row;
    Longint at;
  };
  const Case cases[] = {{.what = "fixed row", .row = true, .at = 0},
                        {.what = "row past the end", .row = true, .at = 10},
                        {.what = "negative row", .row = true, .at = -3},
                        {.what = "fixed column", .row = false, .at = 0},
                        {.what = "column past the end", .row = false, .at = 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.row)
      grid->DeleteRow(c.at);
    else
      grid->DeleteCol(c.at);
    EXPECT_EQ(grid->RowCount(), 10);
    EXPECT_EQ(grid->ColCount(), 8);
    EXPECT_EQ(RowTags(), "ABCDE----");
  }
  MakeSheet(3, 2);
  grid->DeleteRow(1);
  EXPECT_EQ(grid->RowCount(), 2) << "the last scrollable row stays";
  MakeSheet(2, 4);
  grid->DeleteCol(1);
  EXPECT_EQ(grid->ColCount(), 2);
}

TEST_F(Rows, MakeNewSheetEmptiesTextsAndKeepsFormatsLocksTypesAndSizes) {
  TagFive();
  grid->SetCellText(2, 2, "=3*4");
  grid->SetCellFormat(3, 3, ffCurrency, 2);
  grid->LockCell(4, 4);
  grid->SetCellType(5, 5, ctobject);
  grid->SetRowHeights(2, 50);
  grid->MakeNewSheet();
  for (Longint r = 0; r < grid->RowCount(); ++r)
    for (Longint c = 0; c < grid->ColCount(); ++c) {
      const TCell* cell = grid->Cell(c, r);
      ASSERT_TRUE(cell->Formula.empty() && cell->CellValue.empty() && grid->Cells(c, r).empty())
          << c << "," << r;
    }
  EXPECT_EQ(grid->Cell(3, 3)->Format, ffCurrency);
  EXPECT_EQ(grid->Cell(3, 3)->Decimals, 2);
  EXPECT_TRUE(grid->Cell(4, 4)->Locked);
  EXPECT_EQ(grid->GetCellType(5, 5), ctobject);
  EXPECT_EQ(grid->RowHeights(2), 50);
  EXPECT_EQ(grid->RowCount(), 10);
}

// Before the first show the records travel with their texts as they do after it.
TEST_F(Rows, BeforeTheFirstShowRecordsFollowTheirTexts) {
  TCalcora bare;
  bare.SetColCount(4);
  bare.SetRowCount(5);
  bare.SetCellText(1, 2, "=1+1");
  bare.SetCellText(3, 2, "9");
  bare.InsertRow(1);
  bare.AddCol();
  bare.DeleteCol(2);
  EXPECT_EQ(bare.Cells(1, 3), "2.00");
  EXPECT_EQ(bare.Cell(1, 3)->Formula, "=1+1");
  EXPECT_EQ(bare.Cell(2, 3)->Formula, "9");
  EXPECT_EQ(bare.CellCount(), 4 * 6);
  EXPECT_EQ(bare.StoreFault(), "");
  bare.HandleNeeded();
  EXPECT_EQ(bare.CellCount(), 4 * 6);
  EXPECT_EQ(bare.Cell(1, 3)->Formula, "=1+1");
  EXPECT_EQ(bare.StoreFault(), "");
}

}  // namespace
}  // namespace calcora
