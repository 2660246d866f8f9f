// CalculateCell: classification of an entry, the check against the cell's type,
// computation by type and the number formats.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "formulas_fixture.h"
#include "qt_test_support.h"
#include "calcora/runtime/convert.h"
#include "calcora/runtime/errors.h"
#include "calcora/runtime/float_format.h"
#include "calcora/runtime/format_settings.h"

namespace calcora::testing {
namespace {

using CalculateCell = FormulaGrid;

// Entries typed into a default cell (ctformula, ffNumber, 2 decimals) unless the case
// sets a format; the cell computed is b2, away from the current cell.
TEST_F(CalculateCell, EntriesAreStoredAndShownInTheCellsFormat) {
  // Designated initializers must follow the order of these members, and a field a case leaves out
  // takes its default here: ffNumber, 2 decimals, zeros hidden.
  struct Case {
    const char* typed;
    TFloatFormat format = ffNumber;
    std::int16_t decimals = 2;
    bool showZeros = false;
    const char* formula;
    const char* shown;
    const char* value;  // CellValue
  };
  // Computed values pass through Real, which explains two odd rows. 0.1 comes back as
  // 0.100000000000022737 because Real holds fewer digits than the format prints, and 1e-40 is too
  // small for it, so it ends as a hidden 0.
  const Case cases[] = {
      {.typed = "1234", .formula = "1234", .shown = "1,234.00", .value = "1,234.00"},
      {.typed = "1,234", .formula = "1234", .shown = "1,234.00", .value = "1,234.00"},
      {.typed = " -5", .formula = " -5", .shown = "-5.00", .value = "-5.00"},
      {.typed = "1e3", .formula = "1e3", .shown = "1,000.00", .value = "1,000.00"},
      {.typed = "$1,234.50", .format = ffCurrency, .formula = "1234.50", .shown = "$1,234.50",
       .value = "$1,234.50"},
      {.typed = "-1234.5", .format = ffCurrency, .formula = "-1234.5", .shown = "($1,234.50)",
       .value = "($1,234.50)"},
      {.typed = "0.1", .format = ffGeneral, .formula = "0.1", .shown = "0.100000000000022737",
       .value = "0.100000000000022737"},
      {.typed = "2.5", .format = ffFixed, .decimals = 0, .formula = "2.5", .shown = "3",
       .value = "3"},
      {.typed = "=2*3", .formula = "=2*3", .shown = "6.00", .value = "6.00"},
      {.typed = "2*3", .formula = "2*3", .shown = "6.00", .value = "6.00"},
      {.typed = "1e-40", .formula = "1e-40", .shown = "", .value = ""},
      // ShowZeros: a typed 0 is hidden, a formula's 0 never.
      {.typed = "0", .formula = "0", .shown = "", .value = ""},
      {.typed = "0", .showZeros = true, .formula = "0", .shown = "0.00", .value = "0.00"},
      {.typed = "=2-2", .formula = "=2-2", .shown = "0.00", .value = "0.00"},
  };
  for (const Case& c : cases) {
    // The cases share b2, so each pass sets the zero switch, format and decimals again; otherwise
    // a case would inherit the settings of the one before.
    grid->SetShowZeros(c.showZeros);
    CellAt(2, 2).Format = c.format;
    CellAt(2, 2).Decimals = c.decimals;
    Enter(2, 2, c.typed);
    EXPECT_EQ(CellAt(2, 2).Formula, c.formula) << c.typed;
    EXPECT_EQ(Shown(2, 2), c.shown) << c.typed;
    EXPECT_EQ(CellAt(2, 2).CellValue, c.value) << c.typed;
    // Enter sets Modified before it calculates, so false here shows that CalculateCell finished
    // the entry and cleared the mark.
    EXPECT_FALSE(CellAt(2, 2).Modified) << c.typed;
    EXPECT_EQ(CellAt(2, 2).CellType, ctformula) << c.typed;
  }
}

// An entry of digits alone has a short way in; it must read as the regional scan reads
// it (StripNumberFormat, then TryStrToFloat), whatever the settings make of a digit.
TEST_F(CalculateCell, DigitEntriesReadAsTheRegionalScanReadsThem) {
  struct TSettingsCase {
    const char* what;
    const char* currency;
    const char* point;
    const char* thousand;
  };
  // Each row after the first gives a digit a second meaning. The expected texts below are worked
  // out with StripNumberFormat instead of being written down, so the test demands agreement with
  // the scan and fixes no particular reading.
  const TSettingsCase settings[] = {
      {"the defaults", "$", ".", ","},
      {"a digit for the currency string", "1", ".", ","},
      {"a digit for the decimal separator", "$", "5", ","},
      {"a digit for the thousands separator", "$", ".", "0"},
  };
  // These cover leading zeros, zeros alone, and lengths of 18 and 19 digits, on both sides of the
  // 18 significant digits requested from FloatToStrF below.
  const char* digits[] = {"7", "007", "000", "0", "100", "1525", "123456789012",
                          "123456789012345678", "1234567890123456789"};
  // With zeros hidden, a typed 0 leaves CellValue empty (see the table above), and "0" and "000"
  // could not be compared with the formatted text.
  grid->SetShowZeros(true);
  for (const TSettingsCase& s : settings) {
    ResetSettings();
    calcora::Settings().CurrencyString = s.currency;
    calcora::Settings().DecimalSeparator = s.point;
    calcora::Settings().ThousandSeparator = s.thousand;
    for (const TFloatFormat format : {ffGeneral, ffNumber, ffCurrency}) {
      for (const char* typed : digits) {
        const std::string what = std::string(s.what) + ", format " + std::to_string(format) + ": " + typed;
        CellAt(2, 2).Format = format;
        grid->SetCellText(2, 2, typed);
        const std::string plain = StripNumberFormat(typed, format);
        Extended value = 0;
        // Fatal on failure, since the comparison below would otherwise format a value that was not
        // read.
        ASSERT_TRUE(TryStrToFloat(plain, value)) << what;
        EXPECT_EQ(CellAt(2, 2).Formula, plain) << what;
        // The detour through Real drops the digits a cell does not keep. Formatting the Extended
        // directly would give the long entries more precision than the cell has.
        EXPECT_EQ(CellAt(2, 2).CellValue,
                  FloatToStrF(static_cast<Extended>(Real(value)), format, 18, CellAt(2, 2).Decimals))
            << what;
        EXPECT_FALSE(CellAt(2, 2).Modified) << what;
      }
    }
  }
}

// The text of a1 contains a thousands comma, so a reference has to undo the number format first:
// 1,234.00 is read as 1234, doubled to 2468 and formatted again. The Formula keeps the reference,
// not the number.
TEST_F(CalculateCell, FormulaReadsTheShownValueOfTheCellsItNames) {
  Enter(1, 1, "1234");
  ASSERT_EQ(Shown(1, 1), "1,234.00");
  Enter(2, 3, "=a1*2");
  EXPECT_EQ(Shown(2, 3), "2,468.00");
  EXPECT_EQ(CellAt(2, 3).Formula, "=a1*2");
  EXPECT_EQ(CellAt(2, 3).CellValue, "2,468.00");
}

TEST_F(CalculateCell, SumPrefixIsRecognisedInAnyCaseAndTheFormulaKeptAsTyped) {
  // Each cell holds its own row number, so a1.a3, both ends included, adds 1 + 2 + 3.
  for (Longint r = 1; r <= 3; ++r) Enter(1, r, std::to_string(r));
  Enter(1, 5, "@SUM(a1.a3)");
  EXPECT_EQ(Shown(1, 5), "6.00");
  EXPECT_EQ(CellAt(1, 5).Formula, "@SUM(a1.a3)");
}

// The summed cells are empty. A zero @sum differs from both zeros in the first table: "=2-2" shows
// 0.00 and a typed 0 leaves even CellValue empty, while here the value is stored and just the
// display is blank.
TEST_F(CalculateCell, ZeroSumKeepsItsValueButShowsNothingWithoutShowZeros) {
  Enter(1, 5, "@sum(a1.a3)");
  EXPECT_EQ(CellAt(1, 5).CellValue, "0.00");
  EXPECT_EQ(Shown(1, 5), "");
  EXPECT_FALSE(CellAt(1, 5).Modified);
}

// If the handler sets change, the cell takes the entry's type and keeps the text. If not, the
// entry is refused and the reply, even an empty one, becomes the shown text, the CellValue and the
// Formula alike.
TEST_F(CalculateCell, TextEntryInAFormulaCellAsksTheTypeViolationHandler) {
  struct Case {
    const char* typed;
    const char* reported;  // cellstring: the text as typed
    bool change;
    const char* reply;
    Tctype type;
    const char* shown;
    bool refused;
  };
  const Case cases[] = {
      {.typed = "abc", .reported = "abc", .change = true, .reply = "", .type = cttext,
       .shown = "abc", .refused = false},
      {.typed = "Hello, world", .reported = "Hello, world", .change = true, .reply = "",
       .type = cttext, .shown = "Hello, world", .refused = false},
      {.typed = "abc", .reported = "abc", .change = false, .reply = "", .type = ctformula,
       .shown = "", .refused = true},
      {.typed = "abc", .reported = "abc", .change = false, .reply = "n/a", .type = ctformula,
       .shown = "n/a", .refused = true},
  };
  RecordTypeViolations();
  for (const Case& c : cases) {
    typeViolations.clear();
    // A case that changes the type leaves b2 a text cell, where the next text would match and fire
    // no event.
    CellAt(2, 2).CellType = ctformula;
    violationChangesType = c.change;
    violationReply = c.reply;
    Enter(2, 2, c.typed);
    // Fatal on failure, because the lines below index the first record.
    ASSERT_EQ(typeViolations.size(), 1u) << c.typed;
    EXPECT_EQ(typeViolations[0].Col, 2);
    EXPECT_EQ(typeViolations[0].Row, 2);
    EXPECT_EQ(typeViolations[0].CellType, ctformula);
    EXPECT_EQ(typeViolations[0].EntryType, cttext);
    EXPECT_EQ(typeViolations[0].Text, c.reported);
    EXPECT_EQ(CellAt(2, 2).CellType, c.type) << c.typed;
    EXPECT_EQ(Shown(2, 2), c.shown) << c.typed;
    EXPECT_EQ(CellAt(2, 2).CellValue, c.shown) << c.typed;
    EXPECT_EQ(CellAt(2, 2).Formula, c.shown) << c.typed;
    EXPECT_FALSE(CellAt(2, 2).Modified) << c.typed;
    EXPECT_EQ(EntryRefused, c.refused) << c.typed;
  }
}

TEST_F(CalculateCell, RefusedEntryKeepsTheSelectionInTheCell) {
  RecordTypeViolations();  // does nothing: the entry is refused
  ASSERT_EQ(grid->Col(), 1);
  ASSERT_EQ(grid->Row(), 1);
  // Type leaves the calculation to MoveCurrent, which runs it on leaving the cell and returns
  // false when the entry is refused.
  Type(1, 1, "abc");
  EXPECT_FALSE(grid->MoveCurrent(1, 2));
  EXPECT_EQ(grid->Row(), 1);
  EXPECT_EQ(Shown(1, 1), "");
  EXPECT_FALSE(EntryRefused);  // the selection handling has read and cleared it
}

// With no type-violation handler the text goes on to the evaluator and fails there. The recorder's
// empty reply leaves the entry on show, whereas an empty reply to a type violation blanks the
// cell.
TEST_F(CalculateCell, TextEntryWithoutAHandlerIsEvaluatedAsAnExpression) {
  RecordEntryErrors();
  Enter(2, 2, "abc");  // a name that names no cell
  ASSERT_EQ(entryErrors.size(), 1u);
  EXPECT_EQ(entryErrors[0].Text, "abc");
  EXPECT_EQ(Shown(2, 2), "abc");
  EXPECT_EQ(CellAt(2, 2).CellType, ctformula);
  EXPECT_TRUE(CellAt(2, 2).Modified);
}

TEST_F(CalculateCell, EntriesOfOtherKindsAreReportedWithTheirEntryType) {
  struct Case {
    Tctype cellType;
    const char* typed;
    Tctype entryType;
  };
  // The class can depend on the cell: 12/31/95 counts as text in a time cell, though a date cell
  // accepts it as a date. A bare number such as 12 counts as a formula, and an unknown @ name as
  // ctnone.
  const Case cases[] = {
      {.cellType = ctformula, .typed = "@foo", .entryType = ctnone},
      {.cellType = ctformula, .typed = "@date(12,31,1995)", .entryType = ctdate},
      {.cellType = ctformula, .typed = "@TIME(10:30:00)", .entryType = cttime},
      {.cellType = ctdate, .typed = "=1+1", .entryType = ctformula},
      {.cellType = ctdate, .typed = "12", .entryType = ctformula},
      {.cellType = cttime, .typed = "12/31/95", .entryType = cttext},
      {.cellType = ctnone, .typed = "1", .entryType = ctformula},
  };
  RecordTypeViolations();
  for (const Case& c : cases) {
    typeViolations.clear();
    CellAt(2, 2).CellType = c.cellType;
    Enter(2, 2, c.typed);
    ASSERT_EQ(typeViolations.size(), 1u) << c.typed;
    EXPECT_EQ(typeViolations[0].CellType, c.cellType) << c.typed;
    EXPECT_EQ(typeViolations[0].EntryType, c.entryType) << c.typed;
  }
}

TEST_F(CalculateCell, EntriesMatchingTheCellsTypeFireNoEvent) {
  struct Case {
    Tctype cellType;
    const char* typed;
    const char* shown;
    const char* formula;
  };
  // A text cell stores "=1+1" uncomputed and keeps the comma of "1,234". The @ forms show their
  // result while the Formula keeps the call as typed; the short forms are shown unchanged.
  const Case cases[] = {
      {.cellType = cttext, .typed = "=1+1", .shown = "=1+1", .formula = "=1+1"},
      {.cellType = cttext, .typed = "1,234", .shown = "1,234", .formula = "1,234"},
      {.cellType = ctdate, .typed = "12/31/95", .shown = "12/31/95", .formula = "12/31/95"},
      {.cellType = ctdate, .typed = "@DATE(12,31,1995)", .shown = "12/31/1995",
       .formula = "@DATE(12,31,1995)"},
      {.cellType = cttime, .typed = "10:30", .shown = "10:30", .formula = "10:30"},
      {.cellType = cttime, .typed = "@time(10:30:00)", .shown = "10:30:00",
       .formula = "@time(10:30:00)"},
  };
  RecordTypeViolations();
  RecordEntryErrors();
  for (const Case& c : cases) {
    CellAt(2, 2).CellType = c.cellType;
    Enter(2, 2, c.typed);
    EXPECT_EQ(Shown(2, 2), c.shown) << c.typed;
    EXPECT_EQ(CellAt(2, 2).CellValue, c.shown) << c.typed;
    EXPECT_EQ(CellAt(2, 2).Formula, c.formula) << c.typed;
    EXPECT_FALSE(CellAt(2, 2).Modified) << c.typed;
  }
  // The records are not cleared between cases, so this one check covers the whole table.
  EXPECT_TRUE(typeViolations.empty());
  EXPECT_TRUE(entryErrors.empty());
}

TEST_F(CalculateCell, WithoutAHandlerTheEntryIsComputedAsTheCellsTypeSays) {
  CellAt(2, 2).CellType = ctdate;
  Enter(2, 2, "hello");  // no date: a failed entry, left on show
  EXPECT_EQ(Shown(2, 2), "hello");
  EXPECT_EQ(CellAt(2, 2).Formula, "hello");
  EXPECT_EQ(CellAt(2, 2).CellType, ctdate);
  EXPECT_TRUE(CellAt(2, 2).Modified);

  for (Tctype type : {ctnone, ctobject}) {
    CellAt(3, 3).CellType = type;
    // A marker value: if these types computed anything, the Formula would become "5". Modified is
    // cleared all the same.
    CellAt(3, 3).Formula = "before";
    Enter(3, 3, "5");
    EXPECT_EQ(Shown(3, 3), "5");  // nothing computed
    EXPECT_EQ(CellAt(3, 3).Formula, "before");
    EXPECT_FALSE(CellAt(3, 3).Modified);
  }
}

TEST_F(CalculateCell, EvaluationErrorIsReportedAndTheCellKeepsItsEntry) {
  RecordEntryErrors();
  // An earlier result, put there to show that a failed evaluation replaces the Formula but leaves
  // the last CellValue alone.
  CellAt(2, 2).CellValue = "7.00";
  Enter(2, 2, "=1/0");
  ASSERT_EQ(entryErrors.size(), 1u);
  EXPECT_EQ(entryErrors[0].Col, 2);
  EXPECT_EQ(entryErrors[0].Row, 2);
  EXPECT_EQ(entryErrors[0].CellType, ctformula);
  EXPECT_EQ(entryErrors[0].Text, "=1/0");
  EXPECT_EQ(Shown(2, 2), "=1/0");
  EXPECT_EQ(CellAt(2, 2).CellValue, "7.00");
  EXPECT_EQ(CellAt(2, 2).Formula, "=1/0");
  EXPECT_TRUE(CellAt(2, 2).Modified);
  EXPECT_FALSE(EvalFailed);
  EXPECT_TRUE(ShownErrors().empty());
}

// A reply that is not empty overwrites the shown text, CellValue and Formula, yet the cell stays
// Modified because the entry was still not computed.
TEST_F(CalculateCell, EntryErrorHandlerMayReplaceTheCellsText) {
  RecordEntryErrors();
  entryErrorReply = "n/a";
  Enter(2, 2, "=(1+2");
  EXPECT_EQ(Shown(2, 2), "n/a");
  EXPECT_EQ(CellAt(2, 2).CellValue, "n/a");
  EXPECT_EQ(CellAt(2, 2).Formula, "n/a");
  EXPECT_TRUE(CellAt(2, 2).Modified);
}

TEST_F(CalculateCell, SilentEvaluatorFailureIsReportedInsteadOfShowingZero) {
  RecordEntryErrors();
  // The last operator has no operand. The entry must stay visible, since a 0.00 here would look
  // like a computed result.
  Enter(2, 2, "=2*-");
  ASSERT_EQ(entryErrors.size(), 1u);
  EXPECT_EQ(Shown(2, 2), "=2*-");
  EXPECT_TRUE(CellAt(2, 2).Modified);
}

TEST_F(CalculateCell, NumberBeyondTheRealRangeRaisesOverflowAndTheCellKeepsIt) {
  Type(2, 2, "1e39");
  // Caught by hand because the message is checked as well as the type. FAIL returns from the test,
  // so the checks after the block run only once the overflow was caught.
  try {
    grid->CalculateCell(2, 2);
    FAIL() << "no error";
  } catch (const EOverflow& e) {
    EXPECT_STREQ(e.what(), "Floating point overflow");
  }
  EXPECT_EQ(Shown(2, 2), "1e39");
  EXPECT_TRUE(CellAt(2, 2).Modified);
}

// Unlike 1/0, which goes to the entry error handler, these errors leave CalculateCell as
// exceptions. In the second formula 1e38 itself fits a Real, but ten times that does not.
TEST_F(CalculateCell, ErrorsInsideTheEvaluationPassThrough) {
  Type(2, 2, "=a1b*2");
  EXPECT_THROW(grid->CalculateCell(2, 2), EConvertError);
  EXPECT_EQ(Shown(2, 2), "=a1b*2");
  EXPECT_TRUE(CellAt(2, 2).Modified);
  Type(2, 3, "=1e38*10");
  EXPECT_THROW(grid->CalculateCell(2, 3), EOverflow);
  EXPECT_FALSE(EvalFailed);
}

// Regression: a handler that throws must not leave the failure noted for the next
// calculation, which would then report a sound formula as failed.
TEST_F(CalculateCell, ThrowingEntryErrorHandlerLeavesNoFailureBehind) {
  grid->OnCellEntryError = [](Longint, Longint, Tctype, const std::string&, std::string&) {
    throw std::runtime_error("handler");
  };
  Type(2, 2, "=1/0");
  EXPECT_THROW(grid->CalculateCell(2, 2), std::runtime_error);
  EXPECT_FALSE(EvalFailed);
  // The throwing handler is still installed, so a failure left over from b2 would make this sound
  // formula throw.
  Enter(2, 3, "=1+1");
  EXPECT_EQ(Shown(2, 3), "2.00");
}

TEST_F(CalculateCell, PreconditionsDecideWhetherAnythingIsComputed) {
  // Not modified: nothing.
  grid->SetCells(2, 2, "5");
  // SetCells changes the shown text without marking the record Modified, so the calculation leaves
  // the 5 unformatted and the Formula empty.
  grid->CalculateCell(2, 2);
  EXPECT_EQ(Shown(2, 2), "5");
  EXPECT_EQ(CellAt(2, 2).Formula, "");

  // Empty entry: Formula and CellValue cleared, the rest left.
  CellAt(2, 3).Formula = "=1";
  CellAt(2, 3).CellValue = "1.00";
  // Modified stays set for an empty entry, unlike for a computed one.
  Enter(2, 3, "");
  EXPECT_EQ(CellAt(2, 3).Formula, "");
  EXPECT_EQ(CellAt(2, 3).CellValue, "");
  EXPECT_TRUE(CellAt(2, 3).Modified);

  // The current cell left with its value unchanged: only Modified cleared.
  CellAt(1, 1).Formula = "=2+3";
  CellAt(1, 1).CellValue = "5.00";
  // (1, 1) is the current cell, and its shown text equals its CellValue. Taking that text as a new
  // entry would replace the formula =2+3 with the constant 5.00.
  Enter(1, 1, "5.00");
  EXPECT_EQ(CellAt(1, 1).Formula, "=2+3");
  EXPECT_FALSE(CellAt(1, 1).Modified);

  // Outside the store: nothing, no crash.
  grid->CalculateCell(8, 1);
  grid->CalculateCell(1, 14);
  grid->CalculateCell(-1, -1);
}

TEST_F(CalculateCell, EntryRefusedIsClearedByTheNextCalculation) {
  EntryRefused = true;
  // No such cell exists, so the flag has to be cleared before the bounds check ends the call.
  grid->CalculateCell(-1, -1);
  EXPECT_FALSE(EntryRefused);
}

// 0.05 was read as 0.5: the zero right after the point lost its place.
TEST_F(CalculateCell, ZeroRightAfterThePointKeepsItsPlace) {
  grid->SetCellText(1, 10, "0.05");
  grid->SetCellText(1, 11, "0.25");
  // The stored number is tested through its readers too: 0.05 * 100 gives 5.00, and 0.05 + 0.25
  // gives 0.30. Read as 0.5, a10 would give 50.00 and 0.75.
  grid->SetCellText(2, 10, "=a10*100");
  grid->SetCellText(1, 13, "@sum(a10.a11)");
  EXPECT_EQ(Shown(1, 10), "0.05");
  EXPECT_EQ(Shown(2, 10), "5.00");
  EXPECT_EQ(Shown(1, 13), "0.30");
}

}  // namespace
}  // namespace calcora::testing
