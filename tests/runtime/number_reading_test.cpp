// Every number reader of the run-time library against the standard library's correctly
// rounded conversion, over generated texts of every length up to the 255-character cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <random>
#include <string>

#include "calcora/runtime/convert.h"
#include "calcora/runtime/float_format.h"
#include "calcora/runtime/format_settings.h"
#include "calcora/runtime/text.h"

namespace calcora {
namespace {

class NumberReading : public ::testing::Test {
 protected:
  void SetUp() override { ResetSettings(); }
  void TearDown() override { ResetSettings(); }
};

// The standard conversion of an ASCII number text ("." as point); false when it does
// not read the whole text. from_chars takes no "+", so it is dropped first.
bool Reference(std::string_view text, long double& value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc{} && end == text.data() + text.size();
}

// A digit; `zeros` is the chance of a zero, so runs of leading, inner and trailing zeros
// are common.
char Digit(std::mt19937_64& rng, double zeros) {
  if (std::uniform_real_distribution<double>(0, 1)(rng) < zeros) return '0';
  return static_cast<char>('1' + rng() % 9);
}

// A valid number text of exactly `length` characters: a sign or none, digits with a
// point or none, an exponent or none.
std::string NumberText(std::mt19937_64& rng, std::size_t length) {
  static constexpr double kZeroChances[] = {0.0, 0.3, 0.7, 0.95, 1.0};
  const double zeros = kZeroChances[rng() % std::size(kZeroChances)];
  static constexpr const char* kSigns[] = {"", "+", "-"};
  std::string sign = kSigns[rng() % 3];
  std::string exponent;
  if (rng() % 4 == 0) {
    exponent = std::string(rng() % 2 ? "e" : "E") + kSigns[rng() % 3];
    const int expDigits = 1 + static_cast<int>(rng() % 3);
    for (int i = 0; i < expDigits; ++i) exponent += static_cast<char>('0' + rng() % 10);
  }
  if (sign.size() + exponent.size() >= length) {
    sign.clear();
    exponent.clear();
  }
  const std::size_t body = length - sign.size() - exponent.size();
  std::string mantissa;
  for (std::size_t i = 0; i < body; ++i) mantissa += Digit(rng, zeros);
  if (body >= 2 && rng() % 4 != 0) mantissa[rng() % body] = '.';  // ".5", "5." and inner
  return sign + mantissa + exponent;
}

std::string Replaced(std::string text, char from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, 1, to);
    at += to.size();
  }
  return text;
}

// The same number with the thousands separator between groups of three integer digits;
// only texts with four or more integer digits get one.
std::string WithThousands(const std::string& text, std::string_view separator) {
  const std::size_t start = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  const std::size_t end = text.find_first_not_of("0123456789", start);
  const std::size_t stop = end == std::string::npos ? text.size() : end;
  std::string out = text.substr(0, start);
  for (std::size_t i = start; i < stop; ++i) {
    if (i > start && (stop - i) % 3 == 0) out += separator;
    out += text[i];
  }
  return out + text.substr(stop);
}

// Reads `text` with `read` and checks the answer and the value against `want`.
void ExpectRead(bool (*read)(std::string_view, Extended&), const std::string& text,
                bool ok, long double want, const char* reader) {
  Extended got = -99;
  ASSERT_EQ(read(text, got), ok) << reader << " \"" << text << '"';
  if (!ok) {
    ASSERT_EQ(got, -99) << reader << " changed the value of refused \"" << text << '"';
    return;
  }
  ASSERT_EQ(got, want) << reader << " \"" << text << '"';
  ASSERT_EQ(std::signbit(got), std::signbit(want)) << reader << " \"" << text << '"';
}

TEST_F(NumberReading, ZerosRightAfterThePointKeepTheirPlace) {
  struct Case {
    const char* Text;
    long double Value;
  };
  const Case cases[] = {
      {.Text = "0.05", .Value = 0.05L},
      {.Text = ".05", .Value = 0.05L},
      {.Text = "-0.0025e2", .Value = -0.25L},
      {.Text = "0.00000095367431640625", .Value = 0x1p-20L},  // 2^-20, exactly
      {.Text = "000.0100", .Value = 0.01L},
      {.Text = "0.000000000000000000000000000001", .Value = 1e-30L},
      {.Text = "0.0000000000000000000000000000012345678901234567890123", .Value =
                   1.2345678901234567890123e-30L},
  };
  for (const Case& c : cases) {
    ExpectRead(&TryPlainNumber, c.Text, true, c.Value, "plain");
    ExpectRead(&TryStrToFloat, c.Text, true, c.Value, "float");
  }
  Settings().DecimalSeparator = ",";
  ExpectRead(&TryStrToFloat, "0,05", true, 0.05L, "float");

  // What a sum of the cells 0.05 and 0.25 shows.
  Extended a = 0, b = 0;
  ASSERT_TRUE(TryPlainNumber("0.05", a));
  ASSERT_TRUE(TryPlainNumber("0.25", b));
  Settings().DecimalSeparator = ".";
  EXPECT_EQ(FloatToStrF(a + b, ffNumber, 18, 2), "0.30");
  EXPECT_EQ(FloatToStrF(a * 100, ffNumber, 18, 2), "5.00");
}

// Texts of every length from 1 to 255 characters, read by the plain number conversion
// and by text-to-float (with blanks around, and with other decimal separators), agree
// with from_chars to the last bit.
TEST_F(NumberReading, GeneratedNumbersOfEveryLengthAgreeWithTheStandardConversion) {
  std::mt19937_64 rng(20261224);
  for (std::size_t length = 1; length <= MaxTextLength; ++length) {
    for (int round = 0; round < 40; ++round) {
      const std::string text = NumberText(rng, length);
      ASSERT_EQ(text.size(), length);
      long double want = 0;
      const bool ok = Reference(text, want);
      ExpectRead(&TryPlainNumber, text, ok, want, "plain");
      ExpectRead(&TryPlainNumber, "  " + text, ok, want, "plain, leading blanks");
      ExpectRead(&TryPlainNumber, text + " ", false, 0, "plain, trailing blank");
      ExpectRead(&TryStrToFloat, " " + text + "  ", ok, want, "float");

      Settings().DecimalSeparator = ",";
      ExpectRead(&TryStrToFloat, Replaced(text, '.', ","), ok, want, "float, comma");
      ExpectRead(&TryPlainNumber, text, ok, want, "plain under a comma locale");
      Settings().DecimalSeparator = "\u066B";  // two bytes
      ExpectRead(&TryStrToFloat, Replaced(text, '.', "\u066B"), ok, want, "float, U+066B");
      ResetSettings();
    }
  }
}

// Binary fractions have finite decimal expansions: written out exactly (with zeros
// padded before and after, up to the cut), each must read back as the very same value,
// on the fast path (few digits) and on the long one alike.
TEST_F(NumberReading, ExactDecimalExpansionsReadBackExactly) {
  std::mt19937_64 rng(64);
  for (int round = 0; round < 20000; ++round) {
    const int bits = 1 + static_cast<int>(rng() % 64);
    const std::uint64_t mantissa = rng() >> (64 - bits);
    const int fractionBits = static_cast<int>(rng() % 80);
    const long double value = std::ldexp(static_cast<long double>(mantissa), -fractionBits);
    char digits[200];
    std::snprintf(digits, sizeof digits, "%.*Lf", fractionBits, value);  // exact
    std::string text = digits;
    const std::size_t room = MaxTextLength - 1 - text.size();
    text.insert(0, rng() % (room / 2 + 1), '0');
    if (text.find('.') == std::string::npos) text += '.';
    text.append(rng() % (MaxTextLength - text.size()), '0');
    const bool negative = rng() % 2;
    if (negative) text.insert(0, 1, '-');
    ASSERT_LE(text.size(), MaxTextLength);
    ExpectRead(&TryPlainNumber, text, true, negative ? -value : value, "plain");
  }
}

// No reader takes thousands separators: a grouped number is refused, never read as
// some other number.
TEST_F(NumberReading, GroupedNumbersAreRefused) {
  std::mt19937_64 rng(255);
  int grouped = 0;
  for (std::size_t length = 4; length <= MaxTextLength; ++length) {
    for (int round = 0; round < 10; ++round) {
      const std::string text = NumberText(rng, length);
      const std::string withCommas = WithThousands(text, ",");
      if (withCommas == text) continue;
      ++grouped;
      ExpectRead(&TryPlainNumber, withCommas, false, 0, "plain");
      ExpectRead(&TryStrToFloat, withCommas, false, 0, "float");
      Settings().DecimalSeparator = ",";
      Settings().ThousandSeparator = ".";
      ExpectRead(&TryStrToFloat, WithThousands(Replaced(text, '.', ","), "."), false, 0,
                 "float, comma");
      ResetSettings();
    }
  }
  EXPECT_GT(grouped, 1000);  // the generator does make grouped texts
}

// The regional reader: every decoration FloatToStrF writes, the typed stand-ins for its
// separators, and groups only where the group sizes put them.
TEST_F(NumberReading, RegionalNumbersTakeTheirSymbolsOnlyWhereTheyBelong) {
  struct Case {
    const char* text;
    const char* plain;  // nullptr: no number
    bool parentheses = false;
  };
  const auto check = [](const char* locale, std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
      std::string plain = "untouched";
      const bool read = TryReadRegionalNumber(c.text, c.parentheses, plain);
      EXPECT_EQ(read, c.plain != nullptr) << locale << ": " << c.text;
      EXPECT_EQ(plain, c.plain ? c.plain : "untouched") << locale << ": " << c.text;
    }
  };
  check("defaults", {{" 1,234.50 ", "1234.50"}, {"+.5", "+.5"}, {"1.5E+0003", "1.5E+0003"},
                     {"$1,234", "1234"}, {"-$1", "-1"}, {"$-1", "-1"}, {"$1-", "-1"},
                     {"1- $", "-1"}, {"$ 1-", "-1"}, {"1 $", "1"}, {"($1.5)", "-1.5", true},
                     {"(1 $)", "-1", true}, {"($1.5)", nullptr}, {"(-1)", nullptr, true},
                     {"5-", nullptr}, {"--5", nullptr}, {"$$5", nullptr}, {"1,23,456", nullptr},
                     {"1234,567", nullptr}, {"12,345,67", nullptr}, {",123", nullptr},
                     {"1,", nullptr}, {"1E", nullptr}, {"$", nullptr}, {".", nullptr},
                     {"", nullptr}, {"1.2.3", nullptr}});
  FormatSettings& fs = Settings();
  fs.ThousandSeparator = ".";
  fs.DecimalSeparator = ",";
  fs.CurrencyString = "\u20AC";
  check("German", {{"1.234.567,5", "1234567,5"}, {"1234567,5", "1234567,5"},
                   {"-1.234,50 \u20AC", "-1234,50"}, {"1,5E-0007", "1,5E-0007"},
                   {"1.5", nullptr}, {"-1234.5", nullptr}, {"1,5,0", nullptr}});
  fs.ThousandSeparator = "\u202F";
  check("French", {{"1\u202F234,5", "1234,5"}, {"1 234 567,5", "1234567,5"},
                   {"1\u00A0234", "1234"}, {"(1\u202F234,50 \u20AC)", "-1234,50", true},
                   {"1 23", nullptr}});
  fs.ThousandSeparator = "\u2019";
  fs.DecimalSeparator = ".";
  fs.CurrencyString = "CHF";
  check("Swiss", {{"1'234.5", "1234.5"}, {"-1\u2019234.50 CHF", "-1234.50"},
                  {"1 234.5", nullptr}, {"C1", nullptr}});
  fs.ThousandSeparator = ",";
  fs.SecondaryGroupSize = 2;
  check("Indian", {{"12,34,567.5", "1234567.5"}, {"1,234", "1234"}, {"1,234,567", nullptr}});
}

// Integer texts of every length with leading zeros and signs: the same as from_chars
// into 32 bits, which refuses what does not fit.
TEST_F(NumberReading, GeneratedIntegersAgreeWithTheStandardConversion) {
  std::mt19937_64 rng(32);
  for (std::size_t length = 1; length <= MaxTextLength; ++length) {
    for (int round = 0; round < 20; ++round) {
      std::string text = NumberText(rng, length);
      text.erase(std::remove_if(text.begin(), text.end(),
                                [](char c) { return c == '.' || c == 'e' || c == 'E'; }),
                 text.end());
      // Most texts keep only a few significant digits, so both sides of the range are hit.
      if (rng() % 2) {
        const std::size_t first = text.find_first_of("123456789");
        if (first != std::string::npos && text.size() - first > 10) {
          text.erase(first, text.size() - first - (9 + rng() % 3));
        }
      }
      std::string_view digits = text;
      if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
      std::int32_t want = 0;
      const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), want);
      const bool ok = ec == std::errc{} && end == digits.data() + digits.size();
      Longint got = -99;
      ASSERT_EQ(TryStrToInt(" " + text + " ", got), ok) << '"' << text << '"';
      ASSERT_EQ(got, ok ? want : -99) << '"' << text << '"';
      const std::string grouped = WithThousands(text, ",");
      if (grouped != text) {
        ASSERT_FALSE(TryStrToInt(grouped, got)) << grouped;
      }
    }
  }
}

// The fast reading of the plainest regional form against the general one
// (TryReadRegionalNumber, then TryStrToFloat of its plain text), bit for bit, over texts
// made of the characters that form takes and those it leaves to the general way, under
// settings it reads and settings it must leave alone.
TEST_F(NumberReading, PlainRegionalNumbersReadAsTheGeneralWayReadsThem) {
  struct Case {
    const char* Decimal;
    const char* Thousand;
    int Group, Secondary;
    const char* Currency;
    const char* Grouped;  // a grouped number in these settings; nullptr: read the general way
  };
  const Case cases[] = {
      {".", ",", 3, 3, "$", "-12,345,678.05"},
      {",", ".", 3, 3, "EUR", "12.345,5"},
      {".", ",", 3, 2, "$", "1,23,45,678.9"},
      {".", "'", 3, 3, "$", nullptr},          // apostrophes stand for each other
      {",", " ", 3, 3, "$", nullptr},          // blanks of every width stand for each other
      {".", "\u00A0", 3, 3, "$", nullptr},     // a separator of two bytes
      {".", ".", 3, 3, "$", "1234.5"},         // no grouping where it is the point
      {".", ",", 0, 0, "$", "1234.5"},         // no grouping without a group size
      {".", ",", 3, 3, "1$", nullptr},         // a currency string that starts with a digit
      {".", ",", 3, 3, ",", nullptr},          // one that starts with the separator
  };
  std::mt19937_64 rng(20261227);
  // `read`: whether the fast way read it.
  const auto check = [](const std::string& text, bool& read) {
    Extended fast = -99;
    bool grouped = false;
    read = TryReadPlainRegionalNumber(text, fast, grouped);
    if (!read) {
      ASSERT_EQ(fast, -99) << '"' << text << '"';
      return;
    }
    for (const bool parentheses : {false, true}) {
      std::string plain;
      ASSERT_TRUE(TryReadRegionalNumber(text, parentheses, plain)) << '"' << text << '"';
      Extended general = 0;
      ASSERT_TRUE(TryStrToFloat(plain, general)) << '"' << text << "\" -> \"" << plain << '"';
      ASSERT_EQ(fast, general) << '"' << text << '"';
      ASSERT_EQ(std::signbit(fast), std::signbit(general)) << '"' << text << '"';
      ASSERT_EQ(grouped, plain != text) << '"' << text << '"';
    }
  };
  for (const Case& c : cases) {
    ResetSettings();
    FormatSettings& fs = Settings();
    fs.DecimalSeparator = c.Decimal;
    fs.ThousandSeparator = c.Thousand;
    fs.GroupSize = static_cast<std::uint8_t>(c.Group);
    fs.SecondaryGroupSize = static_cast<std::uint8_t>(c.Secondary);
    fs.CurrencyString = c.Currency;
    SCOPED_TRACE(std::string("point ") + c.Decimal + " thousands " + c.Thousand + " currency " + c.Currency);
    bool read = false;
    check(c.Grouped ? c.Grouped : "12", read);
    EXPECT_EQ(read, c.Grouped != nullptr);
    // Every digit count up to past 19 significant ones and 28 decimals, grouped and not.
    for (int i = 0; i < 60000; ++i) {
      std::string text = NumberText(rng, 1 + rng() % 34);
      if (text.find_first_of("eE+") != std::string::npos && rng() % 2) text = NumberText(rng, 1 + rng() % 34);
      text = Replaced(text, '.', "\x01");
      if (rng() % 2) text = WithThousands(text, c.Thousand);
      text = Replaced(text, '\x01', c.Decimal);
      check(text, read);
      if (HasFatalFailure()) return;
    }
    // Texts of those characters in any order, and of the ones that end the fast way.
    const std::string alphabet = std::string("0123456789-") + c.Decimal + c.Thousand + c.Currency + " e(";
    for (int i = 0; i < 60000; ++i) {
      std::string text;
      const std::size_t n = rng() % 12;
      const std::size_t letters = rng() % 2 ? 13 : alphabet.size();
      for (std::size_t k = 0; k < n; ++k) text += alphabet[rng() % letters];
      check(text, read);
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace calcora
