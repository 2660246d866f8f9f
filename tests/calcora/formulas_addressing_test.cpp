// Cell names, the clean-up of displayed numbers, and the grid's answers to its
// evaluator (read through real evaluations).
#include <gtest/gtest.h>

#include <string>

#include "formulas_fixture.h"
#include "qt_test_support.h"
#include "calcora/runtime/errors.h"

namespace calcora::testing {
namespace {

using FormulaAddressing = FormulaGrid;

// Letters count in base 26 without a zero digit: z is 26, aa is 27, zz is 26*26+26 = 702, and aaa
// follows at 703. Leading zeros in the row do not matter, and a0 reaches the heading row. A name
// that is not letters followed by a digit part gives -1 for both column and row instead of raising
// an error.
TEST_F(FormulaAddressing, CellNamesMapToColumnsAndRowsFromTheFirstNonFixedCell) {
  struct Case {
    const char* name;
    Longint col, row;
  };
  const Case cases[] = {
      {.name = "a1", .col = 1, .row = 1},     {.name = "A1", .col = 1, .row = 1},
      {.name = "a01", .col = 1, .row = 1},    {.name = "b10", .col = 2, .row = 10},
      {.name = "a0", .col = 1, .row = 0},     {.name = "z3", .col = 26, .row = 3},
      {.name = "aa1", .col = 27, .row = 1},   {.name = "az1", .col = 52, .row = 1},
      {.name = "ba1", .col = 53, .row = 1},   {.name = "ab1", .col = 28, .row = 1},
      {.name = "zz1", .col = 702, .row = 1},  {.name = "aaa1", .col = 703, .row = 1},
      {.name = "-a1", .col = -1, .row = -1},  {.name = "abc", .col = -1, .row = -1},
      {.name = "12", .col = -1, .row = -1},   {.name = "$a1", .col = -1, .row = -1},
      {.name = "a_1", .col = -1, .row = -1},  {.name = "", .col = -1, .row = -1},
  };
  for (const Case& c : cases) {
    // No case expects 99, so an output that ParseCellName left unwritten would fail.
    Longint col = 99, row = 99;
    grid->ParseCellName(c.name, col, row);
    EXPECT_EQ(col, c.col) << c.name;
    EXPECT_EQ(row, c.row) << c.name;
  }
}

TEST_F(FormulaAddressing, CellNamesFollowTheFixedCounts) {
  // The first non-fixed cell is a1, so the fixed counts shift the result: c is the third column,
  // 3+0-1 = 2, and row 1 becomes 1+2-1 = 2.
  grid->SetFixedCols(0);
  grid->SetFixedRows(2);
  Longint col = 0, row = 0;
  grid->ParseCellName("c1", col, row);
  EXPECT_EQ(col, 2);
  EXPECT_EQ(row, 2);
}

TEST_F(FormulaAddressing, VeryLongNamesStayOutsideTheGrid) {
  // Only "beyond the grid" is required, not an exact number. A wrapped result could turn negative
  // or land on a real cell.
  Longint col = 0, row = 0;
  grid->ParseCellName("zzzzzzzzzzzzzzzzzzzz1", col, row);
  EXPECT_GT(col, grid->ColCount());
  grid->ParseCellName("a2147483647", col, row);
  EXPECT_GT(row, grid->RowCount());
  // Three fixed rows add 2 to the largest 32-bit integer, which is the sum that must not wrap.
  grid->SetFixedRows(3);
  grid->ParseCellName("a2147483647", col, row);  // would wrap in 32 bits
  EXPECT_GT(row, grid->RowCount());
}

TEST_F(FormulaAddressing, DigitPartThatIsNoWholeNumberRaisesTheConversionError) {
  Longint col = 0, row = 0;
  try {
    grid->ParseCellName("a1b", col, row);
    // Reached only if no exception came; without it a silent success would pass the test.
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'1B' is not a valid integer value");
  }
  // All digits this time, but too large for a 32-bit integer, which raises the same error.
  // 2147483647 in the test above still fits.
  EXPECT_THROW(grid->ParseCellName("a99999999999", col, row), EConvertError);
}

// Parentheses mean a negative amount only under ffCurrency; ffNumber keeps them and drops just the
// comma and the dollar sign. "1,2,3" stays whole because 123 would be a number the text never
// held, whereas "Hello, world" may lose its comma as it is no number either way.
TEST(StripNumberFormat, DropsSeparatorsAndCurrencyAsTheFormatSays) {
  ResetSettings();
  struct Case {
    const char* text;
    TFloatFormat format;
    const char* expected;
  };
  const Case cases[] = {
      {.text = "1,234.50", .format = ffNumber, .expected = "1234.50"},
      {.text = "1,234.50", .format = ffGeneral, .expected = "1234.50"},
      {.text = "1,234.50", .format = ffCurrency, .expected = "1234.50"},
      {.text = "($1,234.00)", .format = ffCurrency, .expected = "-1234.00"},
      {.text = "($1,234.00)", .format = ffNumber, .expected = "(1234.00)"},
      {.text = "$-1,234", .format = ffGeneral, .expected = "-1234"},
      // No number, and stripping may not make it one.
      {.text = "(12", .format = ffCurrency, .expected = "(12"},
      {.text = "1,2,3", .format = ffNumber, .expected = "1,2,3"},
      {.text = "Hello, world", .format = ffNumber, .expected = "Hello world"},
      {.text = "1.5E-7", .format = ffExponent, .expected = "1.5E-7"},
      {.text = "", .format = ffCurrency, .expected = ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StripNumberFormat(c.text, c.format), c.expected) << c.text;
  }
}

TEST(StripNumberFormat, UsesTheRegionalSeparatorAndTheCurrencyStringsFirstCharacter) {
  ResetSettings();
  // Both characters take more than one byte in UTF-8, so they have to be removed whole and not
  // byte by byte.
  Settings().ThousandSeparator = "\u00a0";
  Settings().CurrencyString = "\u20ackr";
  EXPECT_EQ(StripNumberFormat("\u20ac1\u00a0234,50", ffCurrency), "1234,50");
  // The comma is no longer the separator and stays, and so does "kr", since only the currency
  // string's first character is dropped.
  EXPECT_EQ(StripNumberFormat("1,234 kr", ffNumber), "1,234 kr");
  // The settings are shared, so later tests would otherwise read numbers with these separators.
  ResetSettings();
}

// The grid's variable handler, seen through the evaluator it answers.
TEST_F(FormulaAddressing, ReferencesReadTheShownTextOfTheCell) {
  struct Case {
    const char* shown;
    TFloatFormat format;
    const char* expression;
    double value;
  };
  // Text that is no usable number counts as zero without an error, so "abc" in a1+2 gives 2. So
  // does 1e39, although a double could hold it. "=4+1" is placed as shown text and is not
  // evaluated, hence 0+1 = 1.
  const Case cases[] = {
      {.shown = "", .format = ffNumber, .expression = "a1+1", .value = 1},
      {.shown = "1,234.50", .format = ffNumber, .expression = "a1", .value = 1234.5},
      {.shown = "($12.00)", .format = ffCurrency, .expression = "a1", .value = -12},
      {.shown = "abc", .format = ffNumber, .expression = "a1+2", .value = 2},
      {.shown = "12/31/95", .format = ffNumber, .expression = "a1+2", .value = 2},
      {.shown = "1e39", .format = ffGeneral, .expression = "a1+2", .value = 2},
      {.shown = "5", .format = ffGeneral, .expression = "-a1", .value = -5},
      {.shown = "5", .format = ffGeneral, .expression = "+a1", .value = 5},
      {.shown = "5", .format = ffGeneral, .expression = "A1*2", .value = 10},
      {.shown = "=4+1", .format = ffGeneral, .expression = "a1+1", .value = 1},
  };
  for (const Case& c : cases) {
    grid->SetCells(1, 1, c.shown);
    // The format decides how the shown text is stripped: "($12.00)" is -12 because the cell is
    // ffCurrency.
    CellAt(1, 1).Format = c.format;
    TFigura& ev = grid->Evaluator();
    ev.Expression = c.expression;
    ev.Evaluate();
    EXPECT_FALSE(ev.ErrorFlag) << c.shown << " " << c.expression;
    EXPECT_DOUBLE_EQ(static_cast<double>(ev.Value), c.value) << c.shown << " " << c.expression;
    EXPECT_FALSE(EvalFailed);
  }
}

// Row 0 can be referred to as a0. A heading of "1" gives 1*3 = 3, and the letter "A" counts as
// zero.
TEST_F(FormulaAddressing, HeadingRowIsReadLikeAnyOtherText) {
  grid->SetCells(1, 0, "1");
  TFigura& ev = grid->Evaluator();
  ev.Expression = "a0*3";
  ev.Evaluate();
  EXPECT_DOUBLE_EQ(static_cast<double>(ev.Value), 3);
  grid->SetCells(1, 0, "A");
  ev.Expression = "a0*3";
  ev.Evaluate();
  EXPECT_DOUBLE_EQ(static_cast<double>(ev.Value), 0);
}

TEST_F(FormulaAddressing, NamesOutsideTheGridOrNamingNoCellAreRefused) {
  // h1 and a14 lie one column and one row past the edge; the other two names fit no cell at all.
  // All four end in the same error number.
  for (const char* expression : {"h1*2", "a14*2", "abc*2", "x_1*2"}) {
    TFigura& ev = grid->Evaluator();
    ev.Expression = expression;
    ev.Evaluate();
    EXPECT_TRUE(ev.ErrorFlag) << expression;
    EXPECT_EQ(ev.ErrorNumber, 3) << expression;
    EXPECT_TRUE(EvalFailed) << expression;  // noted, nothing shown
    // Cleared on each pass, or a flag left by one expression would hide that the next one did not
    // set it.
    EvalFailed = false;
  }
  EXPECT_TRUE(ShownErrors().empty());
  // The last row and column are inside.
  TFigura& ev = grid->Evaluator();
  // Column 7 and row 13, each one short of the names refused above, which pins the limit from both
  // sides.
  ev.Expression = "g13*2";
  ev.Evaluate();
  EXPECT_FALSE(ev.ErrorFlag);
}

TEST_F(FormulaAddressing, BadDigitPartLeavesTheEvaluationAsTheConversionError) {
  TFigura& ev = grid->Evaluator();
  ev.Expression = "a1b+1";
  // The exception passes out through Evaluate, unlike a refused name, which ends in ErrorFlag.
  // EvalFailed therefore stays unset.
  EXPECT_THROW(ev.Evaluate(), EConvertError);
  EXPECT_FALSE(EvalFailed);
}

}  // namespace
}  // namespace calcora::testing
