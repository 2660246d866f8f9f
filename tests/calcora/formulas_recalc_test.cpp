// Recalculation sweeps, SetCellText, and recalculation on leaving an edited cell.
#include <gtest/gtest.h>

#include <QTest>
#include <string>

#include "formulas_fixture.h"
#include "qt_test_support.h"
#include "calcora/runtime/errors.h"

namespace calcora::testing {
namespace {

using Recalculation = FormulaGrid;

TEST_F(Recalculation, SetFormulasSequenceShowsTheSumsOfBothColumns) {
  for (Longint col = 1; col <= 2; ++col) {
    for (Longint r = 1; r <= 10; ++r) grid->SetCellText(col, r, std::to_string(r));
  }
  grid->SetCellText(1, 11, "=a1+a2+a3+a4+a5+a6+a7+a8+a9+a10");
  grid->SetCellText(2, 11, "=b1+b2+b3+b4+b5+b6+b7+b8+b9+b10");
  EXPECT_EQ(Shown(1, 11), "55.00");
  EXPECT_EQ(Shown(2, 11), "55.00");
  EXPECT_EQ(Shown(1, 10), "10.00");
  EXPECT_EQ(CellAt(1, 11).Formula, "=a1+a2+a3+a4+a5+a6+a7+a8+a9+a10");
}

TEST_F(Recalculation, SetCellTextComputesOnlyTheCellItSets) {
  grid->SetCellText(1, 1, "2");
  grid->SetCellText(2, 1, "=a1*2");
  grid->SetCellText(1, 1, "5");
  EXPECT_EQ(Shown(1, 1), "5.00");
  EXPECT_EQ(Shown(2, 1), "4.00");  // until the next sweep
  grid->Recalculate();
  EXPECT_EQ(Shown(2, 1), "10.00");
}

TEST_F(Recalculation, SetCellTextOutsideTheGridChangesNothing) {
  const Longint outside[][2] = {{-1, 1}, {1, -1}, {8, 1}, {1, 14}};
  for (const auto& at : outside) grid->SetCellText(at[0], at[1], "5");
  for (Longint r = 0; r < grid->RowCount(); ++r) {
    for (Longint c = 0; c < grid->ColCount(); ++c) {
      EXPECT_EQ(Shown(c, r), "") << c << "," << r;
      EXPECT_FALSE(CellAt(c, r).Modified);
    }
  }
}

TEST_F(Recalculation, SetCellTextReachesFixedCellsAndCutsLongTexts) {
  grid->SetCellText(0, 3, "7");
  EXPECT_EQ(Shown(0, 3), "7.00");
  CellAt(2, 2).CellType = cttext;
  grid->SetCellText(2, 2, std::string(300, 'x'));
  EXPECT_EQ(CellAt(2, 2).Formula, std::string(255, 'x'));
  EXPECT_EQ(Shown(2, 2), std::string(255, 'x'));
}

// With a1 = =b2 and b2 = =c3, or b1 = =a2 and a2 = =c3: a sweep computes each cell
// once in its order, so a cell that reads a later one sees that one's old value.
TEST_F(Recalculation, ChainsFollowTheSweepOrder) {
  struct Case {
    Tcoptions order;
    const char* first;  // a1, reading b2
    const char* second; // b1, reading a2
  };
  const Case cases[] = {
      {.order = coRows, .first = "1.00", .second = "1.00"},
      {.order = coCols, .first = "1.00", .second = "5.00"},
  };
  // The current cell is passed over by a sweep when it shows its value: keep it away.
  ASSERT_TRUE(grid->MoveCurrent(7, 13));
  for (const Case& c : cases) {
    grid->SetCalcOrder(c.order);
    grid->SetCellText(3, 3, "1");
    grid->SetCellText(2, 2, "=c3");
    grid->SetCellText(1, 1, "=b2");
    grid->SetCellText(1, 2, "=c3");
    grid->SetCellText(2, 1, "=a2");
    grid->SetCellText(3, 3, "5");
    grid->Recalculate();
    EXPECT_EQ(Shown(2, 2), "5.00");
    EXPECT_EQ(Shown(1, 2), "5.00");
    EXPECT_EQ(Shown(1, 1), c.first) << c.order;
    EXPECT_EQ(Shown(2, 1), c.second) << c.order;
    grid->Recalculate();
    EXPECT_EQ(Shown(1, 1), "5.00");
    EXPECT_EQ(Shown(2, 1), "5.00");
  }
}

TEST_F(Recalculation, LeavingAnEditedCellRecalculatesOnlyWithCalcOnChange) {
  struct Case {
    bool calcOnChange;
    const char* dependent;
  };
  const Case cases[] = {
      {.calcOnChange = false, .dependent = "4.00"},
      {.calcOnChange = true, .dependent = "10.00"},
  };
  for (const Case& c : cases) {
    grid->SetCalcOnChange(c.calcOnChange);
    if (grid->Col() != 1 || grid->Row() != 1) {
      ASSERT_TRUE(grid->MoveCurrent(1, 1));
    }
    grid->SetCellText(1, 1, "2");
    grid->SetCellText(4, 6, "=a1*2");
    grid->SetCellText(1, 8, "=a1+a1");  // later in the sweep
    Type(1, 1, "5");
    ASSERT_TRUE(grid->MoveCurrent(1, 2));
    EXPECT_EQ(Shown(1, 1), "5.00");
    EXPECT_EQ(Shown(4, 6), c.dependent) << c.calcOnChange;
    EXPECT_EQ(Shown(1, 8), c.dependent) << c.calcOnChange;
  }
}

TEST_F(Recalculation, ChangedCellIsComputedBeforeTheSweepReadsIt) {
  // The current cell's pending entry comes from its shown text, then the sweep.
  grid->SetCellText(2, 1, "=a1*3");
  Type(1, 1, "4");
  grid->Recalculate();
  EXPECT_EQ(Shown(1, 1), "4.00");
  EXPECT_EQ(Shown(2, 1), "12.00");
  EXPECT_FALSE(Recalculating);
}

TEST_F(Recalculation, SweepRecomputesFromTheStoredFormula) {
  grid->SetCellText(2, 2, "=1+1");
  grid->SetCells(2, 2, "typed but not entered");  // not Modified
  CellAt(3, 3).Formula = "=3*3";  // stored, never shown
  grid->Recalculate();
  EXPECT_EQ(Shown(2, 2), "2.00");
  EXPECT_EQ(Shown(3, 3), "9.00");
}

TEST_F(Recalculation, SweepOverAnEmptySheetFiresNothingAndLeavesItEmpty) {
  RecordEntryErrors();
  RecordTypeViolations();
  grid->Recalculate();
  grid->SetCalcOrder(coCols);
  grid->Recalculate();
  EXPECT_TRUE(entryErrors.empty());
  EXPECT_TRUE(typeViolations.empty());
  for (Longint r = 0; r < grid->RowCount(); ++r) {
    for (Longint c = 0; c < grid->ColCount(); ++c) EXPECT_EQ(Shown(c, r), "");
  }
}

TEST_F(Recalculation, MismatchedFormulaViolatesInEverySweep) {
  RecordTypeViolations();
  violationReply = "abc";  // refused, the text kept
  CellAt(2, 2).Formula = "abc";
  grid->Recalculate();
  grid->Recalculate();
  ASSERT_EQ(typeViolations.size(), 2u);
  EXPECT_EQ(typeViolations[1].Text, "abc");
  EXPECT_FALSE(Recalculating);
}

TEST_F(Recalculation, EntryErrorsDoNotStopTheSweep) {
  RecordEntryErrors();
  grid->SetCellText(1, 1, "3");
  CellAt(2, 1).Formula = "=1/0";
  CellAt(3, 1).Formula = "=a1*2";
  grid->Recalculate();
  ASSERT_EQ(entryErrors.size(), 1u);
  EXPECT_EQ(entryErrors[0].Col, 2);
  EXPECT_EQ(Shown(3, 1), "6.00");
}

TEST_F(Recalculation, EscapingErrorEndsTheSweepAndSwitchesRecalculatingOff) {
  grid->SetCellText(3, 2, "=5");
  CellAt(2, 2).Formula = "1e39";
  CellAt(3, 2).Formula = "=7";  // after the failing cell: keeps its old value
  EXPECT_THROW(grid->Recalculate(), EOverflow);
  EXPECT_FALSE(Recalculating);
  EXPECT_EQ(Shown(3, 2), "5.00");
  Enter(4, 4, "=2+2");  // later calculations work from the shown text again
  EXPECT_EQ(Shown(4, 4), "4.00");
}

// A handler that runs a sweep of its own in the middle of one must not end the outer
// sweep's mode: the cells after it are still computed from their formulas.
TEST_F(Recalculation, SweepStartedByAHandlerLeavesTheOuterSweepRunning) {
  int calls = 0;
  grid->OnCellEntryError = [&](Longint, Longint, Tctype, const std::string&, std::string&) {
    if (++calls > 1) return;
    grid->Recalculate();
    CellAt(3, 3).Formula = "=3*3";  // after the inner sweep, before the outer reaches it
  };
  CellAt(2, 1).Formula = "=1/0";
  grid->RecalculateAll();  // records written directly: the sweep that computes every cell
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Shown(3, 3), "9.00");
  EXPECT_FALSE(Recalculating);
}

// The whole road through the keyboard: typing into the in-place editor and leaving
// the cell with an arrow key.
class RecalculationByKeyboard : public FormulaGrid {
 protected:
  void SetUp() override {
    FormulaGrid::SetUp();
    grid->SetOptions(grid->Options() | goEditing);
    grid->resize(500, 400);
    grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    grid->setFocus();
    ShownErrors().clear();
  }
  // A printable key opens the editor on the current cell; the rest goes to the editor.
  void TypeAndLeave(const std::string& text) {
    TypeText(grid.get(), text.substr(0, 1));
    QWidget* editor = grid->InplaceEditor();
    ASSERT_NE(editor, nullptr);
    TypeText(editor, text.substr(1));
    PressKey(editor, Qt::Key_Down);
  }
};

TEST_F(RecalculationByKeyboard, TypedFormulaIsComputedAndTheSheetRecalculated) {
  grid->SetCalcOnChange(true);
  grid->SetCellText(1, 2, "=a1*2");
  TypeAndLeave("21");
  EXPECT_EQ(grid->Row(), 2);
  EXPECT_EQ(Shown(1, 1), "21.00");
  EXPECT_EQ(CellAt(1, 1).Formula, "21");
  EXPECT_EQ(CellAt(1, 2).CellValue, "42.00");
}

TEST_F(RecalculationByKeyboard, OverflowIsShownAndTheCellKeepsTheEntry) {
  TypeAndLeave("1e39");
  ASSERT_EQ(ShownErrors().size(), 1u);
  EXPECT_EQ(ShownErrors()[0], "Floating point overflow");
  EXPECT_EQ(grid->Row(), 1);
  EXPECT_EQ(Shown(1, 1), "1e39");
  EXPECT_TRUE(CellAt(1, 1).Modified);
  ShownErrors().clear();
}

}  // namespace
}  // namespace calcora::testing
