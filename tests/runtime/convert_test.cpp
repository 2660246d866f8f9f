/*
 * Runs text through the conversions to floating point, integer, date and time, and compares the
 * results with tables of cases. A table goes to a small loop that calls the Try form, checks
 * whether the text was accepted and then checks the value. The conversions read process-wide
 * settings (separators, date order, AM and PM strings) and a current year, so the tests change
 * these through Settings() and SetCurrentYearForTesting() before handing over a table. The last
 * test covers the throwing forms and their messages.
 */
#include "calcora/runtime/convert.h"

#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <random>
#include <string>

#include "calcora/runtime/errors.h"
#include "calcora/runtime/format_settings.h"

namespace calcora {
namespace {

// The settings and the year outlive a test, so they are reset on both sides: before, so that a
// test starts from the defaults whatever ran earlier, and after, so that tests of other fixtures
// in the same program do not inherit a comma or a Greek suffix.
class ConvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    // Pins the year, because a date without a year and a two-digit year are both completed from
    // it. With the real clock the expected dates below would go stale.
    SetCurrentYearForTesting(2026);
  }
  void TearDown() override {
    ResetSettings();
    // Zero is no year but the way back to the clock, as TwoDigitYearsFollowTheCurrentYear relies
    // on below.
    SetCurrentYearForTesting(0);
  }
};

// Value counts for accepted texts alone; a row with Ok = false leaves it at its default and the
// loop looks for the untouched start value instead.
struct FloatCase {
  const char* Text = "";
  bool Ok = false;
  long double Value = 0;
};

// Takes the conversion as a function pointer so that TryStrToFloat and TryPlainNumber share the
// loop. A failed ASSERT returns from this function, not from the calling test: the rest of this
// table is skipped, but the test goes on with its next table.
void ExpectFloats(bool (*convert)(std::string_view, Extended&), const FloatCase* begin,
                  const FloatCase* end) {
  for (const FloatCase* c = begin; c != end; ++c) {
    // A marker that no row expects as its value, so a conversion that writes before it refuses a
    // text is noticed.
    Extended v = -99;
    ASSERT_EQ(convert(c->Text, v), c->Ok) << '"' << c->Text << '"';
    // A refused text leaves the value alone.
    EXPECT_EQ(v, c->Ok ? c->Value : -99) << '"' << c->Text << '"';
  }
}

// The comparison is exact, without a tolerance, so the expected values carry the L suffix. A plain
// 0.1 would be rounded to double first and would differ from the long double result.
TEST_F(ConvertTest, TextToFloat) {
  // Besides the syntax, the rows fix what happens at the limits. A zero mantissa stays zero
  // however large the exponent, 1e-5000 underflows to an accepted 0, while 1e5000 is beyond long
  // double and is refused. In 0.1000000000000000000000000000001 the last digit adds 1e-31, far
  // below half a unit in the last place of 0.1L, so the result is 0.1L itself.
  const FloatCase cases[] = {
      {.Text = "1234.5", .Ok = true, .Value = 1234.5L},
      {.Text = "  -3.25  ", .Ok = true, .Value = -3.25L},
      {.Text = "+.5", .Ok = true, .Value = 0.5L},
      {.Text = "5.", .Ok = true, .Value = 5},
      {.Text = "1e5", .Ok = true, .Value = 1e5L},
      {.Text = "2.5E-3", .Ok = true, .Value = 2.5E-3L},
      {.Text = "1E+2", .Ok = true, .Value = 100},
      {.Text = "0.1", .Ok = true, .Value = 0.1L},
      {.Text = "007", .Ok = true, .Value = 7},
      {.Text = "-0", .Ok = true, .Value = 0},
      {.Text = "0e999999999999", .Ok = true, .Value = 0},
      {.Text = "1e39", .Ok = true, .Value = 1e39L},
      // More digits than the fast path takes, and exponents beyond its powers of ten.
      {.Text = "0.1000000000000000000000000000001", .Ok = true, .Value = 0.1L},
      {.Text = "123456789012345678901234567890", .Ok = true,
       .Value = 123456789012345678901234567890.0L},
      {.Text = "1234567890123456789000000", .Ok = true, .Value = 1234567890123456789000000.0L},
      {.Text = "2.93873587705571877E-39", .Ok = true, .Value = 2.93873587705571877E-39L},
      {.Text = "1e-5000", .Ok = true, .Value = 0},
      {.Text = "1e5000", .Ok = false},
      {.Text = "", .Ok = false},
      {.Text = "   ", .Ok = false},
      {.Text = "-", .Ok = false},
      {.Text = ".", .Ok = false},
      {.Text = "1e", .Ok = false},
      {.Text = "1e+", .Ok = false},
      {.Text = "e5", .Ok = false},
      {.Text = "1.2.3", .Ok = false},
      {.Text = "1,5", .Ok = false},
      {.Text = "1,000", .Ok = false},
      {.Text = "1 2", .Ok = false},
      {.Text = "- 5", .Ok = false},
      {.Text = "\t5", .Ok = false},  // a blank is a space
      {.Text = "0x10", .Ok = false},
      {.Text = "inf", .Ok = false},
      {.Text = "nan", .Ok = false},
      {.Text = "abc", .Ok = false},
  };
  ExpectFloats(&TryStrToFloat, std::begin(cases), std::end(cases));
}

TEST_F(ConvertTest, TextToFloatUsesTheRegionalDecimalSeparator) {
  // The setting replaces the point and does not add to it: with a comma set, 1234.5 is refused.
  Settings().DecimalSeparator = ",";
  // In "-,5e1" no digit stands before the separator: -0.5 times 10 gives -5.
  const FloatCase comma[] = {
      {.Text = "1234,5", .Ok = true, .Value = 1234.5L},
      {.Text = "-,5e1", .Ok = true, .Value = -5},
      {.Text = "1234.5", .Ok = false},
      {.Text = "1,2,3", .Ok = false},
  };
  ExpectFloats(&TryStrToFloat, std::begin(comma), std::end(comma));

  // A separator longer than one byte has to be matched as a whole. A parser that compared one char
  // would accept the lone first byte in the last row or stop in the middle of the separator.
  Settings().DecimalSeparator = "\u066B";  // Arabic decimal separator, two bytes
  const FloatCase arabic[] = {
      {.Text = "3\u066B25", .Ok = true, .Value = 3.25L},
      {.Text = "0\u066B1000000000000000000000000001", .Ok = true, .Value = 0.1L},
      {.Text = "3.25", .Ok = false},
      {.Text = "3\xD9", .Ok = false},  // the first byte of the separator alone
  };
  ExpectFloats(&TryStrToFloat, std::begin(arabic), std::end(arabic));
}

// Sets a comma first to show that TryPlainNumber does not look at the regional separator. It also
// differs from TryStrToFloat in its blanks: leading ones are skipped, a trailing one makes the
// text invalid.
TEST_F(ConvertTest, PlainNumberAlwaysUsesAPoint) {
  Settings().DecimalSeparator = ",";
  const FloatCase cases[] = {
      {.Text = "  12.5", .Ok = true, .Value = 12.5L},
      {.Text = "-1.5E+3", .Ok = true, .Value = -1500},
      {.Text = "1e39", .Ok = true, .Value = 1e39L},
      {.Text = "12.5 ", .Ok = false},  // nothing may follow
      {.Text = "1,5", .Ok = false},
      {.Text = "$1", .Ok = false},
      {.Text = "1e5000", .Ok = false},
  };
  ExpectFloats(&TryPlainNumber, std::begin(cases), std::end(cases));
}

// The fast path (digits times an exact power of ten, one rounding) must agree with the
// library's correctly rounded conversion.
TEST_F(ConvertTest, NumbersAreCorrectlyRounded) {
  // A fixed seed makes a failure repeatable, since the standard prescribes the output sequence of
  // this generator.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    // The remainder is at most 9999999999999999999, so there are up to 19 digits and the digits
    // without the point still fit an unsigned 64-bit integer.
    std::string digits = std::to_string(rng() % 10000000000000000000ULL);
    // Ranges from 0 to the number of digits, so the point may also stand before the first digit or
    // after the last: 123 can become .123 or 123. with nothing behind it.
    const int point = static_cast<int>(rng() % (digits.size() + 1));
    digits.insert(digits.begin() + point, '.');
    // Exponents run from -40 to 40. 10^27 is the last power of ten that a 64-bit mantissa holds
    // exactly (5^27 still fits 64 bits), so the range goes past it on both sides.
    const std::string text = digits + "e" + std::to_string(static_cast<int>(rng() % 81) - 40);
    long double want = 0;
    std::from_chars(text.data(), text.data() + text.size(), want);
    Extended got = 0;
    ASSERT_TRUE(TryPlainNumber(text, got)) << text;
    // Equal to the last bit. A result one unit off, as two roundings in a row can give, fails
    // here.
    ASSERT_EQ(got, want) << text;
  }
}

// Longint has 32 bits: the limits are accepted and their neighbours refused, not wrapped round. A
// point, a blank inside the number and a blank after the sign are refused too.
TEST_F(ConvertTest, TextToInteger) {
  struct IntCase {
    const char* Text = "";
    bool Ok = false;
    Longint Value = 0;
  };
  // The lowest value is written as -2147483647 - 1 because 2147483648 does not fit an int, so the
  // literal with a minus in front would have a wider type. The text of twenty nines exceeds 64
  // bits as well, so an overflow in a wider accumulator would show.
  const IntCase cases[] = {
      {.Text = "42", .Ok = true, .Value = 42},
      {.Text = " -17 ", .Ok = true, .Value = -17},
      {.Text = "+5", .Ok = true, .Value = 5},
      {.Text = "0007", .Ok = true, .Value = 7},
      {.Text = "2147483647", .Ok = true, .Value = 2147483647},
      {.Text = "-2147483648", .Ok = true, .Value = -2147483647 - 1},
      {.Text = "2147483648", .Ok = false},
      {.Text = "-2147483649", .Ok = false},
      {.Text = "99999999999999999999", .Ok = false},
      {.Text = "", .Ok = false},
      {.Text = "-", .Ok = false},
      {.Text = "1.0", .Ok = false},
      {.Text = "12a", .Ok = false},
      {.Text = "- 5", .Ok = false},
      {.Text = "1 000", .Ok = false},
  };
  for (const auto& c : cases) {
    // The same marker as in ExpectFloats: a refused text must leave it in place.
    Longint v = -99;
    ASSERT_EQ(TryStrToInt(c.Text, v), c.Ok) << '"' << c.Text << '"';
    EXPECT_EQ(v, c.Ok ? c.Value : -99) << c.Text;
  }
}

struct DateCase {
  const char* Text = "";
  bool Ok = false;
  TDate Date{};
};

// Stricter about acceptance than about leftovers: after a refusal d is not looked at, unlike in
// ExpectFloats. A wrong date is reported by its parts and the loop goes on, whereas a wrong
// verdict ends the table.
void ExpectDates(const DateCase* begin, const DateCase* end) {
  for (const DateCase* c = begin; c != end; ++c) {
    TDate d;
    ASSERT_EQ(TryStrToDate(c->Text, d), c->Ok) << '"' << c->Text << '"';
    if (c->Ok) {
      EXPECT_EQ(d, c->Date) << c->Text << " gave " << d.Year << '-' << d.Month << '-' << d.Day;
    }
  }
}

// Relies on the defaults after the reset, month/day/year with a slash, and on the pinned year
// 2026.
TEST_F(ConvertTest, TextToDateMonthDayYear) {
  // A year of one or two digits falls into the hundred years that start 50 before the current one,
  // here 1976 to 2075: 76 gives 1976 and 75 gives 2075. The number of digits decides, not the
  // value, so 095 is the year 95. Years run from 1 to 9999. The day is checked against the month
  // with the full leap rule: 2000 has a 29 February, 1900 has none.
  const DateCase cases[] = {
      {.Text = "12/31/1995", .Ok = true, .Date = {.Year = 1995, .Month = 12, .Day = 31}},
      {.Text = "12/31/95", .Ok = true, .Date = {.Year = 1995, .Month = 12, .Day = 31}},
      {.Text = "1/2/75", .Ok = true, .Date = {.Year = 2075, .Month = 1, .Day = 2}},
      {.Text = "1/2/76", .Ok = true, .Date = {.Year = 1976, .Month = 1, .Day = 2}},
      {.Text = "1/2/0", .Ok = true, .Date = {.Year = 2000, .Month = 1, .Day = 2}},
      // Three digits or more are the year as written.
      {.Text = "1/2/095", .Ok = true, .Date = {.Year = 95, .Month = 1, .Day = 2}},
      {.Text = " 12/31/1995 ", .Ok = true, .Date = {.Year = 1995, .Month = 12, .Day = 31}},
      {.Text = "12 / 31 / 1995", .Ok = true, .Date = {.Year = 1995, .Month = 12, .Day = 31}},
      {.Text = "12/31", .Ok = true, .Date = {.Year = 2026, .Month = 12, .Day = 31}},
      {.Text = "2/29/2024", .Ok = true, .Date = {.Year = 2024, .Month = 2, .Day = 29}},
      {.Text = "2/29/2000", .Ok = true, .Date = {.Year = 2000, .Month = 2, .Day = 29}},
      {.Text = "2/29/2023", .Ok = false},
      {.Text = "2/29/1900", .Ok = false},
      {.Text = "2/29", .Ok = false},  // 2026 is no leap year
      {.Text = "4/31/1995", .Ok = false},
      {.Text = "13/1/1995", .Ok = false},
      {.Text = "0/1/1995", .Ok = false},
      {.Text = "1/0/1995", .Ok = false},
      {.Text = "1/1/9999", .Ok = true, .Date = {.Year = 9999, .Month = 1, .Day = 1}},
      {.Text = "1/1/10000", .Ok = false},
      {.Text = "1/1/000", .Ok = false},
      {.Text = "12/31/1995/1", .Ok = false},
      {.Text = "12-31-1995", .Ok = false},
      {.Text = "12/31/1995x", .Ok = false},
      {.Text = "-1/2/1995", .Ok = false},
      {.Text = "+1/2/1995", .Ok = false},
      {.Text = "12//1995", .Ok = false},
      {.Text = "12/31/", .Ok = false},
      {.Text = "12", .Ok = false},
      {.Text = "", .Ok = false},
  };
  ExpectDates(std::begin(cases), std::end(cases));
}

TEST_F(ConvertTest, TextToDateOtherOrdersAndSeparators) {
  Settings().ShortDateOrder = TDateOrder::DMY;
  Settings().DateSeparator = ".";
  // 31.12 has no year, so the two parts are read as day and month and the year is the pinned 2026.
  // A slash is refused once the separator is a point.
  const DateCase dmy[] = {
      {.Text = "31.12.1995", .Ok = true, .Date = {.Year = 1995, .Month = 12, .Day = 31}},
      {.Text = "31.12", .Ok = true, .Date = {.Year = 2026, .Month = 12, .Day = 31}},
      {.Text = "12/31/1995", .Ok = false},
  };
  ExpectDates(std::begin(dmy), std::end(dmy));

  Settings().ShortDateOrder = TDateOrder::YMD;
  Settings().DateSeparator = "-";
  // When the year is left out of a year-first order, the remaining parts keep their order: 12-31
  // is month 12, day 31, and the 12 is not taken for a year.
  const DateCase ymd[] = {
      {.Text = "1995-12-31", .Ok = true, .Date = {.Year = 1995, .Month = 12, .Day = 31}},
      {.Text = "95-12-31", .Ok = true, .Date = {.Year = 1995, .Month = 12, .Day = 31}},
      {.Text = "12-31", .Ok = true, .Date = {.Year = 2026, .Month = 12, .Day = 31}},
  };
  ExpectDates(std::begin(ymd), std::end(ymd));

  Settings().ShortDateOrder = TDateOrder::MDY;
  Settings().DateSeparator = "\u2215";  // division slash, three bytes
  const DateCase slash[] = {
      {.Text = "12\u221531\u22151995", .Ok = true,
       .Date = {.Year = 1995, .Month = 12, .Day = 31}},
      {.Text = "12/31/1995", .Ok = false},
  };
  ExpectDates(std::begin(slash), std::end(slash));
}

TEST_F(ConvertTest, TwoDigitYearsFollowTheCurrentYear) {
  SetCurrentYearForTesting(1990);  // the window is 1940..2039
  // Both edges of the window are tried: 40 is its first year, 1940, and 39 its last, 2039. The row
  // without a year takes 1990 itself.
  const DateCase cases[] = {
      {.Text = "1/1/95", .Ok = true, .Date = {.Year = 1995, .Month = 1, .Day = 1}},
      {.Text = "1/1/40", .Ok = true, .Date = {.Year = 1940, .Month = 1, .Day = 1}},
      {.Text = "1/1/39", .Ok = true, .Date = {.Year = 2039, .Month = 1, .Day = 1}},
      {.Text = "1/1", .Ok = true, .Date = {.Year = 1990, .Month = 1, .Day = 1}},
  };
  ExpectDates(std::begin(cases), std::end(cases));

  // From here on the real clock counts, so no fixed year can be expected.
  SetCurrentYearForTesting(0);
  const int clock = CurrentYear();
  const auto utc = std::chrono::year_month_day(
      std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
  // Around New Year the two calendars may differ: at 20:00 on 31 December five hours west of
  // Greenwich, UTC is already in the next year. Hence a distance of 1 is accepted.
  EXPECT_LE(std::abs(clock - static_cast<int>(utc.year())), 1);  // local time vs UTC
}

struct TimeCase {
  const char* Text = "";
  bool Ok = false;
  TTime Time{};
};

// Works like ExpectDates: a wrong verdict ends the table, a wrong time is noted and the next row
// follows.
void ExpectTimes(const TimeCase* begin, const TimeCase* end) {
  for (const TimeCase* c = begin; c != end; ++c) {
    TTime t;
    ASSERT_EQ(TryStrToTime(c->Text, t), c->Ok) << '"' << c->Text << '"';
    if (c->Ok) {
      EXPECT_EQ(t, c->Time) << c->Text;
    }
  }
}

TEST_F(ConvertTest, TextToTime) {
  // Seconds may be left out and count as 0. With a suffix the hour must be 1 to 12, so 0:30 AM and
  // 13:00 PM are refused. Twelve is the special case: 12:00 AM is hour 0 and 12:00 pm stays 12,
  // while 10:30 PM becomes 22:30. The suffix is matched without regard to case, and the blank
  // before it is optional.
  const TimeCase cases[] = {
      {.Text = "10:30:00", .Ok = true, .Time = {.Hour = 10, .Minute = 30, .Second = 0}},
      {.Text = "10:30", .Ok = true, .Time = {.Hour = 10, .Minute = 30, .Second = 0}},
      {.Text = " 23:59:59 ", .Ok = true, .Time = {.Hour = 23, .Minute = 59, .Second = 59}},
      {.Text = "0:00", .Ok = true, .Time = {.Hour = 0, .Minute = 0, .Second = 0}},
      {.Text = "10:30 PM", .Ok = true, .Time = {.Hour = 22, .Minute = 30, .Second = 0}},
      {.Text = "1:05:09pm", .Ok = true, .Time = {.Hour = 13, .Minute = 5, .Second = 9}},
      {.Text = "12:00 AM", .Ok = true, .Time = {.Hour = 0, .Minute = 0, .Second = 0}},
      {.Text = "12:00 pm", .Ok = true, .Time = {.Hour = 12, .Minute = 0, .Second = 0}},
      {.Text = "11:59 am", .Ok = true, .Time = {.Hour = 11, .Minute = 59, .Second = 0}},
      {.Text = "0:30 AM", .Ok = false},
      {.Text = "13:00 PM", .Ok = false},
      {.Text = "24:00", .Ok = false},
      {.Text = "10:60", .Ok = false},
      {.Text = "10:30:60", .Ok = false},
      {.Text = "10", .Ok = false},
      {.Text = "10:", .Ok = false},
      {.Text = "10:30:", .Ok = false},
      {.Text = "10:30:00:00", .Ok = false},
      {.Text = "10.30", .Ok = false},
      {.Text = "10:30 XM", .Ok = false},
      {.Text = "10:30 AM PM", .Ok = false},
      {.Text = "-1:30", .Ok = false},
      {.Text = "", .Ok = false},
  };
  ExpectTimes(std::begin(cases), std::end(cases));
}

TEST_F(ConvertTest, TextToTimeWithRegionalSettings) {
  FormatSettings& fs = Settings();
  // The separator is now the same character as the dots inside the suffixes below, so the parser
  // must not take a dot of the suffix for the start of another time part.
  fs.TimeSeparator = ".";
  fs.TimeAMString = "\u03C0.\u03BC.";  // Greek: two-byte letters with dots
  fs.TimePMString = "\u03BC.\u03BC.";
  // The configured strings replace the English ones, so PM is refused here. A time without seconds
  // leaves Second at its default in the expected value.
  const TimeCase greek[] = {
      {.Text = "10.30 \u03BC.\u03BC.", .Ok = true, .Time = {.Hour = 22, .Minute = 30}},
      {.Text = "10.30.15 \u03C0.\u03BC.", .Ok = true,
       .Time = {.Hour = 10, .Minute = 30, .Second = 15}},
      {.Text = "10:30", .Ok = false},
      {.Text = "10.30 PM", .Ok = false},
  };
  ExpectTimes(std::begin(greek), std::end(greek));

  fs.TimeSeparator = ":";
  fs.TimeAMString = "";  // a 24-hour locale: no suffix at all
  fs.TimePMString = "";
  const TimeCase plain[] = {
      {.Text = "22:30", .Ok = true, .Time = {.Hour = 22, .Minute = 30}},
      {.Text = "10:30 AM", .Ok = false},
  };
  ExpectTimes(std::begin(plain), std::end(plain));
}

TEST_F(ConvertTest, ThrowingFormsCarryTheOffendingText) {
  EXPECT_EQ(StrToFloat(" 2.5 "), 2.5L);
  EXPECT_EQ(StrToInt("-12"), -12);
  // The extra parentheses keep the commas of the braces from splitting the macro's arguments.
  EXPECT_EQ(StrToDate("12/31/1995"), (TDate{.Year = 1995, .Month = 12, .Day = 31}));
  EXPECT_EQ(StrToTime("10:30"), (TTime{.Hour = 10, .Minute = 30}));

  // The lambdas below capture nothing and therefore convert to this plain function pointer.
  struct Throwing {
    void (*Call)();
    const char* Message;
  };
  // A number out of range gives the same message as a malformed one, and the text is quoted as it
  // was passed in.
  const Throwing cases[] = {
      {.Call = [] { StrToFloat("1,5"); }, .Message = "'1,5' is not a valid floating point value"},
      {.Call = [] { StrToFloat("1e5000"); },
       .Message = "'1e5000' is not a valid floating point value"},
      {.Call = [] { StrToInt("a1"); }, .Message = "'a1' is not a valid integer value"},
      {.Call = [] { StrToInt("2147483648"); },
       .Message = "'2147483648' is not a valid integer value"},
      {.Call = [] { StrToDate("2/30/1995"); }, .Message = "'2/30/1995' is not a valid date"},
      {.Call = [] { StrToTime("25:00"); }, .Message = "'25:00' is not a valid time"},
  };
  for (const auto& c : cases) {
    try {
      c.Call();
      // Reached when the call returned normally. Without this line a conversion that stopped
      // throwing would pass unnoticed. An exception of another type is not caught here and fails
      // the test through GoogleTest.
      ADD_FAILURE() << "no error for " << c.Message;
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
}

}  // namespace
}  // namespace calcora
