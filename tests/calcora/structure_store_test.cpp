// The cell store on its own: records made on demand, carried by block inserts,
// removals and moves exactly as a row or column of texts would move, and the cells
// without a record reading as the record their line's birth gives them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "calcora/grid/cell_store.h"

namespace calcora {
namespace {

TCellTemplate Settings(Tctype type, TColor brush, TColor fixed) {
  TCellTemplate t;
  t.CellType = type;
  t.Brush.Color = brush;
  t.FixedColor = fixed;
  t.Format = ffFixed;
  t.Decimals = 3;
  return t;
}

// A built 4 × 3 store (one fixed row and column) whose records, made at every other
// place, carry "c,r" of the place they were made at.
void Tag(TCellStore& store) {
  store.Resize(4, 3);
  store.Freeze(Settings(ctformula, 1, 2), 1, 1);
  for (Longint r = 0; r < 3; ++r)
    for (Longint c = (r % 2); c < 4; c += 2) store.Make(c, r)->Formula = std::to_string(c) + "," + std::to_string(r);
}

// The tags row by row: "0,0 - 2,0 -|...", "-" for a cell without a record.
std::string Layout(const TCellStore& store) {
  std::string out;
  for (Longint r = 0; r < store.RowCount(); ++r) {
    if (r) out += "|";
    for (Longint c = 0; c < store.ColCount(); ++c) {
      if (c) out += " ";
      const TCell* cell = store.Find(c, r);
      out += cell ? cell->Formula : "-";
    }
  }
  return out;
}

TEST(CellStoreBlocks, InsertsRemovalsAndMovesCarryTheRecords) {
  const TCellTemplate later = Settings(cttext, 5, 6);
  struct Case {
    const char* what;
    std::function<void(TCellStore&)> change;
    const char* layout;
  };
  const Case cases[] = {
      {"insert row 1", [&](TCellStore& s) { s.InsertRow(1, later, false, 1); },
       "0,0 - 2,0 -|- - - -|- 1,1 - 3,1|0,2 - 2,2 -"},
      {"append row", [&](TCellStore& s) { s.InsertRow(3, later, false, 1); },
       "0,0 - 2,0 -|- 1,1 - 3,1|0,2 - 2,2 -|- - - -"},
      {"insert column 0", [&](TCellStore& s) { s.InsertCol(0, later, false, 1); },
       "- 0,0 - 2,0 -|- - 1,1 - 3,1|- 0,2 - 2,2 -"},
      {"append column", [&](TCellStore& s) { s.InsertCol(4, later, false, 1); },
       "0,0 - 2,0 - -|- 1,1 - 3,1 -|0,2 - 2,2 - -"},
      {"remove row 0", [](TCellStore& s) { s.RemoveRow(0); }, "- 1,1 - 3,1|0,2 - 2,2 -"},
      {"remove column 1", [](TCellStore& s) { s.RemoveCol(1); }, "0,0 2,0 -|- - 3,1|0,2 2,2 -"},
      {"move row 0 down two", [](TCellStore& s) { s.MoveRow(0, 2); },
       "- 1,1 - 3,1|0,2 - 2,2 -|0,0 - 2,0 -"},
      {"move column 3 to 1", [](TCellStore& s) { s.MoveCol(3, 1); },
       "0,0 - - 2,0|- 3,1 1,1 -|0,2 - - 2,2"},
      {"bad positions change nothing",
       [&](TCellStore& s) {
         s.InsertRow(-1, later, false, 1);
         s.InsertRow(4, later, false, 1);
         s.InsertCol(5, later, false, 1);
         s.RemoveRow(3);
         s.RemoveCol(-1);
         s.MoveRow(0, 3);
         s.MoveCol(-1, 2);
         s.MoveCol(2, 2);
       },
       "0,0 - 2,0 -|- 1,1 - 3,1|0,2 - 2,2 -"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TCellStore store;
    Tag(store);
    c.change(store);
    EXPECT_EQ(Layout(store), c.layout);
    EXPECT_EQ(store.Fault(), "");
    // Every record handed out names its place.
    store.ForEach([&](const TCell& cell) { EXPECT_EQ(store.Find(cell.Col, cell.Row), &cell); });
  }
}

TEST(CellStoreBlocks, RecordsKeepTheirAddressAndLearnTheirPlaceWhenHandedOut) {
  TCellStore store;
  Tag(store);
  const std::size_t made = store.RecordCount();
  EXPECT_EQ(store[7].Formula, "3,1");  // 1 * 4 + 3
  EXPECT_EQ(store[6].Col, 2) << "made on demand";
  EXPECT_EQ(store.RecordCount(), made + 1);
  EXPECT_EQ(store.Find(4, 0), nullptr);
  EXPECT_EQ(store.Find(0, 3), nullptr);
  EXPECT_EQ(store.Make(-1, 0), nullptr);
  TCell* record = store.Find(3, 1);
  store.InsertRow(0, TCellTemplate{}, false, 1);
  store.MoveRow(0, 3);  // row 2 (the old row 1) moves up to 1
  store.InsertCol(0, TCellTemplate{}, false, 1);
  EXPECT_EQ(store.Find(4, 1), record) << "no change moves a record in memory";
  EXPECT_EQ(record->Col, 4);
  EXPECT_EQ(record->Row, 1);
  const std::size_t held = store.RecordCount();
  store.RemoveCol(4);
  EXPECT_EQ(store.RecordCount(), held - 1);
  EXPECT_EQ(store.Fault(), "");
}

// A cell without a record reads, and is made, as the record its line's birth gives it:
// the build's settings and fixed lines, or those of the insert that made its row or
// column (the later of the two), whatever came since.
TEST(CellStoreBirths, UnmadeCellsTakeTheSettingsOfTheirLinesBirth) {
  const TCellTemplate built = Settings(ctformula, 10, 11);
  const TCellTemplate rowInsert = Settings(cttext, 20, 21);
  const TCellTemplate colInsert = Settings(ctdate, 30, 31);
  TCellStore store;
  TLiveSettings live{Settings(cttime, 40, 41), 1, 1};
  store.SetLive([&] { return live; });
  store.Resize(5, 4);
  // Before the build, settings are read when a record is made.
  TCell* early = store.Make(2, 2);
  EXPECT_EQ(early->CellType, cttime);
  live.Template.CellType = ctnone;
  EXPECT_EQ(store.Unmade(3, 3).CellType, ctnone);
  store.Freeze(built, 1, 1);
  live.Template.CellType = cttime;  // no longer read

  struct Expect {
    Longint c, r;
    Tctype type;
    TColor brush;
    TPenStyle outline;
  };
  auto check = [&](const char* what, std::vector<Expect> cells) {
    SCOPED_TRACE(what);
    for (const Expect& e : cells) {
      SCOPED_TRACE(std::to_string(e.c) + "," + std::to_string(e.r));
      const TCell cell = store.Unmade(e.c, e.r);
      EXPECT_EQ(cell.CellType, e.type);
      EXPECT_EQ(cell.Brush.Color, e.brush);
      EXPECT_EQ(cell.BorderStyle, e.outline);
      EXPECT_EQ(cell.Col, e.c);
      EXPECT_EQ(cell.Row, e.r);
    }
    EXPECT_EQ(store.Fault(), "");
  };
  check("built", {{0, 0, ctformula, 11, psClear}, {3, 0, ctformula, 11, psClear},
                  {0, 3, ctformula, 11, psClear}, {3, 3, ctformula, 10, psClear}});
  EXPECT_EQ(store.Find(2, 2), early) << "a record made before the build keeps its values";
  EXPECT_EQ(early->CellType, cttime);

  store.InsertRow(2, rowInsert, false, 1);  // fixed across: column 0
  check("row inserted", {{0, 2, cttext, 21, psSolid}, {1, 2, cttext, 20, psSolid},
                         {1, 3, ctformula, 10, psClear}});
  store.InsertCol(0, colInsert, false, 1);  // fixed across: row 0
  check("column inserted before the fixed one",
        {{0, 0, ctdate, 31, psSolid}, {0, 2, ctdate, 30, psSolid}, {1, 2, cttext, 21, psSolid},
         {2, 2, cttext, 20, psSolid}, {1, 0, ctformula, 11, psClear}});
  store.MoveCol(1, 3);
  check("the row's fixed cell moved with its column",
        {{3, 2, cttext, 21, psSolid}, {1, 2, cttext, 20, psSolid}, {3, 4, ctformula, 11, psClear}});
  store.MoveRow(0, 1);
  check("the column's fixed row moved", {{0, 1, ctdate, 31, psSolid}, {0, 0, ctdate, 30, psSolid}});
  store.RemoveRow(1);
  check("the column's fixed row removed", {{0, 0, ctdate, 30, psSolid}, {1, 0, ctformula, 10, psClear}});
  store.InsertRow(0, rowInsert, true, 1);  // made as the last line, which was fixed
  check("a row made fixed", {{2, 0, cttext, 21, psSolid}, {0, 0, cttext, 21, psSolid}});
  // Made now, a record takes exactly what it read as.
  const TCell read = store.Unmade(3, 1);
  const TCell* made = store.Make(3, 1);
  EXPECT_EQ(made->CellType, read.CellType);
  EXPECT_EQ(made->Brush, read.Brush);
  EXPECT_EQ(made->BorderSides, read.BorderSides);
}

TEST(CellStoreBirths, TheEagerWayMakesEveryRecordAtTheBuildAndAtEachInsert) {
  TCellStore store;
  store.SetEager(true);
  store.Resize(3, 2);
  store.Make(1, 1);
  EXPECT_EQ(store.RecordCount(), 1u);
  store.Freeze(Settings(ctformula, 1, 2), 1, 1);
  EXPECT_EQ(store.RecordCount(), 6u);
  store.InsertRow(1, Settings(cttext, 1, 2), false, 1);
  store.InsertCol(3, Settings(cttext, 1, 2), false, 1);
  EXPECT_EQ(store.RecordCount(), 12u);
  EXPECT_EQ(store.Fault(), "");
}

// A sheet of a billion cells costs what its records hold: lines without records or a
// birth of their own take no space, and an insert or delete near the top moves slots.
TEST(CellStoreBlocks, AHugeSheetHoldsOnlyTheRecordsMade) {
  TCellStore store;
  store.Resize(100, 10'000'000);
  store.Freeze(Settings(ctformula, 1, 2), 1, 1);
  store.Make(99, 9'999'999)->Formula = "last";
  store.Make(5, 5)->Formula = "near";
  EXPECT_EQ(store.RecordCount(), 2u);
  store.InsertRow(1, Settings(cttext, 1, 2), false, 1);
  EXPECT_EQ(store.Find(5, 6)->Formula, "near");
  store.RemoveRow(2);
  EXPECT_EQ(store.Find(5, 5)->Formula, "near");
  EXPECT_EQ(store.Find(99, 9'999'999)->Formula, "last");
  EXPECT_EQ(store.Unmade(50, 1).CellType, cttext);
  EXPECT_EQ(store.RecordCount(), 2u);
  EXPECT_EQ(store.Fault(), "");
}


// A pass over many records is shared among threads: each moved record is visited once,
// at its new place, and two such passes on two threads at once keep to their stores.
TEST(CellStoreBlocks, BigPassesVisitEachMovedRecordOnceAtItsPlace) {
  auto passes = [](long& wrong) {
    TCellStore store;
    store.SetEager(true);
    store.Resize(600, 600);
    store.Freeze(Settings(ctformula, 1, 2), 1, 1);  // 360,000 records
    for (int i = 0; i < 4; ++i) {
      std::atomic<long> count{0}, misplaced{0};
      auto visit = [&](Longint c, Longint r, TCell& cell) {
        ++count;
        if (cell.Col != c || cell.Row != r) ++misplaced;
      };
      store.RemoveRow(1, visit);
      if (count != store.ColCount() * (store.RowCount() - 1) || misplaced != 0) ++wrong;
      count = 0;
      store.RemoveCol(1, visit);
      if (count != (store.ColCount() - 1) * store.RowCount() || misplaced != 0 || !store.Fault().empty()) ++wrong;
    }
  };
  long wrong[2] = {0, 0};
  std::thread other(passes, std::ref(wrong[1]));
  passes(wrong[0]);
  other.join();
  EXPECT_EQ(wrong[0], 0);
  EXPECT_EQ(wrong[1], 0);
}

}  // namespace
}  // namespace calcora
