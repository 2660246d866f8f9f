// Cell selection and entry on the real widget: keys typed into the in-place editor,
// moves by arrow keys, the exit and enter events with their vetoes, the computation
// of the cell being left and what the cells show afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core_support.h"
#include "calcora/ui/controls.h"

namespace calcora {
namespace {

using testing::MakeGrid;
using testing::Press;
using testing::Type;

// a1 holds 2; the current cell is b3 (column 2, row 3).
class CellEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    grid = MakeGrid();
    grid->SetCellText(1, 1, "2");
    ASSERT_EQ(grid->Cells(1, 1), "2.00");
    ASSERT_TRUE(grid->MoveCurrent(2, 3));
  }

  // Records every exit and enter event with its arguments and the current cell the
  // handler sees; `refuse` names the one event that says no.
  void RecordEvents(const std::string& refuse = "") {
    auto note = [this, refuse](const std::string& what, bool& confirm) {
      events.push_back(what + " at " + std::to_string(grid->Col()) + "," +
                       std::to_string(grid->Row()));
      if (what.rfind(refuse + " ", 0) == 0 && !refuse.empty()) confirm = false;
    };
    auto pair = [](Longint a, Longint b) { return std::to_string(a) + ">" + std::to_string(b); };
    grid->OnRowExit = [=](Longint o, Longint n, bool& ok) { note("RowExit " + pair(o, n), ok); };
    grid->OnRowEnter = [=](Longint o, Longint n, bool& ok) { note("RowEnter " + pair(o, n), ok); };
    grid->OnColExit = [=](Longint o, Longint n, bool& ok) { note("ColExit " + pair(o, n), ok); };
    grid->OnColEnter = [=](Longint o, Longint n, bool& ok) { note("ColEnter " + pair(o, n), ok); };
    grid->OnCellExit = [=](Longint oc, Longint orow, Longint nc, Longint nr, bool& ok) {
      note("CellExit " + pair(oc, nc) + " " + pair(orow, nr), ok);
    };
    grid->OnCellEnter = [=](Longint oc, Longint orow, Longint nc, Longint nr, bool& ok) {
      note("CellEnter " + pair(oc, nc) + " " + pair(orow, nr), ok);
    };
  }

  std::unique_ptr<TCalcora> grid;
  std::vector<std::string> events;
};

TEST_F(CellEntry, TypedFormulaIsComputedWhenLeftByTheDownKey) {
  Type(*grid, "=a1*2");
  EXPECT_EQ(grid->Cells(2, 3), "=a1*2");
  EXPECT_TRUE(grid->Cell(2, 3)->Modified);
  Press(*grid, Qt::Key_Down);
  EXPECT_EQ(grid->Col(), 2);
  EXPECT_EQ(grid->Row(), 4);
  const TCell* b3 = grid->Cell(2, 3);
  EXPECT_EQ(grid->Cells(2, 3), "4.00");
  EXPECT_EQ(b3->Formula, "=a1*2");
  EXPECT_EQ(b3->CellValue, "4.00");
  EXPECT_FALSE(b3->Modified);
}

TEST_F(CellEntry, EventsFireColumnOrRowFirstThenCell) {
  RecordEvents();
  Press(*grid, Qt::Key_Right);
  EXPECT_EQ(events, (std::vector<std::string>{"ColExit 2>3 at 2,3", "ColEnter 2>3 at 2,3",
                                              "CellExit 2>3 3>3 at 2,3",
                                              "CellEnter 2>3 3>3 at 2,3"}));
  events.clear();
  Press(*grid, Qt::Key_Down);
  EXPECT_EQ(events, (std::vector<std::string>{"RowExit 3>4 at 3,3", "RowEnter 3>4 at 3,3",
                                              "CellExit 3>3 3>4 at 3,3",
                                              "CellEnter 3>3 3>4 at 3,3"}));
  EXPECT_EQ(grid->Col(), 3);
  EXPECT_EQ(grid->Row(), 4);
}

TEST_F(CellEntry, ARefusingEventStopsEveryLaterStep) {
  struct Case {
    const char* refuse;
    std::size_t eventsFired;
  };
  for (const Case& c : {Case{.refuse = "RowExit", .eventsFired = 1},
                        Case{.refuse = "RowEnter", .eventsFired = 2},
                        Case{.refuse = "CellExit", .eventsFired = 3},
                        Case{.refuse = "CellEnter", .eventsFired = 4}}) {
    SCOPED_TRACE(c.refuse);
    events.clear();
    bool baseAsked = false;
    grid->OnSelectCell = [&](Longint, Longint, bool&) { baseAsked = true; };
    RecordEvents(c.refuse);
    Type(*grid, "=a1*2");
    Press(*grid, Qt::Key_Down);
    EXPECT_EQ(events.size(), c.eventsFired);
    EXPECT_EQ(grid->Row(), 3);
    EXPECT_FALSE(baseAsked);
    // The entry was not computed: still the typed source, still pending.
    EXPECT_EQ(grid->Cells(2, 3), "=a1*2");
    EXPECT_TRUE(grid->Cell(2, 3)->Modified);
    EXPECT_TRUE(grid->Cell(2, 3)->CellValue.empty());
    Press(*grid, Qt::Key_Escape);
  }
}

TEST_F(CellEntry, MovingOntoALockedCellIsRefusedAfterTheLeftCellWasComputed) {
  grid->LockCell(2, 4);
  RecordEvents();
  Type(*grid, "=a1*2");
  Press(*grid, Qt::Key_Down);
  EXPECT_EQ(grid->Row(), 3);
  EXPECT_EQ(events.size(), 4u);  // the events come before the lock is checked
  EXPECT_EQ(grid->Cells(2, 3), "4.00");
  EXPECT_FALSE(grid->Cell(2, 3)->Modified);
  Press(*grid, Qt::Key_Return);  // closing the editor keeps the computed text
  EXPECT_EQ(grid->Cells(2, 3), "4.00");
  EXPECT_FALSE(grid->Cell(2, 3)->Modified);
  Press(*grid, Qt::Key_Right);  // an unlocked neighbour can still be entered
  EXPECT_EQ(grid->Col(), 3);
}

TEST_F(CellEntry, ShowoptionsDecidesWhatTheCurrentFormulaCellShows) {
  struct Case {
    Tsoptions show;
    const char* shownWhileCurrent;
  };
  for (const Case& c : {Case{.show = ssformulas, .shownWhileCurrent = "=a1*2"},
                        Case{.show = ssvalue, .shownWhileCurrent = "4.00"}}) {
    SCOPED_TRACE(c.shownWhileCurrent);
    grid->SetShowoptions(c.show);
    ASSERT_TRUE(grid->MoveCurrent(2, 3));
    Type(*grid, "=a1*2");
    Press(*grid, Qt::Key_Down);
    EXPECT_EQ(grid->Cells(2, 3), "4.00");
    Press(*grid, Qt::Key_Up);
    ASSERT_EQ(grid->Row(), 3);
    EXPECT_EQ(grid->Cells(2, 3), c.shownWhileCurrent);
    Press(*grid, Qt::Key_Down);
    EXPECT_EQ(grid->Cells(2, 3), "4.00");
  }
}

TEST_F(CellEntry, LeavingAnUneditedCellRestoresItsComputedText) {
  Type(*grid, "=a1*2");
  Press(*grid, Qt::Key_Down);
  Press(*grid, Qt::Key_Up);
  grid->SetCells(2, 3, "typed by code");
  Press(*grid, Qt::Key_Down);
  EXPECT_EQ(grid->Cells(2, 3), "4.00");
}

TEST_F(CellEntry, ARefusedEntryKeepsTheCellCurrentAndClearsTheFlag) {
  grid->OnCellTypeViol = [](Longint, Longint, Tctype, Tctype, const std::string&, std::string&,
                            bool&) {};
  Type(*grid, "abc");
  Press(*grid, Qt::Key_Down);
  EXPECT_EQ(grid->Row(), 3);
  EXPECT_FALSE(EntryRefused);
  EXPECT_EQ(grid->Cells(2, 3), "");
  Press(*grid, Qt::Key_Down);  // nothing pending now: the move goes through
  EXPECT_EQ(grid->Row(), 4);
}

TEST_F(CellEntry, CalcOnChangeRecomputesTheSheetBeforeTheMove) {
  for (bool onChange : {false, true}) {
    SCOPED_TRACE(onChange);
    grid->SetCellText(1, 1, "2");
    grid->SetCellText(3, 1, "=a1+1");
    ASSERT_EQ(grid->Cells(3, 1), "3.00");
    grid->SetCalcOnChange(onChange);
    ASSERT_TRUE(grid->MoveCurrent(1, 1));
    Type(*grid, "10");
    Press(*grid, Qt::Key_Down);
    EXPECT_EQ(grid->Cells(1, 1), "10.00");
    EXPECT_EQ(grid->Cells(3, 1), onChange ? "11.00" : "3.00");
  }
}

// While a deleted column's cells are cleared nothing may move the current cell.
TEST_F(CellEntry, NoMoveWhileAColumnIsBeingDeleted) {
  RecordEvents();
  Type(*grid, "=a1*2");
  DeletingColumn = true;
  const bool moved = grid->MoveCurrent(3, 4);
  DeletingColumn = false;
  EXPECT_FALSE(moved);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(grid->Col(), 2);
  EXPECT_EQ(grid->Row(), 3);
  EXPECT_TRUE(grid->Cell(2, 3)->Modified);
}

// A move refused after the target's formula source went on show (by a control that
// cannot take the focus, or by the base grid's OnSelectCell) leaves the target
// showing its computed value, not its source.
TEST_F(CellEntry, ARefusedMoveLeavesTheTargetShowingItsValue) {
  grid->SetCellText(2, 4, "=1+1");
  ASSERT_EQ(grid->Cells(2, 4), "2.00");
  TCheckBox box;
  struct Case {
    const char* refusal;
    bool disabledBox = false;
    bool selectCellRefuses = false;
  };
  for (const Case& c : {Case{.refusal = "disabled check box", .disabledBox = true},
                        Case{.refusal = "OnSelectCell", .selectCellRefuses = true}}) {
    SCOPED_TRACE(c.refusal);
    box.SetEnabled(!c.disabledBox);
    grid->Cell(2, 4)->CheckBox = c.disabledBox ? &box : nullptr;
    grid->OnSelectCell = [&](Longint, Longint, bool& can) { can = !c.selectCellRefuses; };
    Press(*grid, Qt::Key_Down);
    EXPECT_EQ(grid->Row(), 3);
    EXPECT_EQ(grid->Cells(2, 4), "2.00");
    EXPECT_EQ(grid->Cell(2, 4)->Formula, "=1+1");
  }
  grid->Cell(2, 4)->CheckBox = nullptr;
  grid->OnSelectCell = nullptr;
  Press(*grid, Qt::Key_Down);  // the same move allowed shows the source
  EXPECT_EQ(grid->Row(), 4);
  EXPECT_EQ(grid->Cells(2, 4), "=1+1");
}

// A failed entry stays where it was typed, still pending, when the cell is left; it is
// computed again each time the cell is left, and once mended shows its result.
TEST_F(CellEntry, AFailedEntryStaysOnShowAndIsComputedAgainWhenNextLeft) {
  int errors = 0;
  grid->OnCellEntryError = [&](Longint, Longint, Tctype, const std::string&, std::string&) {
    ++errors;
  };
  struct Case {
    const char* typed;
  };
  for (const Case& c : {Case{.typed = "=1/0"}, Case{.typed = "=2*("}, Case{.typed = "@sum(zz"}}) {
    SCOPED_TRACE(c.typed);
    errors = 0;
    grid->SetCellText(2, 3, "5");  // an old value the failure must not bring back
    ASSERT_TRUE(grid->MoveCurrent(2, 3));
    Type(*grid, c.typed);
    Press(*grid, Qt::Key_Down);
    EXPECT_EQ(grid->Row(), 4);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(grid->Cells(2, 3), c.typed);
    EXPECT_TRUE(grid->Cell(2, 3)->Modified);

    Press(*grid, Qt::Key_Up);  // entered again: the pending text, not an older source
    ASSERT_EQ(grid->Row(), 3);
    EXPECT_EQ(grid->Cells(2, 3), c.typed);
    Press(*grid, Qt::Key_Down);
    EXPECT_EQ(errors, 2);
    EXPECT_EQ(grid->Cells(2, 3), c.typed);

    Press(*grid, Qt::Key_Up);
    Type(*grid, "=a1*3");
    Press(*grid, Qt::Key_Down);
    EXPECT_EQ(errors, 2);
    EXPECT_EQ(grid->Cells(2, 3), "6.00");
    EXPECT_FALSE(grid->Cell(2, 3)->Modified);
  }
}

// An entry not yet taken (a failed one left behind, or one typed while a handler of the
// move deletes a line before it) goes with its record when a delete moves the record:
// it stays on show and pending, the old value is not put over it, and leaving its new
// cell computes it.
TEST_F(CellEntry, APendingEntryMovedByADeleteKeepsItsTextUntilComputed) {
  struct Case {
    const char* what;
    const char* typed;
    bool byHandler;  // the move's OnRowExit deletes; else the entry failed first
    bool rows;
    const char* shownOnceLeft;
  };
  for (const Case& c : {Case{"failed, DeleteRow", "=1/0", false, true, "=1/0"},
                        Case{"failed, DeleteCol", "=1/0", false, false, "=1/0"},
                        Case{"typed, DeleteRow by the move's handler", "=7*3", true, true, "21.00"}}) {
    SCOPED_TRACE(c.what);
    SetUp();
    int errors = 0;
    grid->OnCellEntryError = [&](Longint, Longint, Tctype, const std::string&, std::string&) {
      ++errors;
    };
    grid->SetCellText(2, 3, "5");  // the old value, never to be shown for the entry
    bool once = c.byHandler;
    grid->OnRowExit = [&](Longint, Longint, bool&) {
      if (std::exchange(once, false)) grid->DeleteRow(1);
    };
    Type(*grid, c.typed);
    Press(*grid, Qt::Key_Down);
    ASSERT_EQ(grid->Row(), 4);
    if (!c.byHandler) {
      ASSERT_EQ(errors, 1);
      c.rows ? grid->DeleteRow(1) : grid->DeleteCol(1);
    }
    const Longint col = c.rows ? 2 : 1, row = c.rows ? 2 : 3;  // where the record went
    EXPECT_EQ(grid->Cells(col, row), c.typed);
    EXPECT_TRUE(grid->Cell(col, row)->Modified);

    ASSERT_TRUE(grid->MoveCurrent(col, row));
    EXPECT_EQ(grid->Cells(col, row), c.typed);
    ASSERT_TRUE(grid->MoveCurrent(col, row + 1));
    EXPECT_EQ(grid->Cell(col, row)->Formula, c.typed);
    EXPECT_EQ(grid->Cells(col, row), c.shownOnceLeft);
    EXPECT_EQ(errors, c.byHandler ? 0 : 2);
  }
}

// A handler of the move that moves the current cell itself (to a1) has the last word:
// the move it interrupted goes no further, so that a1, current, shows its source, the
// cell left is computed, and no cell but the current one shows its source.
TEST_F(CellEntry, AHandlerThatMovesTheCurrentCellEndsTheMoveItInterrupted) {
  ASSERT_EQ(grid->Showoptions(), ssformulas);
  grid->SetCellText(2, 4, "=1+1");
  struct Case {
    const char* event;
    std::function<void(bool&)>* slot;
  };
  std::function<void(bool&)> onRowExit, onCellEnter;
  grid->OnRowExit = [&](Longint, Longint, bool& ok) { if (onRowExit) onRowExit(ok); };
  grid->OnCellEnter = [&](Longint, Longint, Longint, Longint, bool& ok) { if (onCellEnter) onCellEnter(ok); };
  for (const Case& c : {Case{"OnRowExit", &onRowExit}, Case{"OnCellEnter", &onCellEnter}}) {
    SCOPED_TRACE(c.event);
    ASSERT_TRUE(grid->MoveCurrent(2, 3));
    bool once = true;
    *c.slot = [&](bool&) {
      if (std::exchange(once, false)) {
        ASSERT_TRUE(grid->MoveCurrent(1, 1));
      }
    };
    Type(*grid, "=a1*3");
    Press(*grid, Qt::Key_Down);
    *c.slot = nullptr;
    EXPECT_EQ(grid->Col(), 1);
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(grid->Cells(1, 1), "2") << "current: its source";
    EXPECT_EQ(grid->Cells(2, 3), "6.00") << "left, and computed";
    EXPECT_EQ(grid->Cells(2, 4), "2.00") << "never entered";
  }
}

// Makes `event` a handler that clears its own event while it runs and then still reads
// what it captured, as `OnCellExit = [g, note] { g->OnCellExit = nullptr; use(note); }`.
template <typename Event>
void ClearsItselfWhileRunning(Event& event, std::string& seen) {
  event = [&event, &seen, note = std::string(40, 'n')](auto&&...) {
    event = nullptr;
    seen = note;
  };
}

TEST_F(CellEntry, AHandlerThatClearsItsOwnEventRunsToItsEnd) {
  struct Case {
    const char* event;
    void (*install)(TCalcora&, std::string& seen);
    const char* typed = "";
    Qt::Key key = Qt::Key_Down;
  };
  for (const Case& c : {
           Case{.event = "OnRowExit",
                .install = [](TCalcora& g, std::string& s) { ClearsItselfWhileRunning(g.OnRowExit, s); }},
           Case{.event = "OnRowEnter",
                .install = [](TCalcora& g, std::string& s) { ClearsItselfWhileRunning(g.OnRowEnter, s); }},
           Case{.event = "OnColExit",
                .install = [](TCalcora& g, std::string& s) { ClearsItselfWhileRunning(g.OnColExit, s); },
                .key = Qt::Key_Right},
           Case{.event = "OnColEnter",
                .install = [](TCalcora& g, std::string& s) { ClearsItselfWhileRunning(g.OnColEnter, s); },
                .key = Qt::Key_Right},
           Case{.event = "OnCellExit",
                .install = [](TCalcora& g, std::string& s) { ClearsItselfWhileRunning(g.OnCellExit, s); }},
           Case{.event = "OnCellEnter",
                .install = [](TCalcora& g, std::string& s) { ClearsItselfWhileRunning(g.OnCellEnter, s); }},
           Case{.event = "OnCellEntryError",
                .install = [](TCalcora& g, std::string& s) { ClearsItselfWhileRunning(g.OnCellEntryError, s); },
                .typed = "=1/0"},
           Case{.event = "OnCellTypeViol",
                .install = [](TCalcora& g, std::string& s) { ClearsItselfWhileRunning(g.OnCellTypeViol, s); },
                .typed = "abc"},
       }) {
    SCOPED_TRACE(c.event);
    ASSERT_TRUE(grid->MoveCurrent(2, 3));
    std::string seen;
    c.install(*grid, seen);
    Type(*grid, c.typed);
    Press(*grid, c.key);
    EXPECT_EQ(seen, std::string(40, 'n'));
    Press(*grid, Qt::Key_Escape);
  }
  EXPECT_FALSE(grid->OnRowExit || grid->OnRowEnter || grid->OnColExit || grid->OnColEnter ||
               grid->OnCellExit || grid->OnCellEnter || grid->OnCellEntryError ||
               grid->OnCellTypeViol);
}

}  // namespace
}  // namespace calcora
