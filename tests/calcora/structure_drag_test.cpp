// Rows and columns dragged by their header cells with the mouse: texts, sizes and
// records move together, over one place or several, and the moved event fires once,
// after everything has moved.
#include <gtest/gtest.h>

#include "structure_support.h"

namespace calcora {
namespace {

// Drags row and column headers with the mouse on a sheet where both moves are enabled, then checks
// that records, shown texts and sizes arrive together and that the moved event fires once. Prepare
// tags rows 1 to 9 with A to I, and the row cases call it again after each MakeSheet so every drag
// starts from the same order.
class Drags : public testing::SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    Prepare();
  }
  void Prepare() {
    grid->SetOptions(grid->Options() | goRowMoving | goColMoving);
    for (Longint r = 1; r < 10; ++r) TagRow(r, std::string(1, static_cast<char>('A' + r - 1)));
  }
};

TEST_F(Drags, RowHeaderDragsMoveRecordsTextsAndHeightsThenFireOnce) {
  struct Case {
    Longint from, to;
    const char* tags;
  };
  // Dragging 2 to 7 takes B out, shifts C to G up one place and puts B seventh, giving ACDEFGBHI.
  for (const Case& c : {Case{.from = 3, .to = 4, .tags = "ABDCEFGHI"},
                        Case{.from = 2, .to = 7, .tags = "ACDEFGBHI"},
                        Case{.from = 8, .to = 1, .tags = "HABCDEFGI"}}) {
    SCOPED_TRACE(c.from);
    MakeSheet(8, 10);
    Prepare();
    grid->SetRowHeights(c.from, 37);
    const TCell* moving = grid->Cell(3, c.from);
    std::vector<std::string> seen;
    grid->OnRowMoved = [&](Longint from, Longint to) {
      // By now the records, texts and sizes have all moved.
      seen.push_back(std::to_string(from) + ">" + std::to_string(to) + " " + RowTags() +
                     " " + grid->Cells(3, to) + " " + std::to_string(grid->RowHeights(to)));
    };
    Drag(Center(0, c.from), Center(0, c.to));
    const std::string moved = std::string(1, static_cast<char>('A' + c.from - 1)) + "3";
    // Comparing the whole vector checks the number of events as well as their content; the second
    // case expects only "2>7 ACDEFGBHI B3 37".
    EXPECT_EQ(seen, (std::vector<std::string>{std::to_string(c.from) + ">" + std::to_string(c.to) +
                                              " " + c.tags + " " + moved + " 37"}));
    // The same pointer at the new place shows that the record itself moved, not a copy of its
    // contents.
    EXPECT_EQ(grid->Cell(3, c.to), moving);
    ExpectTextsShowValues();
    EXPECT_STORE_SOUND(grid);
  }
}

TEST_F(Drags, ColumnHeaderDragMovesRecordsTextsAndWidths) {
  // Columns 1 to 7 are labelled P to V, so moving column 2 to 5 leaves P, R, S, T, Q, U, V.
  for (Longint c = 1; c < 8; ++c) grid->Cell(c, 0)->CellValue = std::string(1, static_cast<char>('P' + c - 1));
  for (Longint c = 1; c < 8; ++c) grid->SetCells(c, 0, grid->Cell(c, 0)->CellValue);
  grid->SetColWidths(2, 80);
  int fired = 0;
  grid->OnColumnMoved = [&](Longint, Longint) { ++fired; };
  Drag(Center(2, 0), Center(5, 0));
  EXPECT_EQ(grid->Cell(5, 0)->CellValue, "Q");
  EXPECT_EQ(grid->Cells(5, 0), "Q");
  EXPECT_EQ(grid->Cell(2, 0)->CellValue, "R");
  EXPECT_EQ(grid->Cells(5, 3), "C2") << "the body cells travel with their header";
  EXPECT_EQ(grid->ColWidths(5), 80);
  EXPECT_EQ(fired, 1);
  ExpectTextsShowValues();
  EXPECT_STORE_SOUND(grid);
}

}  // namespace
}  // namespace calcora
