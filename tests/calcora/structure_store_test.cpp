// The cell store on its own: block inserts, removals and moves of rows and columns
// keep one record per place, each naming its place, and carry the records (known by
// the tag they were built with) exactly as a row or column of texts would move.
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

// A 4 × 3 store whose records carry "c,r" of the place they were built at.
TCellStore Tagged() {
  TCellStore store;
  store.Build(4, 3, [](Longint c, Longint r) {
    TCell cell;
    cell.Col = c;
    cell.Row = r;
    cell.Formula = std::to_string(c) + "," + std::to_string(r);
    return cell;
  });
  return store;
}

// The tags row by row: "0,0 1,0 ...|0,1 ...", new records as "new".
std::string Layout(const TCellStore& store) {
  std::string out;
  for (Longint r = 0; r < store.RowCount(); ++r) {
    if (r) out += "|";
    for (Longint c = 0; c < store.ColCount(); ++c) {
      if (c) out += " ";
      out += store.Find(c, r)->Formula;
    }
  }
  return out;
}

TCell Fresh(Longint) {
  TCell cell;
  cell.Formula = "new";
  cell.Col = cell.Row = -7;  // the store renumbers it
  return cell;
}

TEST(CellStoreBlocks, InsertsRemovalsAndMovesCarryTheRecords) {
  struct Case {
    const char* what;
    std::function<void(TCellStore&)> change;
    const char* layout;
  };
  const Case cases[] = {
      {.what = "insert row 1",
       .change = [](TCellStore& s) { s.InsertRow(1, Fresh); },
       .layout = "0,0 1,0 2,0 3,0|new new new new|0,1 1,1 2,1 3,1|0,2 1,2 2,2 3,2"},
      {.what = "append row",
       .change = [](TCellStore& s) { s.InsertRow(3, Fresh); },
       .layout = "0,0 1,0 2,0 3,0|0,1 1,1 2,1 3,1|0,2 1,2 2,2 3,2|new new new new"},
      {.what = "insert column 0",
       .change = [](TCellStore& s) { s.InsertCol(0, Fresh); },
       .layout = "new 0,0 1,0 2,0 3,0|new 0,1 1,1 2,1 3,1|new 0,2 1,2 2,2 3,2"},
      {.what = "append column",
       .change = [](TCellStore& s) { s.InsertCol(4, Fresh); },
       .layout = "0,0 1,0 2,0 3,0 new|0,1 1,1 2,1 3,1 new|0,2 1,2 2,2 3,2 new"},
      {.what = "remove row 0",
       .change = [](TCellStore& s) { s.RemoveRow(0); },
       .layout = "0,1 1,1 2,1 3,1|0,2 1,2 2,2 3,2"},
      {.what = "remove column 1",
       .change = [](TCellStore& s) { s.RemoveCol(1); },
       .layout = "0,0 2,0 3,0|0,1 2,1 3,1|0,2 2,2 3,2"},
      {.what = "move row 0 down two",
       .change = [](TCellStore& s) { s.MoveRow(0, 2); },
       .layout = "0,1 1,1 2,1 3,1|0,2 1,2 2,2 3,2|0,0 1,0 2,0 3,0"},
      {.what = "move column 3 to 1",
       .change = [](TCellStore& s) { s.MoveCol(3, 1); },
       .layout = "0,0 3,0 1,0 2,0|0,1 3,1 1,1 2,1|0,2 3,2 1,2 2,2"},
      {.what = "bad positions change nothing",
       .change =
           [](TCellStore& s) {
             s.InsertRow(-1, Fresh);
             s.InsertRow(4, Fresh);
             s.InsertCol(5, Fresh);
             s.RemoveRow(3);
             s.RemoveCol(-1);
             s.MoveRow(0, 3);
             s.MoveCol(-1, 2);
             s.MoveCol(2, 2);
           },
       .layout = "0,0 1,0 2,0 3,0|0,1 1,1 2,1 3,1|0,2 1,2 2,2 3,2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TCellStore store = Tagged();
    c.change(store);
    EXPECT_EQ(Layout(store), c.layout);
    EXPECT_EQ(store.Fault(), "");
    EXPECT_EQ(store.size(), static_cast<std::size_t>(store.ColCount() * store.RowCount()));
  }
}

TEST(CellStoreBlocks, RowMajorIndexAndRecordsKeptInPlaceByRowChanges) {
  TCellStore store = Tagged();
  EXPECT_EQ(store[6].Formula, "2,1");  // 1 * 4 + 2
  EXPECT_EQ(store.Find(4, 0), nullptr);
  EXPECT_EQ(store.Find(0, 3), nullptr);
  EXPECT_EQ(store.Find(-1, 0), nullptr);
  const TCell* record = store.Find(2, 1);
  store.InsertRow(0, Fresh);
  store.MoveRow(0, 3);  // row 2 (the old row 1) moves up to 1
  EXPECT_EQ(store.Find(2, 1), record) << "a row change leaves the records where they are";
  store.InsertCol(0, Fresh);
  EXPECT_EQ(store.Find(3, 1)->Formula, "2,1");
  EXPECT_EQ(store.Find(3, 1)->Col, 3);
}

// A cols × rows store whose records carry the row they were built in as Decimals.
TCellStore RowTagged(Longint cols, Longint rows) {
  TCellStore store;
  store.Build(cols, rows, [](Longint c, Longint r) {
    TCell cell;
    cell.Col = c;
    cell.Row = r;
    cell.Decimals = static_cast<std::int16_t>(r);
    return cell;
  });
  return store;
}

// Counts the visits of a pass, and those whose record names another place.
struct Visits {
  std::atomic<long> count{0}, misplaced{0};
  std::function<void(Longint, Longint, TCell&)> Counter() {
    return [this](Longint c, Longint r, TCell& cell) {
      ++count;
      if (cell.Col != c || cell.Row != r) ++misplaced;
    };
  }
};

TEST(CellStoreBlocks, BigPassesRenumberAndVisitEachMovedRecordOnce) {
  // 600 × 600 records: the passes are shared among threads.
  TCellStore store = RowTagged(600, 600);
  store.InsertRow(1, Fresh);
  EXPECT_EQ(store.Fault(), "");
  Visits rows;
  store.RemoveRow(1, rows.Counter());
  EXPECT_EQ(rows.count, 599 * 600);
  EXPECT_EQ(rows.misplaced, 0);
  Visits cols;
  store.RemoveCol(1, cols.Counter());
  EXPECT_EQ(cols.count, 600 * 598);
  EXPECT_EQ(cols.misplaced, 0);
  store.MoveRow(1, 500);
  EXPECT_EQ(store.Fault(), "");
  EXPECT_EQ(store.Find(0, 500)->Decimals, 1);
  EXPECT_EQ(store.Find(0, 1)->Decimals, 2);
  EXPECT_EQ(store.Find(0, 501)->Decimals, 501);
}

// The pass helpers serve one pass at a time: a big pass on another thread meanwhile
// runs on its own, and neither sees the other's rows.
TEST(CellStoreBlocks, BigPassesOnTwoThreadsAtOnceEachVisitTheirOwnStore) {
  auto passes = [](long& wrong) {
    TCellStore store = RowTagged(400, 400);  // 160,000 records: shared among threads
    for (int i = 0; i < 40; ++i) {
      store.InsertRow(1, Fresh);
      Visits visits;
      store.RemoveRow(1, visits.Counter());
      if (visits.count != 399 * 400 || visits.misplaced != 0 || !store.Fault().empty()) ++wrong;
    }
  };
  long wrong[2] = {0, 0};
  std::thread other(passes, std::ref(wrong[1]));
  passes(wrong[0]);
  other.join();
  EXPECT_EQ(wrong[0], 0);
  EXPECT_EQ(wrong[1], 0);
}

TEST(CellStoreBlocks, TheCheckNamesAFault) {
  TCellStore store = Tagged();
  store.Find(1, 2)->Row = 0;
  EXPECT_EQ(store.Fault(), "the record at 1,2 says 1,0");
}

}  // namespace
}  // namespace calcora
