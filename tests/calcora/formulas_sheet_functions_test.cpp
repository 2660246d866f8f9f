// The sheet functions: sums over a column or a row run, dates and times.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formulas_fixture.h"
#include "calcora/runtime/errors.h"

namespace calcora::testing {
namespace {

// a1..a3 show 1.00, 2.00, 3.00; b1, c1 show 2.00, 3.00 (so a1..c1 sum to 6 as well).
class SheetSums : public FormulaGrid {
 protected:
  void SetUp() override {
    FormulaGrid::SetUp();
    for (Longint r = 1; r <= 3; ++r) grid->SetCellText(1, r, std::to_string(r));
    grid->SetCellText(2, 1, "2");
    grid->SetCellText(3, 1, "3");
    RecordEntryErrors();
  }
};

TEST_F(SheetSums, SumsAColumnOrARowRunOutsideItsOwnSpan) {
  struct Case {
    Longint col, row;
    const char* formula;
    const char* shown;
  };
  const Case cases[] = {
      {.col = 1, .row = 5, .formula = "@sum(a1.a3)", .shown = "6.00"},
      {.col = 2, .row = 5, .formula = "@sum(a1.a3)", .shown = "6.00"},
      {.col = 1, .row = 5, .formula = "@SUM(A1.A3)", .shown = "6.00"},
      {.col = 1, .row = 5, .formula = "@sum(a2.a2)", .shown = "2.00"},
      {.col = 4, .row = 3, .formula = "@sum(a1.c1)", .shown = "6.00"},
      {.col = 4, .row = 3, .formula = "@sum(a1.c5)", .shown = "6.00"},  // second row unused
      {.col = 4, .row = 1, .formula = "@sum(a1.c1)", .shown = "6.00"},
      {.col = 1, .row = 5, .formula = "@sum(a3.a1)", .shown = ""},  // reversed: 0
      {.col = 5, .row = 1, .formula = "@sum(a2.a99)", .shown = "5.00"},  // up to the last row
      {.col = 1, .row = 5, .formula = "@sum(z1.z3)", .shown = ""},  // beyond the columns
  };
  for (const Case& c : cases) {
    Enter(c.col, c.row, c.formula);
    EXPECT_EQ(Shown(c.col, c.row), c.shown) << c.formula;
    EXPECT_EQ(CellAt(c.col, c.row).Formula, c.formula) << c.formula;
    EXPECT_FALSE(CellAt(c.col, c.row).Modified) << c.formula;
  }
  EXPECT_TRUE(entryErrors.empty());
}

TEST_F(SheetSums, SkipsEmptyCellsAndEvaluatesTheOthersAsExpressions) {
  grid->SetCells(1, 2, "");
  Enter(1, 5, "@sum(a1.a3)");
  EXPECT_EQ(Shown(1, 5), "4.00");

  grid->SetCells(1, 2, "2*5");  // a shown text is an expression, not merely a number
  Enter(1, 5, "@sum(a1.a3)");
  EXPECT_EQ(Shown(1, 5), "14.00");

  grid->SetCells(1, 1, "");
  grid->SetCells(1, 3, "");
  grid->SetCells(1, 2, "12/31/95");  // a date contributes the value of 12/31/95
  CellAt(1, 5).Format = ffFixed;
  CellAt(1, 5).Decimals = 6;
  Enter(1, 5, "@sum(a1.a3)");
  EXPECT_EQ(Shown(1, 5), "0.004075");
}

// Plain numbers are summed at exactly the values the evaluator gives them, each step
// rounded to a real: fractions, and whole numbers about 2^39 and 2^40, where a sum stops
// fitting the real's mantissa.
TEST_F(SheetSums, PlainNumbersAddUpAsTheEvaluatorReadsThem) {
  const std::vector<std::vector<const char*>> columns = {
      {"0.1", "-2.5", "1234567.891", "0.000000123456789", "5.", "-0", "98765432109876543210"},
      {"549755813887", "549755813887", "3", "-1099511627775", "549755813888", "1", "7"},
      {"1099511627775", "1099511627775", "-549755813887", "0.5", "-549755813889", "2", "-3"},
      {"-549755813887", "-1", "-549755813887", "-549755813887", "1099511627776", "0", "9"},
  };
  for (const auto& texts : columns) {
    Real sum;
    for (const char* t : texts) {
      TFigura& ev = grid->Evaluator();
      ev.Expression = t;
      ev.Evaluate();
      ASSERT_FALSE(ev.ErrorFlag) << t;
      sum = Real(static_cast<Extended>(sum) + static_cast<Extended>(ev.Value));
    }
    for (Longint r = 1; r <= 7; ++r) {
      grid->SetCells(1, r, texts[static_cast<std::size_t>(r - 1)]);
      CellAt(1, r).Format = ffGeneral;
    }
    EXPECT_EQ(static_cast<Extended>(grid->SumColumn(1, 1, 7)), static_cast<Extended>(sum)) << texts[0];
  }
}

TEST_F(SheetSums, SumInsideItsOwnSpanIsRefusedAndLeftAsEntered) {
  struct Case {
    Longint col, row;
    const char* formula;
  };
  const Case cases[] = {
      {.col = 2, .row = 2, .formula = "@sum(a1.a3)"},  // row 2 lies in rows 1..3
      {.col = 1, .row = 3, .formula = "@sum(a1.a3)"},
      {.col = 1, .row = 3, .formula = "@sum(a1.c1)"},  // column a lies in columns a..c
      {.col = 3, .row = 9, .formula = "@sum(a1.c1)"},
  };
  for (const Case& c : cases) {
    entryErrors.clear();
    CellAt(c.col, c.row).Formula = "before";
    Enter(c.col, c.row, c.formula);
    ASSERT_EQ(entryErrors.size(), 1u) << c.formula;
    EXPECT_EQ(entryErrors[0].Col, c.col);
    EXPECT_EQ(entryErrors[0].Row, c.row);
    EXPECT_EQ(entryErrors[0].Text, c.formula);
    EXPECT_EQ(Shown(c.col, c.row), c.formula);
    EXPECT_EQ(CellAt(c.col, c.row).Formula, "before");
    EXPECT_TRUE(CellAt(c.col, c.row).Modified);
    EXPECT_FALSE(EvalFailed);
  }
}

// A malformed sum, or a name that names no cell, is a failed entry: reported for the
// sum cell, which keeps its text and stays Modified; no 0 is shown as if computed.
TEST_F(SheetSums, MalformedSumIsAFailedEntry) {
  for (const char* formula : {"@sum(a1a3)", "@sum(a1.a3", "@sum(", "@sum(.a3)", "@sum(a1.)",
                              "@sum(a1 . a3)", "@sum($a1.$a3)"}) {
    entryErrors.clear();
    CellAt(1, 5).CellValue = "9.00";
    Enter(1, 5, formula);
    ASSERT_EQ(entryErrors.size(), 1u) << formula;
    EXPECT_EQ(entryErrors[0].Col, 1);
    EXPECT_EQ(entryErrors[0].Row, 5);
    EXPECT_EQ(entryErrors[0].Text, formula);
    EXPECT_EQ(Shown(1, 5), formula);
    EXPECT_EQ(CellAt(1, 5).CellValue, "9.00");
    EXPECT_TRUE(CellAt(1, 5).Modified);
  }
}

TEST_F(SheetSums, MalformedSumTakesTheHandlersReplacement) {
  entryErrorReply = "n/a";
  Enter(1, 5, "@sum(a1a3)");
  EXPECT_EQ(Shown(1, 5), "n/a");
  EXPECT_EQ(CellAt(1, 5).CellValue, "n/a");
  EXPECT_EQ(CellAt(1, 5).Formula, "n/a");
  EXPECT_TRUE(CellAt(1, 5).Modified);
}

TEST_F(SheetSums, FailingSummedCellIsReportedAndTheSumCellLeftAsEntered) {
  grid->SetCells(1, 2, "1/0");
  CellAt(1, 5).CellValue = "9.00";
  Enter(1, 5, "@sum(a1.a3)");
  ASSERT_EQ(entryErrors.size(), 1u);
  EXPECT_EQ(entryErrors[0].Col, 1);  // the summed cell, not the sum cell
  EXPECT_EQ(entryErrors[0].Row, 2);
  EXPECT_EQ(entryErrors[0].Text, "1/0");
  EXPECT_EQ(Shown(1, 5), "@sum(a1.a3)");
  EXPECT_EQ(CellAt(1, 5).CellValue, "9.00");
  EXPECT_TRUE(CellAt(1, 5).Modified);

  entryErrors.clear();
  grid->SetCells(1, 2, "abc");  // a label names no cell
  Enter(1, 5, "@sum(a1.a3)");
  ASSERT_EQ(entryErrors.size(), 1u);
  EXPECT_EQ(entryErrors[0].Row, 2);
  EXPECT_EQ(Shown(1, 5), "@sum(a1.a3)");
}

// A summed text is evaluated as shown: without its separator and currency symbol,
// "a,1" and "$a1" added a1 (1.00) to the sum, and "1,5*2" added 30.
TEST_F(SheetSums, SummedTextKeepsItsSeparatorsAndCurrencySymbol) {
  for (const char* shown : {"a,1", "$a1", "1,5*2"}) {
    entryErrors.clear();
    grid->SetCells(1, 2, shown);
    Enter(1, 5, "@sum(a1.a3)");
    ASSERT_EQ(entryErrors.size(), 1u) << shown;
    EXPECT_EQ(entryErrors[0].Row, 2) << shown;
    EXPECT_EQ(entryErrors[0].Text, shown);
    EXPECT_EQ(Shown(1, 5), "@sum(a1.a3)") << shown;
  }
  grid->SetCells(1, 2, "1,000*2");  // a number's digit groups still read as one
  Enter(1, 5, "@sum(a1.a3)");
  EXPECT_EQ(Shown(1, 5), "2,004.00");
}

TEST_F(SheetSums, NamesThatDoNotConvertRaiseTheConversionError) {
  for (const char* formula : {"@sum(a1.a3)*2", "@sum(a1.a3.a5)"}) {
    Type(1, 5, formula);
    EXPECT_THROW(grid->CalculateCell(1, 5), EConvertError) << formula;
    EXPECT_EQ(Shown(1, 5), formula);
    EXPECT_TRUE(CellAt(1, 5).Modified);
    EXPECT_FALSE(EvalFailed);
  }
  EXPECT_TRUE(entryErrors.empty());
}

TEST_F(SheetSums, RunningSumBeyondTheRealRangeOverflows) {
  grid->SetCells(1, 1, "1e38");
  grid->SetCells(1, 2, "1e38");
  Type(1, 5, "@sum(a1.a2)");
  EXPECT_THROW(grid->CalculateCell(1, 5), EOverflow);
}

TEST_F(SheetSums, SumColumnAndSumRowWalkTheirRuns) {
  EXPECT_DOUBLE_EQ(static_cast<double>(grid->SumColumn(1, 1, 3)), 6);
  EXPECT_DOUBLE_EQ(static_cast<double>(grid->SumRow(1, 1, 3)), 6);
  EXPECT_DOUBLE_EQ(static_cast<double>(grid->SumColumn(1, 3, 1)), 0);
  EXPECT_DOUBLE_EQ(static_cast<double>(grid->SumColumn(1, -5, 2147483647)), 6);
  EXPECT_DOUBLE_EQ(static_cast<double>(grid->SumRow(1, 2, 2147483647)), 5);
  EXPECT_DOUBLE_EQ(static_cast<double>(grid->EvalSum("@sum(a1.a3)", 99, 99)), 0);
}

TEST(SheetDates, DateAndTimeTextsFromThreeFields) {
  ResetSettings();
  SetCurrentYearForTesting(2026);
  struct Case {
    const char* entry;
    const char* expected;
  };
  const Case dates[] = {
      {.entry = "@date(12,31,1995)", .expected = "12/31/1995"},
      {.entry = "@DATE(12,31,1995)", .expected = "12/31/1995"},
      {.entry = "@date(1995,12,31)", .expected = ""},
      {.entry = "@date(12,31)", .expected = ""},
      {.entry = "@date(12,31,)", .expected = ""},
      {.entry = "@date(2,29,1996)", .expected = "2/29/1996"},
      {.entry = "@date(2,29,1995)", .expected = ""},
      {.entry = "@date(12,31,1995", .expected = "12/31/199"},  // the last one is dropped
      {.entry = "@date(", .expected = ""},
      {.entry = "12/31/95", .expected = "12/31/95"},
      {.entry = "hello", .expected = ""},
  };
  for (const Case& c : dates) EXPECT_EQ(TCalcora::EvalDate(c.entry), c.expected) << c.entry;
  const Case times[] = {
      {.entry = "@time(10:30:00)", .expected = "10:30:00"},
      {.entry = "@TIME(23:59:59)", .expected = "23:59:59"},
      {.entry = "@time(10:30)", .expected = ""},
      {.entry = "@time(25:00:00)", .expected = ""},
      {.entry = "10:30", .expected = "10:30"},
  };
  for (const Case& c : times) EXPECT_EQ(TCalcora::EvalTime(c.entry), c.expected) << c.entry;
  SetCurrentYearForTesting(0);
}

TEST(SheetDates, FieldsAreJoinedWithTheRegionalSeparatorsInTheirOrder) {
  ResetSettings();
  Settings().DateSeparator = ".";
  Settings().ShortDateOrder = TDateOrder::DMY;
  Settings().TimeSeparator = "h";
  EXPECT_EQ(TCalcora::EvalDate("@date(31,12,1995)"), "31.12.1995");
  EXPECT_EQ(TCalcora::EvalDate("@date(12,31,1995)"), "");
  EXPECT_EQ(TCalcora::EvalTime("@time(10:30:00)"), "10h30h00");
  ResetSettings();
}

}  // namespace
}  // namespace calcora::testing
