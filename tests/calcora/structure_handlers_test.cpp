// A program's scroll handler that fires while a delete shortens the sheet: it runs once
// the delete is whole, whether it changes the sheet or raises an error.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "structure_support.h"

namespace calcora {
namespace {

class ScrollHandlers : public testing::SheetTest {
 protected:
  // A sheet longer and wider than the view, every scrollable cell tagged with its own
  // position, scrolled to its last row and column: a delete then clamps the scroll.
  void SetUp() override {
    MakeSheet(30, 40);
    for (Longint r = 1; r < grid->RowCount(); ++r) TagRow(r, "r" + std::to_string(r) + "c");
    grid->SetTopRow(grid->RowCount());
    grid->SetLeftCol(grid->ColCount());
  }
  void DeleteLine(bool rows, Longint at) { rows ? grid->DeleteRow(at) : grid->DeleteCol(at); }
  // Line `at` is gone, the later ones closed the gap with their records and texts, and
  // the lines after the old last one are new and empty.
  void ExpectDeleted(bool rows, Longint at, Longint oldCount) {
    ASSERT_EQ(grid->StoreFault(), "") << "grid and store disagree";
    ExpectTextsShowValues();
    for (Longint r = 1; r < grid->RowCount(); ++r)
      for (Longint c = 1; c < grid->ColCount(); ++c) {
        Longint oldRow = r, oldCol = c;
        (rows ? oldRow : oldCol) += (rows ? r : c) >= at ? 1 : 0;
        const bool existed = (rows ? oldRow : oldCol) < oldCount;
        const std::string tag = existed ? "r" + std::to_string(oldRow) + "c" + std::to_string(oldCol) : "";
        ASSERT_EQ(grid->Cell(c, r)->CellValue, tag) << c << "," << r;
      }
  }
};

struct Case {
  const char* name;
  bool rows;
};
const Case kAxes[] = {{.name = "DeleteRow", .rows = true}, {.name = "DeleteCol", .rows = false}};

TEST_F(ScrollHandlers, AnEndlessScrollingHandlerAddsItsLineOnceTheDeleteIsWhole) {
  for (const Case& c : kAxes) {
    SCOPED_TRACE(c.name);
    SetUp();
    const Longint count = c.rows ? grid->RowCount() : grid->ColCount();
    int fired = 0;
    grid->OnTopLeftChanged = [&] {
      ++fired;
      c.rows ? grid->AddRow() : grid->AddCol();
    };
    DeleteLine(c.rows, 3);
    ASSERT_EQ(fired, 1) << "the shorter sheet clamps the scroll once";
    EXPECT_EQ(c.rows ? grid->RowCount() : grid->ColCount(), count);
    ExpectDeleted(c.rows, 3, count);
    if (HasFatalFailure()) return;
  }
}

TEST_F(ScrollHandlers, AnErrorFromTheScrollHandlerLeavesTheDeleteWhole) {
  for (const Case& c : kAxes) {
    SCOPED_TRACE(c.name);
    SetUp();
    const Longint count = c.rows ? grid->RowCount() : grid->ColCount();
    grid->OnTopLeftChanged = [] { throw std::runtime_error("handler failed"); };
    EXPECT_THROW(DeleteLine(c.rows, 3), std::runtime_error);
    grid->OnTopLeftChanged = nullptr;
    EXPECT_EQ(c.rows ? grid->RowCount() : grid->ColCount(), count - 1);
    ExpectDeleted(c.rows, 3, count);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace calcora
