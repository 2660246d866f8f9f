/*
 * Checks the texts that FloatToStrF makes in its five formats, general, exponent, fixed, number
 * and currency. Tables cover the default settings; further tests change the shared regional
 * settings and look at currency patterns, separators of several bytes and the size limit of the
 * caller's buffer. The last test runs a large set of values through FloatToStrF and
 * FloatToStrFRounded, which must give identical texts.
 */
#include "calcora/runtime/float_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>
#include <cstring>
#include <string>

#include "calcora/runtime/format_settings.h"

namespace calcora {
namespace {

// The formatting reads the process-wide settings, so they are put back before and after a test; a
// currency pattern left behind would change the texts of the tests that follow.
class FloatToStrFTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetSettings(); }
  void TearDown() override { ResetSettings(); }
};

// The meaning of Digits depends on the format. In general and exponent format it is the least
// number of exponent digits, held to at most 4; in fixed, number and currency it is the number of
// decimals, held to at most 18.
struct FormatCase {
  const char* Name;
  long double Value;
  TFloatFormat Format;
  int Precision;
  int Digits;
  const char* Text;
};

// Goes on after a mismatch, so one run lists the failing rows by name.
void ExpectAll(const FormatCase* begin, const FormatCase* end) {
  for (const FormatCase* c = begin; c != end; ++c) {
    EXPECT_EQ(FloatToStrF(c->Value, c->Format, c->Precision, c->Digits), c->Text) << c->Name;
  }
}

// Narrowed to Real first, so the error of its short mantissa becomes visible: at 18 digits the
// tenth reads 0.100000000000022737, about 2.3E-14 too much.
const long double kRealTenth = static_cast<long double>(Real(0.1));
const long double kRealThird = static_cast<long double>(Real(1.0L / 3));

TEST_F(FloatToStrFTest, General) {
  // Plain notation holds while the digits before the point fit the precision and the value is not
  // below 0.00001; otherwise it turns scientific, with no plus in the exponent. The rounded value
  // decides: 999.75 at three digits becomes 1000, which needs four, so the text is 1E3. 2^59 has
  // 18 digits and stays plain, 2^60 has 19 and does not.
  const FormatCase cases[] = {
      {.Name = "zero", .Value = 0, .Format = ffGeneral, .Precision = 18, .Digits = 0, .Text = "0"},
      {.Name = "negative zero", .Value = -0.0L, .Format = ffGeneral, .Precision = 18, .Digits = 0,
       .Text = "0"},
      {.Name = "real tenth", .Value = kRealTenth, .Format = ffGeneral, .Precision = 18,
       .Digits = 0, .Text = "0.100000000000022737"},
      {.Name = "integer", .Value = 1234, .Format = ffGeneral, .Precision = 18, .Digits = 2,
       .Text = "1234"},
      {.Name = "negative", .Value = -1234.5L, .Format = ffGeneral, .Precision = 18, .Digits = 0,
       .Text = "-1234.5"},
      {.Name = "trailing integer zeros", .Value = 1200, .Format = ffGeneral, .Precision = 18,
       .Digits = 0, .Text = "1200"},
      {.Name = "18 integer digits stay fixed", .Value = std::ldexp(1.0L, 59), .Format = ffGeneral,
       .Precision = 18, .Digits = 0, .Text = "576460752303423488"},
      {.Name = "19 integer digits go scientific", .Value = std::ldexp(1.0L, 60),
       .Format = ffGeneral, .Precision = 18, .Digits = 0, .Text = "1.15292150460684698E18"},
      {.Name = "negative large", .Value = -std::ldexp(1.0L, 60), .Format = ffGeneral,
       .Precision = 18, .Digits = 0, .Text = "-1.15292150460684698E18"},
      {.Name = "exponent digits", .Value = 1e20L, .Format = ffGeneral, .Precision = 15,
       .Digits = 4, .Text = "1E0020"},
      {.Name = "exponent digits clamped to 4", .Value = 1e20L, .Format = ffGeneral,
       .Precision = 15, .Digits = 9, .Text = "1E0020"},
      {.Name = "0.0001 and above fixed", .Value = std::ldexp(1.0L, -14), .Format = ffGeneral,
       .Precision = 18, .Digits = 0, .Text = "0.00006103515625"},
      {.Name = "below 0.00001 scientific", .Value = std::ldexp(1.0L, -17), .Format = ffGeneral,
       .Precision = 18, .Digits = 0, .Text = "7.62939453125E-6"},
      {.Name = "real 0.00001 lies below it", .Value = static_cast<long double>(Real(0.00001)),
       .Format = ffGeneral, .Precision = 18, .Digits = 0, .Text = "9.9999999999961231E-6"},
      {.Name = "tiny with exponent digits", .Value = -std::ldexp(1.0L, -17), .Format = ffGeneral,
       .Precision = 3, .Digits = 2, .Text = "-7.63E-06"},
      {.Name = "precision decides", .Value = 1234.5L, .Format = ffGeneral, .Precision = 3,
       .Digits = 0, .Text = "1.23E3"},
      {.Name = "rounding adds an integer digit", .Value = 999.75L, .Format = ffGeneral,
       .Precision = 3, .Digits = 0, .Text = "1E3"},
      {.Name = "precision below 1 is 1", .Value = 25, .Format = ffGeneral, .Precision = 0,
       .Digits = 0, .Text = "3E1"},
      {.Name = "precision above 18 is 18", .Value = kRealThird, .Format = ffGeneral,
       .Precision = 30, .Digits = 0, .Text = "0.333333333333484916"},
  };
  ExpectAll(std::begin(cases), std::end(cases));
}

TEST_F(FloatToStrFTest, Exponent) {
  // Precision counts the digits of the mantissa, and zeros fill it up: 1234 at 6 gives 1.23400.
  // The exponent has a sign in any case, unlike in general format. With a single digit the point
  // is left out, and zero is written with exponent 0 and the same number of digits.
  const FormatCase cases[] = {
      {.Name = "basic", .Value = 1234, .Format = ffExponent, .Precision = 4, .Digits = 2,
       .Text = "1.234E+03"},
      {.Name = "trailing zeros kept", .Value = 1234, .Format = ffExponent, .Precision = 6,
       .Digits = 0, .Text = "1.23400E+3"},
      {.Name = "negative exponent", .Value = -0.125L, .Format = ffExponent, .Precision = 3,
       .Digits = 2, .Text = "-1.25E-01"},
      {.Name = "rounded half away", .Value = 0.125L, .Format = ffExponent, .Precision = 2,
       .Digits = 2, .Text = "1.3E-01"},
      {.Name = "zero", .Value = 0, .Format = ffExponent, .Precision = 4, .Digits = 2,
       .Text = "0.000E+00"},
      {.Name = "one digit has no point", .Value = 1234, .Format = ffExponent, .Precision = 1,
       .Digits = 3, .Text = "1E+003"},
      {.Name = "exponent digits clamped", .Value = 1234, .Format = ffExponent, .Precision = 2,
       .Digits = 7, .Text = "1.2E+0003"},
      {.Name = "large", .Value = static_cast<long double>(Real::Max), .Format = ffExponent,
       .Precision = 12, .Digits = 2, .Text = "1.70141183460E+38"},
  };
  ExpectAll(std::begin(cases), std::end(cases));
}

TEST_F(FloatToStrFTest, FixedAndNumber) {
  // Precision limits the significant digits, and zeros fill the remaining decimals: 123.456 at 5
  // digits and 4 decimals is rounded to 123.46 and written 123.4600. If the integer part alone
  // needs more digits than the precision, the text turns to the general form, as with 123456 at 4,
  // and Digits then no longer pads the exponent. Grouping works on the rounded digits, so 999.5
  // becomes 1,000. The minus goes when nothing but zeros remains.
  const FormatCase cases[] = {
      {.Name = "fixed", .Value = 1234, .Format = ffFixed, .Precision = 18, .Digits = 2,
       .Text = "1234.00"},
      {.Name = "fixed no decimals, half away", .Value = -1234.5L, .Format = ffFixed,
       .Precision = 18, .Digits = 0, .Text = "-1235"},
      {.Name = "fixed rounds at the last decimal", .Value = -0.125L, .Format = ffFixed,
       .Precision = 18, .Digits = 2, .Text = "-0.13"},
      {.Name = "rounds to zero without a minus", .Value = -0.004L, .Format = ffFixed,
       .Precision = 18, .Digits = 2, .Text = "0.00"},
      {.Name = "zero", .Value = 0, .Format = ffFixed, .Precision = 18, .Digits = 0, .Text = "0"},
      {.Name = "precision pads with zeros", .Value = 123.456L, .Format = ffFixed,
       .Precision = 5, .Digits = 4, .Text = "123.4600"},
      {.Name = "decimals clamped to 18", .Value = kRealThird, .Format = ffFixed, .Precision = 18,
       .Digits = 25, .Text = "0.333333333333484916"},
      {.Name = "18 integer digits", .Value = 123456789012345678.0L, .Format = ffFixed,
       .Precision = 18, .Digits = 2, .Text = "123456789012345678.00"},
      {.Name = "more integer digits than precision", .Value = 1e20L, .Format = ffFixed,
       .Precision = 18, .Digits = 2, .Text = "1E20"},
      {.Name = "precision limits integer digits", .Value = 123456, .Format = ffFixed,
       .Precision = 4, .Digits = 2, .Text = "1.235E5"},
      {.Name = "number", .Value = 1234, .Format = ffNumber, .Precision = 18, .Digits = 2,
       .Text = "1,234.00"},
      {.Name = "number negative", .Value = -1234567.875L, .Format = ffNumber, .Precision = 18,
       .Digits = 2, .Text = "-1,234,567.88"},
      {.Name = "number carry makes a group", .Value = 999.5L, .Format = ffNumber,
       .Precision = 18, .Digits = 0, .Text = "1,000"},
      {.Name = "number three digits", .Value = 100, .Format = ffNumber, .Precision = 18,
       .Digits = 0, .Text = "100"},
      {.Name = "number 18 digits", .Value = -123456789012345678.0L, .Format = ffNumber,
       .Precision = 18, .Digits = 1, .Text = "-123,456,789,012,345,678.0"},
      {.Name = "number large", .Value = -1e20L, .Format = ffNumber, .Precision = 18,
       .Digits = 2, .Text = "-1E20"},
      {.Name = "number small", .Value = 0.0625L, .Format = ffNumber, .Precision = 18,
       .Digits = 3, .Text = "0.063"},
  };
  ExpectAll(std::begin(cases), std::end(cases));
}

TEST_F(FloatToStrFTest, CurrencyDefaults) {
  // The pattern is chosen after rounding: -0.001 becomes 0.00 and takes the positive form without
  // parentheses. A number too large for the precision is written scientifically, but the symbol
  // and the parentheses still go round it.
  const FormatCase cases[] = {
      {.Name = "negative", .Value = -1234.5L, .Format = ffCurrency, .Precision = 18,
       .Digits = 2, .Text = "($1,234.50)"},
      {.Name = "positive", .Value = 1234.5L, .Format = ffCurrency, .Precision = 18, .Digits = 2,
       .Text = "$1,234.50"},
      {.Name = "zero", .Value = 0, .Format = ffCurrency, .Precision = 18, .Digits = 2,
       .Text = "$0.00"},
      {.Name = "rounds to zero", .Value = -0.001L, .Format = ffCurrency, .Precision = 18,
       .Digits = 2, .Text = "$0.00"},
      {.Name = "too large keeps the symbol", .Value = -1e20L, .Format = ffCurrency,
       .Precision = 15, .Digits = 2, .Text = "($1E20)"},
  };
  ExpectAll(std::begin(cases), std::end(cases));
}

TEST_F(FloatToStrFTest, EveryCurrencyFormat) {
  // The index is the value of CurrencyFormat.
  const char* const positive[] = {"$1,234.50", "1,234.50$", "$ 1,234.50", "1,234.50 $"};
  // The index is the value of NegCurrFormat, 0 to 15. The order must stay as it is, since the loop
  // below and the pattern numbers used in later tests depend on it.
  const char* const negative[] = {
      "($1,234.50)", "-$1,234.50",   "$-1,234.50",  "$1,234.50-",
      "(1,234.50$)", "-1,234.50$",   "1,234.50-$",  "1,234.50$-",
      "-1,234.50 $", "-$ 1,234.50",  "1,234.50 $-", "$ 1,234.50-",
      "$ -1,234.50", "1,234.50- $",  "($ 1,234.50)", "(1,234.50 $)"};
  // The int{f} in the message is needed because a std::uint8_t would be streamed as a character.
  for (std::uint8_t f = 0; f < 4; ++f) {
    Settings().CurrencyFormat = f;
    EXPECT_EQ(FloatToStrF(1234.5L, ffCurrency, 18, 2), positive[f]) << int{f};
  }
  for (std::uint8_t f = 0; f < 16; ++f) {
    Settings().NegCurrFormat = f;
    EXPECT_EQ(FloatToStrF(-1234.5L, ffCurrency, 18, 2), negative[f]) << int{f};
  }
  // A format number no locale gives falls back to the first pattern.
  Settings().CurrencyFormat = 9;
  Settings().NegCurrFormat = 40;
  EXPECT_EQ(FloatToStrF(1234.5L, ffCurrency, 18, 2), "$1,234.50");
  EXPECT_EQ(FloatToStrF(-1234.5L, ffCurrency, 18, 2), "($1,234.50)");
}

TEST_F(FloatToStrFTest, RegionalSeparatorsOfSeveralBytes) {
  FormatSettings& fs = Settings();
  fs.ThousandSeparator = "\u202F";  // narrow no-break space: three bytes in UTF-8
  fs.DecimalSeparator = ",";
  fs.CurrencyString = "\u20AC";
  // Pattern 3 puts the symbol behind the number after a blank, and pattern 8 does the same with a
  // leading minus.
  fs.CurrencyFormat = 3;
  fs.NegCurrFormat = 8;
  EXPECT_EQ(FloatToStrF(1234.5L, ffCurrency, 18, 2), "1\u202F234,50 \u20AC");
  EXPECT_EQ(FloatToStrF(-1234.5L, ffCurrency, 18, 2), "-1\u202F234,50 \u20AC");
  // The three-byte separator is inserted whole between the groups, once per gap.
  EXPECT_EQ(FloatToStrF(1234567, ffNumber, 18, 1), "1\u202F234\u202F567,0");
  // General format uses the regional decimal separator as well, and so does exponent format below.
  EXPECT_EQ(FloatToStrF(kRealTenth, ffGeneral, 18, 0), "0,100000000000022737");
  EXPECT_EQ(FloatToStrF(1234, ffExponent, 3, 2), "1,23E+03");
  fs.ThousandSeparator = "";
  EXPECT_EQ(FloatToStrF(1234567, ffNumber, 18, 0), "1234567");
}

// Combines what makes a text long: 18 integer digits, 18 decimals, the widest UTF-8 characters as
// separators and a pattern with parentheses and a blank. The result must still fit, so a change to
// a pattern or a limit has to keep FloatTextCapacity in step.
TEST_F(FloatToStrFTest, LongestTextFitsTheBuffer) {
  FormatSettings& fs = Settings();
  const std::string wide = "\U0001D7D9";  // four bytes
  fs.ThousandSeparator = wide + "x";      // only the first character is used
  fs.DecimalSeparator = wide;
  fs.CurrencyString.clear();
  // Twenty characters of four bytes, more than the formatter uses: the expected text below holds
  // the first twelve.
  for (int i = 0; i < 20; ++i) fs.CurrencyString += wide;
  fs.NegCurrFormat = 14;  // "($ 1)"
  // The extra 16 bytes are a guard zone. A write beyond the capacity lands there, where it can be
  // detected without damaging other memory.
  char buf[FloatTextCapacity + 16];
  std::memset(buf, '#', sizeof buf);
  // The function is given no size, so the buffer has to provide FloatTextCapacity bytes.
  const std::size_t n = FloatToStrF(buf, -123456789012345678.0L, ffCurrency, 18, 18);
  std::string cur;
  for (int i = 0; i < 12; ++i) cur += wide;
  // Five group separators and the decimal separator are in here, so these digits take 36 + 6 * 4 =
  // 60 bytes. With 48 for the currency symbol, two parentheses and a blank, the whole text has
  // 111.
  const std::string digits = "123" + wide + "456" + wide + "789" + wide + "012" + wide + "345" +
                             wide + "678" + wide + "000000000000000000";
  EXPECT_EQ(std::string(buf, n), "(" + cur + " " + digits + ")");
  // Strictly less, because the terminator needs a byte too and the returned length does not count
  // it.
  EXPECT_LT(n, FloatTextCapacity);
  EXPECT_EQ(buf[n], '\0');
  // The first byte past the capacity still holds the fill character.
  EXPECT_EQ(buf[FloatTextCapacity], '#');

  // Malformed UTF-8 (continuation bytes only) cannot stretch a separator either.
  fs.ThousandSeparator = std::string(100, '\x80');
  fs.DecimalSeparator = std::string(100, '\x80');
  fs.CurrencyString = std::string(300, '\x80');
  std::memset(buf, '#', sizeof buf);
  EXPECT_LT(FloatToStrF(buf, -123456789012345678.0L, ffCurrency, 18, 18), FloatTextCapacity);
  EXPECT_EQ(buf[FloatTextCapacity], '#');
}

TEST_F(FloatToStrFTest, NotANumberAndInfinity) {
  // The texts are the same in the five formats: no symbol, no padding, and a plain minus even in
  // currency, where a negative number would get parentheses.
  for (TFloatFormat f : {ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency}) {
    EXPECT_EQ(FloatToStrF(std::nanl(""), f, 18, 2), "NAN");
    EXPECT_EQ(FloatToStrF(HUGE_VALL, f, 18, 2), "INF");
    EXPECT_EQ(FloatToStrF(-HUGE_VALL, f, 18, 2), "-INF");
  }
}

// The straight path for values whose whole expansion fits against scaling and rounding
// every value, text for text: millions of values (integers about every power of ten and
// 2^64, halves down to 2^-30, Reals, zeros and their halfway neighbours) in every format,
// precision and number of decimals, under groupings of every kind.
TEST_F(FloatToStrFTest, StraightDigitsGiveTheTextsOfTheRounding) {
  struct Regional {
    const char* Thousand;
    int Group, Secondary;
    const char* Decimal;
    const char* Currency;
    int CurrencyFormat, NegCurrFormat;
  };
  // The rows mix group sizes, separators of one and of several bytes, and currency patterns with
  // the symbol on either side, so that both ways of producing digits meet the same variety of
  // layouts.
  const Regional regionals[] = {{",", 3, 3, ".", "$", 0, 0},
                                {".", 3, 2, ",", "EUR", 3, 8},
                                {"\u202F", 2, 0, "\u066B", "\u20AC", 1, 15},
                                {"", 3, 3, ".", "", 2, 4},
                                {",", 0, 0, ".", "$", 0, 1}};
  std::mt19937_64 rng(20261228);
  // 0.05, 0.005 and 9.995 are halves in decimal but not in binary, so the stored value lies a
  // little to one side and rounding must follow it. 0.125 is an exact half at two decimals.
  std::vector<long double> values = {0.0L, -0.0L, 0.5L, 0.05L, 0.005L, 9.995L, 0.125L, 1e18L, 1e18L - 1};
  for (int k = 0; k <= 19; ++k) {
    const long double p10 = std::pow(10.0L, static_cast<long double>(k));
    for (int d = -2; d <= 2; ++d) values.push_back(p10 + d);
    values.push_back(p10 / 2);
    // Gives values such as 499.5, which lie halfway between two integers and have to be rounded
    // when no decimals are asked for.
    values.push_back(p10 / 2 - 0.5L);
  }
  for (int i = 0; i < 60000; ++i) {
    const int bits = 1 + static_cast<int>(rng() % 64);
    const std::uint64_t m = bits == 64 ? rng() : rng() & ((1ULL << bits) - 1);
    // An odd mantissa with an exponent from -34 to 45, so the values run from many binary places
    // to whole numbers beyond 64 bits.
    values.push_back(std::ldexp(static_cast<long double>(m | 1), static_cast<int>(rng() % 80) - 34));
    values.push_back(static_cast<long double>(Real(std::ldexp(static_cast<double>(rng() >> 24), static_cast<int>(rng() % 60) - 40))));
  }
  char fast[FloatTextCapacity];
  char rounded[FloatTextCapacity];
  for (const Regional& r : regionals) {
    // Clears what the previous row set before the new one is applied.
    ResetSettings();
    FormatSettings& fs = Settings();
    fs.ThousandSeparator = r.Thousand;
    // The table holds plain int for readability; the settings are single bytes, hence the casts
    // here and below.
    fs.GroupSize = static_cast<std::uint8_t>(r.Group);
    fs.SecondaryGroupSize = static_cast<std::uint8_t>(r.Secondary);
    fs.DecimalSeparator = r.Decimal;
    fs.CurrencyString = r.Currency;
    fs.CurrencyFormat = static_cast<std::uint8_t>(r.CurrencyFormat);
    fs.NegCurrFormat = static_cast<std::uint8_t>(r.NegCurrFormat);
    for (const long double magnitude : values) {
      // Both signs are needed because they take different currency patterns, and because a
      // negative value that rounds to zero must lose its minus in both functions.
      for (const long double v : {magnitude, -magnitude}) {
        const auto format = static_cast<TFloatFormat>(rng() % 5);
        // One draw in four uses the full 18 digits, where expansions are most often kept whole;
        // the rest spread over 1 to 18.
        const int precision = rng() % 4 == 0 ? 18 : 1 + static_cast<int>(rng() % 18);
        // The random entry goes up to 19, one past the 18 decimals allowed, so the clamping is
        // compared as well.
        for (const int digits : {0, 2, static_cast<int>(rng() % 20)}) {
          const std::size_t n = FloatToStrF(fast, v, format, precision, digits);
          const std::size_t m = FloatToStrFRounded(rounded, v, format, precision, digits);
          // Compares by the returned lengths, so a wrong length counts as a difference even if the
          // characters agree.
          ASSERT_EQ(std::string(fast, n), std::string(rounded, m))
              << static_cast<double>(v) << " format " << format << " p=" << precision << " d=" << digits
              << " thousands \"" << r.Thousand << '"';
        }
      }
    }
  }
}

}  // namespace
}  // namespace calcora
