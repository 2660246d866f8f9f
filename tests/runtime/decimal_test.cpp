/*
 * Checks the conversion of long doubles to a rounded string of decimal digits with an exponent,
 * where the value is 0.d1d2... times 10^Exponent. Tables give worked results for single cases. The
 * random tests then compare against two references: the exact decimal expansion printed by
 * snprintf and rounded as text by RoundText, and the library's general rounding functions, which
 * must agree with its shortcut. Fixed seeds keep the values the same from run to run.
 */
#include "calcora/runtime/decimal.h"
#include "calcora/runtime/real.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace calcora {
namespace {

// Count gives the length and no terminator is assumed. Zero has a Count of 0 and so gives an empty
// string.
std::string DigitsOf(const DecimalDigits& d) { return std::string(d.Digits, d.Count); }

// The exact decimal expansion of |v| (every binary fraction has a finite one):
// significant digits and the exponent with |v| = 0.d1d2... * 10^Exponent.
struct Exact {
  // Without trailing zeros, the form in which the conversion returns its digits; otherwise 12 and
  // 1200 would not compare equal.
  std::string Digits;
  int Exponent = 0;
};

// Prints in scientific form and takes the text apart. 1200 prints as 1.2000...e+03: the digits
// become 12 once the zeros are stripped, and the exponent 3 + 1 = 4, for 0.12 * 10^4. The sign is
// dropped, so callers check it themselves. Zero ends up with no digits.
Exact ExactOf(long double v) {
  // 16500 digits hold the whole expansion of any long double, the smallest subnormal included.
  std::vector<char> buf(17000);
  // One digit, the point, 16500 decimals, the exponent and the terminator stay well below the
  // 17000 bytes, so the text is not cut.
  std::snprintf(buf.data(), buf.size(), "%.16500Le", std::fabs(v));
  std::string s(buf.data());
  const auto e = s.find('e');
  Exact x;
  // Joins the digit before the point with those between the point and the e, leaving out the point
  // at index 1.
  x.Digits = s.substr(0, 1) + s.substr(2, e - 2);
  // The printed form has one digit before the point and this notation has none, hence the added 1.
  x.Exponent = std::stoi(s.substr(e + 1)) + 1;
  while (!x.Digits.empty() && x.Digits.back() == '0') x.Digits.pop_back();
  return x;
}

// The reference rounding, on the decimal text: keep `keep` digits, a half away from zero.
Exact RoundText(Exact x, int keep) {
  // The digit that decides would lie in the zeros before the first digit, so the value is under
  // half of the last place. An example is 0.0004 at two decimals: exponent -3, keep -1. Returning
  // here also keeps a negative index away from the digits.
  if (keep < 0) return {};
  // One digit is enough to decide because the text is exact: a 5 means at least a half, whatever
  // follows, and anything lower means less than a half. With keep = 0 the first digit itself
  // decides.
  const bool up = static_cast<int>(x.Digits.size()) > keep && x.Digits[keep] >= '5';
  // Takes the smaller size so that a short expansion is not filled up with null characters.
  x.Digits.resize(std::min<std::size_t>(x.Digits.size(), keep));
  if (up) {
    int i = keep - 1;
    while (i >= 0 && x.Digits[i] == '9') x.Digits[i--] = '0';
    // No digit is left to take the carry, either because the kept ones were all nines or because
    // none were kept. 9.875 to one digit goes from 9 to 10 and the exponent from 1 to 2; 0.5 to no
    // digits becomes 1 with exponent 1.
    if (i < 0) {
      x.Digits.insert(x.Digits.begin(), '1');
      ++x.Exponent;
    } else {
      ++x.Digits[i];
    }
  }
  while (!x.Digits.empty() && x.Digits.back() == '0') x.Digits.pop_back();
  // Gives a zero exponent along with no digits, instead of the exponent of the value that was
  // rounded away.
  if (x.Digits.empty()) return {};
  return x;
}

struct DecimalCase {
  const char* Name;
  long double Value;
  int Precision;
  const char* Digits;
  int Exponent;
};

TEST(ToDecimal, RoundsTheExactBinaryValue) {
  // The expected digits belong to the binary value, not to the decimal literal: a third narrowed
  // to Real agrees with 0.333... for twelve digits only. The halves show rounding away from zero,
  // with no preference for even digits. 2^64 - 1 at 19 digits drops a final 5 and so ends in 62
  // instead of 61. Precision is held to 1..19.
  const DecimalCase cases[] = {
      {.Name = "real third", .Value = static_cast<long double>(Real(1.0L / 3)), .Precision = 18,
       .Digits = "333333333333484916", .Exponent = 0},
      {.Name = "real tenth", .Value = static_cast<long double>(Real(0.1)), .Precision = 18,
       .Digits = "100000000000022737", .Exponent = 0},
      {.Name = "2^60", .Value = std::ldexp(1.0L, 60), .Precision = 18,
       .Digits = "115292150460684698", .Exponent = 19},
      {.Name = "2^-14", .Value = std::ldexp(1.0L, -14), .Precision = 18, .Digits = "6103515625",
       .Exponent = -4},
      {.Name = "real 0.00001", .Value = static_cast<long double>(Real(0.00001)), .Precision = 18,
       .Digits = "99999999999961231", .Exponent = -5},
      {.Name = "third at 15", .Value = static_cast<long double>(Real(1.0L / 3)), .Precision = 15,
       .Digits = "333333333333485", .Exponent = 0},
      {.Name = "integer", .Value = 1200, .Precision = 18, .Digits = "12", .Exponent = 4},
      {.Name = "a half rounds up", .Value = 0.125L, .Precision = 2, .Digits = "13", .Exponent = 0},
      {.Name = "a half of an even digit rounds up", .Value = 2.5L, .Precision = 1, .Digits = "3",
       .Exponent = 1},
      {.Name = "carry adds a digit", .Value = 9.875L, .Precision = 1, .Digits = "1", .Exponent = 2},
      {.Name = "carry within", .Value = 9.875L, .Precision = 2, .Digits = "99", .Exponent = 1},
      {.Name = "full 64-bit mantissa", .Value = 18446744073709551615.0L, .Precision = 19,
       .Digits = "1844674407370955162", .Exponent = 20},
      {.Name = "precision below 1 is 1", .Value = 0.25L, .Precision = 0, .Digits = "3",
       .Exponent = 0},
      {.Name = "precision above 19 is 19", .Value = 18446744073709551615.0L, .Precision = 40,
       .Digits = "1844674407370955162", .Exponent = 20},
      {.Name = "largest real", .Value = static_cast<long double>(Real::Max), .Precision = 18,
       .Digits = "170141183460314489", .Exponent = 39},
      {.Name = "smallest real", .Value = static_cast<long double>(Real::MinPositive),
       .Precision = 18, .Digits = "293873587705571877", .Exponent = -38},
  };
  for (const auto& c : cases) {
    const DecimalDigits d = ToDecimal(c.Value, c.Precision);
    EXPECT_EQ(DigitsOf(d), c.Digits) << c.Name;
    EXPECT_EQ(d.Exponent, c.Exponent) << c.Name;
    EXPECT_FALSE(d.Negative) << c.Name;
  }
}

TEST(ToDecimal, SignAndZero) {
  const DecimalDigits neg = ToDecimal(-std::ldexp(1.0L, 60), 18);
  EXPECT_TRUE(neg.Negative);
  EXPECT_EQ(DigitsOf(neg), "115292150460684698");

  // Negative zero compares equal to zero but has its sign bit set; the result must not carry that
  // sign on.
  for (long double zero : {0.0L, -0.0L}) {
    const DecimalDigits d = ToDecimal(zero, 18);
    EXPECT_EQ(d.Count, 0);
    EXPECT_EQ(d.Exponent, 0);
    EXPECT_FALSE(d.Negative);
  }
  // Infinity and NaN also come back without digits, just like zero, so a caller has to tell them
  // apart before it converts.
  EXPECT_EQ(ToDecimal(HUGE_VALL, 18).Count, 0);
  EXPECT_EQ(ToDecimal(std::nanl(""), 18).Count, 0);
}

struct PlacesCase {
  const char* Name;
  long double Value;
  int Precision;
  int Decimals;
  const char* Digits;
  int Exponent;
};

TEST(ToDecimalPlaces, RoundsOnceAtTheLastPlace) {
  // Two limits apply, Precision for the digits in total and Decimals for those after the point,
  // and the coarser one wins. 123.456 could keep 3 + 2 = 5 digits, but a precision of 4 gives
  // 1235. For 0.0625 at one decimal no digit is kept, yet the 6 rounds the first place up to 0.1.
  const PlacesCase cases[] = {
      {.Name = "decimals bound", .Value = 0.125L, .Precision = 18, .Decimals = 2, .Digits = "13",
       .Exponent = 0},
      {.Name = "precision bound", .Value = 123.456L, .Precision = 4, .Decimals = 2,
       .Digits = "1235", .Exponent = 3},
      {.Name = "rounds to one in the last place", .Value = 0.5L, .Precision = 18, .Decimals = 0,
       .Digits = "1", .Exponent = 1},
      {.Name = "first place from the digit after", .Value = 0.0625L, .Precision = 18,
       .Decimals = 1, .Digits = "1", .Exponent = 0},
      {.Name = "carry into the integer part", .Value = 999.5L, .Precision = 18, .Decimals = 0,
       .Digits = "1", .Exponent = 4},
      // One rounding, never two: 0.12499999... to 18 digits would be 0.125, then 0.13.
      {.Name = "no double rounding", .Value = std::nextafter(0.125L, 0.0L), .Precision = 18,
       .Decimals = 2, .Digits = "12", .Exponent = 0},
  };
  for (const auto& c : cases) {
    const DecimalDigits d = ToDecimalPlaces(c.Value, c.Precision, c.Decimals);
    EXPECT_EQ(DigitsOf(d), c.Digits) << c.Name;
    EXPECT_EQ(d.Exponent, c.Exponent) << c.Name;
  }
  // Values under half of the last place leave nothing, and then no minus either. Two decimals are
  // used for 0.004 and none for the others; the comparison is exact because both sides are the
  // same literal.
  for (long double small : {0.375L, -0.375L, 0.004L, -1e-30L}) {
    const DecimalDigits d = ToDecimalPlaces(small, 18, small == 0.004L ? 2 : 0);
    EXPECT_EQ(d.Count, 0) << static_cast<double>(small);
    EXPECT_FALSE(d.Negative) << static_cast<double>(small);
  }
}

// Compares with the exact expansion across the whole range: Reals (40-bit mantissa,
// exponent -128..127) and long doubles with a full mantissa down to the subnormals,
// so that both the 128-bit path and the big-integer path are covered.
TEST(ToDecimal, MatchesTheExactExpansionAcrossTheRange) {
  std::mt19937_64 rng(20240611);
  std::vector<long double> values;
  for (int i = 0; i < 3000; ++i) {
    const int e = static_cast<int>(rng() % 256) - 128;
    // The shift leaves 40 random bits, as many as a Real's mantissa has, and the scaling puts the
    // value below 2^e.
    const long double v = std::ldexp(static_cast<long double>(rng() >> 24), e - 40);
    values.push_back(static_cast<long double>(Real(v)));
  }
  for (int i = 0; i < 400; ++i) {
    const int e = static_cast<int>(rng() % 32829) - 16445;
    // Setting the top bit gives a full 64-bit mantissa, so the value lies at or above 2^e and
    // below 2^(e+1). With e from -16445 to 16383 this covers the whole exponent range; below
    // -16382 the result is subnormal and loses low bits, which is harmless since the expansion is
    // taken from the stored value.
    values.push_back(std::ldexp(static_cast<long double>(rng() | (1ULL << 63)), e - 63));
  }
  values.push_back(LDBL_MAX);
  values.push_back(LDBL_TRUE_MIN);
  values.push_back(LDBL_MIN);
  for (const long double v : values) {
    const Exact exact = ExactOf(v);
    const int precision = 1 + static_cast<int>(rng() % 19);
    const Exact want = RoundText(exact, precision);
    const DecimalDigits got = ToDecimal(v, precision);
    ASSERT_EQ(DigitsOf(got), want.Digits) << static_cast<double>(v) << " p=" << precision;
    ASSERT_EQ(got.Exponent, want.Exponent) << static_cast<double>(v) << " p=" << precision;

    const int decimals = static_cast<int>(rng() % 25);
    // The exponent counts the digits before the point, so exponent plus decimals is the number of
    // digits down to the last wanted place. For small values the sum is zero or negative, the
    // cases RoundText treats apart.
    const int keep = std::min(precision, exact.Exponent + decimals);
    const Exact wantPlaces = RoundText(exact, keep);
    // The same value goes through both functions, so an error in the limit on decimals shows even
    // where the plain rounding is right.
    const DecimalDigits places = ToDecimalPlaces(v, precision, decimals);
    ASSERT_EQ(DigitsOf(places), wantPlaces.Digits)
        << static_cast<double>(v) << " p=" << precision << " d=" << decimals;
    // When everything was rounded away there is no first digit for the exponent to place, so it is
    // not compared.
    if (places.Count) {
      ASSERT_EQ(places.Exponent, wantPlaces.Exponent);
    }
  }
}

// The shortcut for values whose whole expansion fits the digits kept against the
// general scaling and rounding, field by field, over millions of values around its
// edges: integers at every power of ten and at 2^64, values of few binary places
// (halves up to 2^-30, where 5^k leaves 64 bits), Reals of every exponent near the
// 28-decimal cut, each at every precision and with decimals on both sides of its own.
TEST(ToDecimal, ShortcutGivesTheDigitsOfTheGeneralRounding) {
  std::mt19937_64 rng(20261226);
  std::vector<long double> values;
  for (int k = 0; k <= 19; ++k) {
    long double p10 = 1;
    for (int i = 0; i < k; ++i) p10 *= 10;
    // The neighbours of a power of ten are where the number of digits changes, as between 999 and
    // 1000. For k = 0 this also yields zero and small negative values.
    for (long double d = -3; d <= 3; ++d) values.push_back(p10 + d);
    values.push_back(p10 / 2);
  }
  for (long double d = -3; d <= 3; ++d) values.push_back(std::ldexp(1.0L, 64) + d * 4096);
  for (int i = 0; i < 150000; ++i) {
    const int bits = 1 + static_cast<int>(rng() % 64);
    // A shift by 64 bits is undefined for a 64-bit type, so the full width is handled apart from
    // the mask.
    const std::uint64_t m = bits == 64 ? rng() : rng() & ((1ULL << bits) - 1);
    const int e = static_cast<int>(rng() % 100) - 40;
    // The lowest bit is set so that the exponent alone fixes the number of binary places: an odd m
    // with e = -30 has exactly 30. A trailing zero bit would make the value easier than intended.
    values.push_back(std::ldexp(static_cast<long double>(m | 1), e));
    values.push_back(static_cast<long double>(Real(std::ldexp(static_cast<double>(rng() >> 24), e - 20))));
  }
  values.push_back(LDBL_MAX);
  values.push_back(LDBL_TRUE_MIN);
  // The exponents may differ when there are no digits, since they then mean nothing; the sign has
  // to agree even so.
  const auto same = [](const DecimalDigits& a, const DecimalDigits& b) {
    return a.Count == b.Count && a.Negative == b.Negative && (a.Count == 0 || a.Exponent == b.Exponent) &&
           DigitsOf(a) == DigitsOf(b);
  };
  for (const long double magnitude : values) {
    for (const long double v : {magnitude, -magnitude}) {
      const int precision = 1 + static_cast<int>(rng() % 19);
      ASSERT_TRUE(same(ToDecimal(v, precision), RoundedDecimal(v, precision)))
          << static_cast<double>(v) << " p=" << precision;
      // The random entry runs from -1 to 28. For -1 no particular result is laid down, just that
      // both ways treat it alike.
      for (const int decimals : {0, 1, 2, static_cast<int>(rng() % 30) - 1}) {
        ASSERT_TRUE(same(ToDecimalPlaces(v, precision, decimals), RoundedDecimalPlaces(v, precision, decimals)))
            << static_cast<double>(v) << " p=" << precision << " d=" << decimals;
      }
    }
  }
}

// Whole numbers, which take the short way (no scaling): the same digits as the exact
// expansion at every precision, at the edges of the digit counts and of 64 bits too.
TEST(ToDecimal, WholeNumbersMatchTheExactExpansion) {
  std::mt19937_64 rng(20261226);
  // Edges of two kinds: numbers where a digit is added or the 18 and 19 digits kept are just
  // reached, and the powers of two where a signed or an unsigned 64-bit integer runs out. 2^64
  // itself no longer fits.
  std::vector<long double> values = {1, 9, 10, 99, 100, 1000, 123456789, 1e17L, 1e18L - 1, 1e18L,
                                     1e18L + 1, 1e19L - 1, 1e19L, std::ldexp(1.0L, 62),
                                     std::ldexp(1.0L, 63) - 1, std::ldexp(1.0L, 63),
                                     std::ldexp(1.0L, 64) - 1, std::ldexp(1.0L, 64)};
  for (int i = 0; i < 2000; ++i) {
    // The second draw decides how many bits remain, so short and long numbers both occur, and zero
    // can too.
    const std::uint64_t n = rng() >> (rng() % 64);
    const int zeros = static_cast<int>(rng() % 4);
    // Appends up to three zeros, which must be stripped from the digits and show in the exponent.
    // Products above 2^64 may be rounded, but they remain whole, and the reference is taken from
    // the rounded value.
    values.push_back(static_cast<long double>(n) * std::pow(10.0L, zeros));
  }
  for (const long double whole : values) {
    for (const long double v : {whole, -whole}) {
      const Exact exact = ExactOf(v);
      for (int precision = 1; precision <= 19; ++precision) {
        const Exact want = RoundText(exact, precision);
        const DecimalDigits got = ToDecimal(v, precision);
        ASSERT_EQ(DigitsOf(got), want.Digits) << static_cast<double>(v) << " p=" << precision;
        ASSERT_EQ(got.Exponent, want.Digits.empty() ? 0 : want.Exponent) << static_cast<double>(v);
        // The sign survives only together with a digit, so a zero from either side of the loop
        // must come back as not negative.
        ASSERT_EQ(got.Negative, v < 0 && got.Count > 0) << static_cast<double>(v);
        const int decimals = static_cast<int>(rng() % 4);
        const DecimalDigits places = ToDecimalPlaces(v, precision, decimals);
        // For a whole number the decimals cut nothing off, as the exponent already covers its
        // digits, so precision alone decides. The result must match ToDecimal's at this precision.
        const Exact wantPlaces = RoundText(exact, std::min(precision, exact.Exponent + decimals));
        ASSERT_EQ(DigitsOf(places), wantPlaces.Digits) << static_cast<double>(v) << " p=" << precision;
        if (places.Count) {
          ASSERT_EQ(places.Exponent, wantPlaces.Exponent) << static_cast<double>(v);
        }
      }
    }
  }
}

}  // namespace
}  // namespace calcora
