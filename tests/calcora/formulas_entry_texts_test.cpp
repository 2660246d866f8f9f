// What a cell's record keeps of an entry the user makes on the real widgets: typed
// entries that cannot be computed stay on show as failed entries with what was typed,
// and a long item picked from a combo box is cut as every stored text is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls_fixture.h"
#include "core_support.h"
#include "formulas_fixture.h"
#include "calcora/runtime/convert.h"

namespace calcora::testing {
namespace {

// Entries are typed into column b, one row per entry, each left by the Down key.
class TypedEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    grid = MakeGrid();
    SetCurrentYearForTesting(2026);
    ShownErrors().clear();
    grid->OnCellEntryError = [this](Longint c, Longint r, Tctype type, const std::string& text,
                                    std::string&) { errors.push_back({c, r, type, ctnone, text}); };
  }
  void TearDown() override { SetCurrentYearForTesting(0); }

  // Types `text` into (2, row) through the editor and leaves the cell downwards.
  void EnterTyped(Longint row, const std::string& text) {
    ASSERT_TRUE(grid->MoveCurrent(2, row));
    Type(*grid, text);
    ASSERT_EQ(grid->Cells(2, row), text);
    Press(*grid, Qt::Key_Down);
    ASSERT_EQ(grid->Row(), row + 1);
  }

  // The entry was reported once and stays as typed: shown, kept as the Formula, still
  // Modified, its CellValue as it was (empty), the cell's type kept.
  void ExpectFailedEntry(Longint row, const std::string& typed, Tctype type) {
    ASSERT_EQ(errors.size(), 1u) << typed;
    EXPECT_EQ(errors[0].Col, 2) << typed;
    EXPECT_EQ(errors[0].Row, row) << typed;
    EXPECT_EQ(errors[0].CellType, type) << typed;
    EXPECT_EQ(errors[0].Text, typed);
    const TCell& cell = *grid->Cell(2, row);
    EXPECT_EQ(grid->Cells(2, row), typed);
    EXPECT_EQ(cell.Formula, typed);
    EXPECT_EQ(cell.CellValue, "") << typed;
    EXPECT_TRUE(cell.Modified) << typed;
    EXPECT_EQ(cell.CellType, type) << typed;
    EXPECT_TRUE(ShownErrors().empty()) << typed;
  }

  std::unique_ptr<TCalcora> grid;
  std::vector<EventCall> errors;
};

// Nothing is left of these once the format's separators and currency symbol are
// stripped: no number, no expression, and nothing computed from an empty text.
TEST_F(TypedEntry, FormatSymbolsAloneInAFormulaCellAreAFailedEntryKeptAsTyped) {
  struct Case {
    TFloatFormat format;
    const char* typed;
  };
  const Case cases[] = {
      {ffNumber, "$"},   {ffNumber, ","},   {ffNumber, "$,"},
      {ffCurrency, "$"}, {ffCurrency, "$,"}, {ffCurrency, "("},
  };
  Longint row = 2;
  for (const Case& c : cases) {
    errors.clear();
    grid->SetCellFormat(2, row, c.format, 2);
    ASSERT_EQ(grid->GetCellType(2, row), ctformula);
    EnterTyped(row, c.typed);
    ExpectFailedEntry(row, c.typed, ctformula);
    ++row;
  }
}

// By the type rules such an entry is a text: a type-violation handler sees it as typed
// and may make the cell a text cell, which then shows it.
TEST_F(TypedEntry, FormatSymbolsAloneAreATextEntryForTheTypeViolationHandler) {
  std::vector<std::string> seen;
  grid->OnCellTypeViol = [&](Longint, Longint, Tctype, Tctype entry, const std::string& text,
                             std::string&, bool& change) {
    seen.push_back(text);
    change = entry == cttext;
  };
  EnterTyped(2, "$,");
  EXPECT_EQ(seen, std::vector<std::string>{"$,"});
  EXPECT_EQ(grid->GetCellType(2, 2), cttext);
  EXPECT_EQ(grid->Cells(2, 2), "$,");
  EXPECT_EQ(grid->Cell(2, 2)->Formula, "$,");
  EXPECT_FALSE(grid->Cell(2, 2)->Modified);
  EXPECT_TRUE(errors.empty());
}

// A text in a formula cell is evaluated as it was typed, and when that fails it stays
// a failed entry with every character: the thousands separator and the currency symbol
// are taken out of numbers only. Taken out of these, a,1 and $a1 read a1 (7.00), 1,5*2
// gave 30 and the Formula lost its commas.
TEST_F(TypedEntry, TextInAFormulaCellKeepsTheSeparatorsAndCurrencySymbolItWasTypedWith) {
  grid->SetCellText(1, 1, "7");
  ASSERT_EQ(grid->Cells(1, 1), "7.00");
  Longint row = 2;
  for (const char* typed : {"a, b", "Hello, world", "x$y", "a,1", "$a1", "1,5*2"}) {
    errors.clear();
    EnterTyped(row, typed);
    ExpectFailedEntry(row, typed, ctformula);
    ++row;
  }
  // Computed again from its Formula, the entry is the same text.
  errors.clear();
  grid->Recalculate();
  EXPECT_EQ(grid->Cell(2, 2)->Formula, "a, b");
  EXPECT_EQ(grid->Cells(2, 5), "a,1");
  EXPECT_EQ(errors.size(), 6u);
}

// The handler is told the text as typed, so a reply built from it keeps it whole.
TEST_F(TypedEntry, TypeViolationHandlerIsToldTheTextAsTyped) {
  std::vector<std::string> seen;
  grid->OnCellTypeViol = [&](Longint, Longint, Tctype, Tctype, const std::string& text,
                             std::string& replacement, bool&) {
    seen.push_back(text);
    replacement = "kept: " + text;
  };
  ASSERT_TRUE(grid->MoveCurrent(2, 2));
  Type(*grid, "a, b");
  Press(*grid, Qt::Key_Down);  // refused: the selection stays
  EXPECT_EQ(seen, std::vector<std::string>{"a, b"});
  EXPECT_EQ(grid->Row(), 2);
  EXPECT_EQ(grid->Cells(2, 2), "kept: a, b");
  EXPECT_EQ(grid->Cell(2, 2)->Formula, "kept: a, b");
}

TEST_F(TypedEntry, InvalidDateOrTimeIsAFailedEntryNotABlank) {
  struct Case {
    Tctype type;
    const char* typed;
  };
  const Case cases[] = {
      {ctdate, "@date(2,29,1900)"}, {ctdate, "@date(0,0,0)"},  {ctdate, "@date(1,1,10000)"},
      {ctdate, "@date(1,1,0000)"},  {ctdate, "@date(12,31)"},  {ctdate, "2/30/95"},
      {cttime, "@time(24:00:00)"},  {cttime, "@time(10:30)"},  {cttime, "25:00"},
      {cttime, "10:60"},
  };
  Longint row = 2;
  for (const Case& c : cases) {
    errors.clear();
    grid->SetCellType(2, row, c.type);
    EnterTyped(row, c.typed);
    ExpectFailedEntry(row, c.typed, c.type);
    ++row;
  }
}

// A year of one or two digits falls in the hundred years around the current one, so a
// year 0 written as one digit is 2000 and the date is valid; written with four digits
// it is year 0, outside 1..9999 (above).
TEST_F(TypedEntry, YearZeroWrittenShortIsAValidDateShownAsTyped) {
  grid->SetCellType(2, 2, ctdate);
  EnterTyped(2, "@date(1,1,0)");
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(grid->Cells(2, 2), "1/1/0");
  EXPECT_EQ(grid->Cell(2, 2)->CellValue, "1/1/0");
  EXPECT_EQ(grid->Cell(2, 2)->Formula, "@date(1,1,0)");
  EXPECT_FALSE(grid->Cell(2, 2)->Modified);
}

using PickedEntry = ControlsForm;

// The item's 254th to 257th characters take 3, 2, 4 and 1 bytes: a cut that counted
// bytes, or split a character, would differ from the one the shown text gets.
TEST_F(PickedEntry, LongComboItemIsStoredCutAtTheSameCharacterAsItIsShown) {
  const std::string head(253, 'a');
  const std::string kept = head + "\xE2\x82\xAC" + "\xC3\xBC";  // 255 characters
  const std::string item = kept + "\xF0\x9F\x98\x80" + "z" + std::string(43, 'b');
  grid->MakeComboBox(2, 3, csDropDownList, "");
  grid->AddComboItem(2, 3, item);
  grid->AddComboItem(2, 3, "One");
  TComboBox* box = grid->Cell(2, 3)->ComboBox;
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  box->SetFocus();
  ASSERT_EQ(QApplication::focusWidget(), box);
  PressKey(box, Qt::Key_Down);  // the user picks the first item with the keyboard
  ASSERT_EQ(box->ItemIndex(), 0);
  const TCell& cell = *grid->Cell(2, 3);
  EXPECT_EQ(grid->Cells(2, 3), kept);
  EXPECT_EQ(cell.Formula, kept);
  EXPECT_EQ(cell.CellValue, kept);
}

}  // namespace
}  // namespace calcora::testing
