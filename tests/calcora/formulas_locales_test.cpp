// Numbers in every locale: the regional settings as Qt's locale gives them, entries typed
// through the real editor in each locale's own form, formulas that read the same
// everywhere, and every number the grid shows read back as the number it is.
#include <gtest/gtest.h>

#include <QLocale>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core_support.h"
#include "calcora/runtime/convert.h"
#include "calcora/runtime/float_format.h"
#include "calcora/ui/application.h"

namespace calcora {
namespace {

using testing::MakeGrid;
using testing::Press;
using testing::Type;

constexpr Longint A = 1, B = 2, C = 3, D = 4;  // columns a..d; row n is a's row n

// What each locale shows for the entries the test makes. The five formats show
// -1234567.5 with 2 decimals (the currency with `currencyDecimals`).
struct LocaleCase {
  const char* name;
  const char* decimalEntry;  // 1234567.5 typed in the locale's own form
  const char* shownEntry;    // ... and shown in the grid's default format
  const char* three;         // =1.5*2
  const char* sum;           // @sum of the two
  const char* date;          // 31 December 2026 in the short date order
  int currencyDecimals;
  const char* formats[5];    // ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency
};

const LocaleCase kLocales[] = {
    {"C", "1234567.5", "1,234,567.50", "3.00", "1,234,570.50", "12/31/26", 2,
     {"-1234567.5", "-1.23456750000000000E+06", "-1234567.50", "-1,234,567.50",
      "($1,234,567.50)"}},
    {"en_US", "1,234,567.5", "1,234,567.50", "3.00", "1,234,570.50", "12/31/26", 2,
     {"-1234567.5", "-1.23456750000000000E+06", "-1234567.50", "-1,234,567.50",
      "($1,234,567.50)"}},
    {"de_DE", "1234567,5", "1.234.567,50", "3,00", "1.234.570,50", "31.12.26", 2,
     {"-1234567,5", "-1,23456750000000000E+06", "-1234567,50", "-1.234.567,50",
      "-1.234.567,50 \u20AC"}},
    // A keyboard gives a blank for the narrow no-break space the locale groups with.
    {"fr_FR", "1 234 567,5", "1\u202F234\u202F567,50", "3,00", "1\u202F234\u202F570,50",
     "31/12/2026", 2,
     {"-1234567,5", "-1,23456750000000000E+06", "-1234567,50", "-1\u202F234\u202F567,50",
      "(1\u202F234\u202F567,50 \u20AC)"}},
    {"de_CH", "1'234'567.5", "1\u2019234\u2019567.50", "3.00", "1\u2019234\u2019570.50",
     "31.12.26", 2,
     {"-1234567.5", "-1.23456750000000000E+06", "-1234567.50", "-1\u2019234\u2019567.50",
      "-1\u2019234\u2019567.50 CHF"}},
    {"en_IN", "12,34,567.5", "12,34,567.50", "3.00", "12,34,570.50", "31/12/26", 2,
     {"-1234567.5", "-1.23456750000000000E+06", "-1234567.50", "-12,34,567.50",
      "(\u20B912,34,567.50)"}},
    {"ja_JP", "1234567.5", "1,234,567.50", "3.00", "1,234,570.50", "2026/12/31", 0,
     {"-1234567.5", "-1.23456750000000000E+06", "-1234567.50", "-1,234,567.50",
      "(\uFFE51,234,568)"}},
};

constexpr TFloatFormat kFormats[] = {ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency};

// The value of a number text with "." as its point: the library's correctly rounded
// conversion, the reference the grid's reading is held to.
long double Reference(const std::string& plainText) {
  long double v = 0;
  const auto [end, ec] = std::from_chars(plainText.data(), plainText.data() + plainText.size(), v);
  EXPECT_TRUE(ec == std::errc{} && end == plainText.data() + plainText.size()) << plainText;
  return v;
}

// The value the regional reading gives a shown or typed text, as a referenced cell
// reads it; NaN when it reads none.
long double ReadBack(const std::string& text, TFloatFormat format) {
  Extended v = 0;
  if (!TryStrToFloat(StripNumberFormat(text, format), v)) return std::numeric_limits<long double>::quiet_NaN();
  return v;
}

class Locales : public ::testing::TestWithParam<LocaleCase> {
 protected:
  void SetUp() override {
    grid = MakeGrid();  // resets the settings first
    TApplication::LoadRegionalSettings(QLocale(QString::fromLatin1(GetParam().name)));
    SetCurrentYearForTesting(2026);
    grid->OnCellEntryError = [this](Longint c, Longint r, Tctype, const std::string& text,
                                    std::string&) { problems.push_back(Where(c, r) + text); };
    grid->OnCellTypeViol = [this](Longint c, Longint r, Tctype, Tctype, const std::string& text,
                                  std::string&, bool&) { problems.push_back(Where(c, r) + text); };
  }
  void TearDown() override {
    grid.reset();
    SetCurrentYearForTesting(0);
    ResetSettings();
  }
  static std::string Where(Longint c, Longint r) {
    return std::to_string(c) + "," + std::to_string(r) + ": ";
  }

  // Typed into (c, r) through the editor, then left by the Down key.
  void Enter(Longint c, Longint r, const std::string& text) {
    ASSERT_TRUE(grid->MoveCurrent(c, r));
    Type(*grid, text);
    Press(*grid, Qt::Key_Down);
  }

  std::unique_ptr<TCalcora> grid;
  std::vector<std::string> problems;  // entry errors and type violations
};

TEST_P(Locales, EntriesFormulasSumsAndDatesThroughTheEditor) {
  const LocaleCase& l = GetParam();
  Enter(A, 1, l.decimalEntry);
  EXPECT_EQ(grid->Cells(A, 1), l.shownEntry);
  Enter(A, 2, "=1.5*2");
  EXPECT_EQ(grid->Cells(A, 2), l.three);
  Enter(A, 3, "@sum(a1.a2)");
  EXPECT_EQ(grid->Cells(A, 3), l.sum);
  // What the grid shows, typed back, is the same number.
  Enter(A, 4, l.shownEntry);
  EXPECT_EQ(grid->Cells(A, 4), l.shownEntry);
  grid->SetCellType(B, 1, ctdate);
  Enter(B, 1, l.date);
  EXPECT_EQ(grid->Cells(B, 1), l.date);
  EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST_P(Locales, EachFormatShowsItsNumberAndReadsItBack) {
  const LocaleCase& l = GetParam();
  for (int i = 0; i < 5; ++i) {
    const Longint row = i + 1;
    grid->SetCellFormat(C, row, kFormats[i], kFormats[i] == ffCurrency ? l.currencyDecimals : 2);
    grid->SetCellText(C, row, "=-1234567.5");
    EXPECT_EQ(grid->Cells(C, row), l.formats[i]) << i;
    // A reference reads the number shown; so does a sum.
    grid->SetCellFormat(D, row, ffGeneral, 2);
    grid->SetCellText(D, row, "=-c" + std::to_string(row));
    const bool rounded = kFormats[i] == ffCurrency && l.currencyDecimals == 0;
    EXPECT_EQ(ReadBack(grid->Cells(D, row), ffGeneral), rounded ? 1234568 : 1234567.5L) << i;
  }
  grid->SetCellFormat(D, 7, ffGeneral, 2);
  grid->SetCellText(D, 7, "@sum(c1.c5)");
  const long double fifth = l.currencyDecimals == 0 ? -1234568 : -1234567.5L;
  EXPECT_EQ(ReadBack(grid->Cells(D, 7), ffGeneral), 4 * -1234567.5L + fifth);
  EXPECT_TRUE(problems.empty()) << problems.front();
}

// A number is computed again from its Formula in a sweep, and from the text the
// current cell shows (its Formula) when that is edited: both give the number again.
TEST_P(Locales, NumberComputedAgainKeepsItsValue) {
  const LocaleCase& l = GetParam();
  Enter(A, 1, l.decimalEntry);
  grid->RecalculateAll();
  EXPECT_EQ(grid->Cells(A, 1), l.shownEntry);
  ASSERT_TRUE(grid->MoveCurrent(A, 1));
  const std::string formula = grid->Cells(A, 1);  // the entry without its groups
  EXPECT_EQ(ReadBack(formula, ffNumber), 1234567.5L) << formula;
  Press(*grid, Qt::Key_F2);
  Press(*grid, Qt::Key_Backspace);
  Type(*grid, "5");
  Press(*grid, Qt::Key_Down);
  EXPECT_EQ(grid->Cells(A, 1), l.shownEntry);
  EXPECT_TRUE(problems.empty()) << problems.front();
}

// What FloatToStrF writes, over generated values, is the C locale's text of the same
// digits grouped as Qt's locale groups an integer; read back, every format gives the
// value the library reads from the C locale's text.
TEST_P(Locales, GeneratedNumbersAreWrittenAsTheLocaleGroupsThemAndReadBackExactly) {
  const LocaleCase& l = GetParam();
  const FormatSettings regional = Settings();
  // The C locale's defaults are the US settings.
  const QLocale grouping(QString::fromLatin1(std::string_view(l.name) == "C" ? "en_US" : l.name));
  std::mt19937_64 random(20261226);
  for (int n = 0; n < 3000; ++n) {
    const int exponent = static_cast<int>(random() % 30) - 8;
    const double mantissa = std::ldexp(static_cast<double>(random() >> 11), -53);
    const Real value(std::ldexp(mantissa, static_cast<int>(exponent * 3.32)) * (random() % 2 ? -1 : 1));
    const int decimals = static_cast<int>(random() % 5);
    for (TFloatFormat format : kFormats) {
      Settings() = FormatSettings{};
      const std::string c = FloatToStrF(static_cast<Extended>(value), format == ffNumber || format == ffCurrency ? ffFixed : format, 18, decimals);
      Settings() = regional;
      const std::string shown = FloatToStrF(static_cast<Extended>(value), format, 18, decimals);
      ASSERT_EQ(ReadBack(shown, format), Reference(c)) << shown << " / " << c;
      if (format != ffNumber || c.find('E') != std::string::npos) continue;
      // The integer digits grouped as the locale groups them.
      const bool negative = c[0] == '-';
      const std::string digits = c.substr(negative ? 1 : 0);
      const std::size_t point = digits.find('.');
      const qlonglong whole = std::stoll(digits.substr(0, point));
      std::string expected = (negative ? "-" : "") + grouping.toString(whole).toStdString();
      if (point != std::string::npos) expected += regional.DecimalSeparator + digits.substr(point + 1);
      ASSERT_EQ(shown, expected) << c;
    }
  }
}

// What a person types: digits grouped as the locale groups them, or not at all, and
// currency texts as Qt's locale writes them, over generated numbers.
TEST_P(Locales, GeneratedEntriesReadAsTheReferenceReadsTheirDigits) {
  const LocaleCase& l = GetParam();
  // The C locale's defaults are the US settings.
  const QLocale locale(QString::fromLatin1(std::string_view(l.name) == "C" ? "en_US" : l.name));
  std::mt19937_64 random(42);
  for (int n = 0; n < 3000; ++n) {
    const qlonglong whole = static_cast<qlonglong>(random() % 1000000000000000ULL) >> (random() % 50);
    const int fractionDigits = static_cast<int>(random() % 4);
    std::string fraction;
    for (int i = 0; i < fractionDigits; ++i) fraction += static_cast<char>('0' + random() % 10);
    const bool negative = random() % 2;
    const std::string plain = (negative ? "-" : "") + std::to_string(whole) + (fraction.empty() ? "" : "." + fraction);
    const std::string point = Settings().DecimalSeparator;
    const std::string grouped = (negative ? "-" : "") + locale.toString(whole).toStdString() +
                                (fraction.empty() ? "" : point + fraction);
    const std::string ungrouped = (negative ? "-" : "") + std::to_string(whole) +
                                  (fraction.empty() ? "" : point + fraction);
    ASSERT_EQ(ReadBack(grouped, ffNumber), Reference(plain)) << grouped;
    ASSERT_EQ(ReadBack(ungrouped, ffGeneral), Reference(plain)) << ungrouped;
    // Qt's currency text, cents exact: a double holds these to the cent.
    const long long cents = static_cast<long long>(random() % 100000000000ULL) * (negative ? -1 : 1);
    const QString money = locale.toCurrencyString(static_cast<double>(cents) / 100, locale.currencySymbol(), 2);
    const std::string centsText = std::to_string(cents / 100) + "." + std::to_string(std::llabs(cents % 100) + 100).substr(1);
    const std::string reference = (cents < 0 && cents / 100 == 0 ? "-" : "") + centsText;
    ASSERT_EQ(ReadBack(money.toStdString(), ffCurrency), Reference(reference)) << money.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(, Locales, ::testing::ValuesIn(kLocales),
                         [](const ::testing::TestParamInfo<LocaleCase>& locale) {
                           return std::string(locale.param.name);
                         });

// ---- the faults found with the system set to German and French ----

class German : public ::testing::Test {
 protected:
  void SetUp() override {
    grid = MakeGrid();
    TApplication::LoadRegionalSettings(QLocale(QLocale::German, QLocale::Germany));
    grid->OnCellEntryError = [this](Longint, Longint, Tctype, const std::string& text, std::string&) {
      problems.push_back(text);
    };
  }
  void TearDown() override {
    grid.reset();
    ResetSettings();
  }
  void Enter(Longint c, Longint r, const std::string& text) {
    ASSERT_TRUE(grid->MoveCurrent(c, r));
    Type(*grid, text);
    Press(*grid, Qt::Key_Down);
  }
  std::unique_ptr<TCalcora> grid;
  std::vector<std::string> problems;
};

TEST_F(German, FormulaWithADecimalPointComputes3) {
  Enter(A, 1, "=1.5*2");
  EXPECT_EQ(grid->Cells(A, 1), "3,00");
}

TEST_F(German, NumberWithAPointIsNotReadAsThousands) {
  Enter(A, 1, "-1234.5");  // no regional number: computed as a formula, "." its point
  EXPECT_EQ(grid->Cells(A, 1), "-1.234,50");
  Enter(A, 2, "1.5");
  EXPECT_EQ(grid->Cells(A, 2), "1,50");
}

TEST_F(German, DecimalCommaEntryIsANumber) {
  Enter(A, 1, "1234,5");
  EXPECT_EQ(grid->Cells(A, 1), "1.234,50");
  EXPECT_EQ(grid->Cell(A, 1)->Formula, "1234,5");
  EXPECT_TRUE(problems.empty());
}

TEST_F(German, SumOfNumbersShownWithADecimalCommaAddsThem) {
  Enter(A, 1, "1234,5");
  Enter(A, 2, "0,25");
  Enter(A, 3, "@sum(a1.a2)");
  EXPECT_EQ(grid->Cells(A, 3), "1.234,75");
  EXPECT_TRUE(problems.empty()) << problems.front();
}

// Where "." groups digits, it was taken out of texts as out of numbers: Dr. No was kept
// as Dr No, and 1.5*2 typed without "=" gave 30.
TEST_F(German, TextKeepsItsPointsAndAnExpressionReadsItsDecimalPoint) {
  Enter(A, 1, "Dr. No");
  EXPECT_EQ(grid->Cells(A, 1), "Dr. No");
  EXPECT_EQ(grid->Cell(A, 1)->Formula, "Dr. No");
  EXPECT_EQ(problems, std::vector<std::string>{"Dr. No"});
  Enter(A, 2, "1.5*2");
  EXPECT_EQ(grid->Cells(A, 2), "3,00");
  EXPECT_EQ(grid->Cell(A, 2)->Formula, "1.5*2");
  // Made a text cell by the type handler, which is told the text as typed.
  std::vector<std::string> seen;
  grid->OnCellTypeViol = [&](Longint, Longint, Tctype, Tctype entry, const std::string& text,
                             std::string&, bool& change) {
    seen.push_back(text);
    change = entry == cttext;
  };
  Enter(A, 3, "v1.2.3");
  EXPECT_EQ(seen, std::vector<std::string>{"v1.2.3"});
  EXPECT_EQ(grid->GetCellType(A, 3), cttext);
  EXPECT_EQ(grid->Cell(A, 3)->Formula, "v1.2.3");
}

TEST(RegionalNumbers, FrenchSumOfNumbersGroupedWithNarrowSpacesAddsThem) {
  auto grid = MakeGrid();
  TApplication::LoadRegionalSettings(QLocale(QLocale::French, QLocale::France));
  std::vector<std::string> problems;
  grid->OnCellEntryError = [&](Longint, Longint, Tctype, const std::string& text, std::string&) {
    problems.push_back(text);
  };
  grid->SetCellText(A, 1, "1234,5");
  grid->SetCellText(A, 2, "=0.25");
  grid->SetCellText(A, 3, "@sum(a1.a2)");
  EXPECT_EQ(grid->Cells(A, 3), "1\u202F234,75");
  EXPECT_TRUE(problems.empty()) << problems.front();
  ResetSettings();
}

TEST(RegionalNumbers, SwissCurrencyCellReadsBackThroughItsWholeCurrencyString) {
  auto grid = MakeGrid();
  TApplication::LoadRegionalSettings(QLocale(QLocale::German, QLocale::Switzerland));
  grid->SetCellFormat(A, 1, ffCurrency, 2);
  grid->SetCellText(A, 1, "1234.5");
  ASSERT_EQ(grid->Cells(A, 1), "1\u2019234.50 CHF");
  grid->SetCellText(A, 2, "=a1*2");
  EXPECT_EQ(grid->Cells(A, 2), "2\u2019469.00");
  ResetSettings();
}

TEST(RegionalNumbers, IndianGroupingComesFromTheLocale) {
  TApplication::LoadRegionalSettings(QLocale(QLocale::English, QLocale::India));
  EXPECT_EQ(Settings().GroupSize, 3);
  EXPECT_EQ(Settings().SecondaryGroupSize, 2);
  EXPECT_EQ(FloatToStrF(1234567, ffNumber, 18, 2), "12,34,567.00");
  EXPECT_EQ(FloatToStrF(-123456789012.5L, ffCurrency, 18, 1), "(\u20B91,23,45,67,89,012.5)");
  EXPECT_EQ(FloatToStrF(100, ffNumber, 18, 0), "100");
  TApplication::LoadRegionalSettings(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(Settings().SecondaryGroupSize, 3);
  ResetSettings();
}

}  // namespace
}  // namespace calcora
