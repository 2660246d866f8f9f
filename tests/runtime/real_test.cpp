/*
 * Checks the six-byte floating-point type Real from three sides: rounding on construction, the
 * errors for values it cannot hold, and its byte layout. The first two tests build values from
 * long double around each boundary, such as half of the last kept bit and both ends of the range.
 * The layout tests then compare ToBytes and FromBytes with fixed byte patterns, and with each
 * other over random values of both signs at each exponent from -128 to 126.
 */
#include "calcora/runtime/real.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "calcora/runtime/errors.h"

namespace calcora {
namespace {

struct RoundCase {
  const char* Name;
  long double In;
  double Out;
};

TEST(Real, RoundsToFortyBitsHalfAwayFromZero) {
  // The long double type makes ldexp and the sums work in extended precision. "Just below a half"
  // needs 63 fraction bits; in double it would round to the half itself and so round up.
  const long double one = 1;
  const RoundCase cases[] = {
      {.Name = "exact", .In = one, .Out = 1.0},
      {.Name = "last kept bit", .In = one + std::ldexp(one, -39), .Out = 1 + 0x1p-39},
      {.Name = "a half rounds up", .In = one + std::ldexp(one, -40), .Out = 1 + 0x1p-39},
      {.Name = "a negative half rounds down", .In = -(one + std::ldexp(one, -40)),
       .Out = -(1 + 0x1p-39)},
      {.Name = "below a half", .In = one + std::ldexp(one, -41), .Out = 1.0},
      {.Name = "just below a half", .In = one + std::ldexp(one, -40) - std::ldexp(one, -63),
       .Out = 1.0},
      {.Name = "above a half", .In = one + 3 * std::ldexp(one, -41), .Out = 1 + 0x1p-39},
      {.Name = "carry into the exponent", .In = 2 - std::ldexp(one, -41), .Out = 2.0},
      {.Name = "a tenth", .In = 0.1L, .Out = 0x1.999999999Ap-4},
      {.Name = "a third", .In = one / 3, .Out = 0x1.5555555556p-2},
      {.Name = "smallest", .In = std::ldexp(one, -128), .Out = 0x1p-128},
      {.Name = "rounds up to the smallest", .In = std::ldexp(one, -128) - std::ldexp(one, -170),
       .Out = 0x1p-128},
      {.Name = "below the range is zero", .In = std::ldexp(one, -129), .Out = 0.0},
      {.Name = "negative below the range is zero", .In = -std::ldexp(one, -140), .Out = 0.0},
      {.Name = "largest", .In = std::ldexp(std::ldexp(one, 40) - 1, 87), .Out = 0x1.fffffffffep126},
      {.Name = "rounds down to the largest",
       .In = std::ldexp(std::ldexp(one, 40) - 1, 87) + std::ldexp(one, 80),
       .Out = 0x1.fffffffffep126},
  };
  for (const auto& c : cases) {
    // A 40-bit significand fits in a double's 53 bits, so the cast is exact and equality is the
    // right check.
    EXPECT_EQ(static_cast<double>(Real(c.In)), c.Out) << c.Name;
  }
  EXPECT_EQ(static_cast<double>(Real(0.1)), 0x1.999999999Ap-4);  // from a double
  EXPECT_EQ(static_cast<double>(Real(-7)), -7.0);                // from an int
  EXPECT_EQ(Real::Max, Real(0x1.fffffffffep126));
  EXPECT_EQ(Real::MinPositive, Real(0x1p-128));
}

TEST(Real, OutOfRangeRaisesThePlatformErrors) {
  const long double one = 1;
  EXPECT_THROW(Real(std::ldexp(one, 127)), EOverflow);
  EXPECT_THROW(Real(-std::ldexp(one, 127)), EOverflow);
  EXPECT_THROW(Real(1e39L), EOverflow);
  // This is 2^127 - 2^86, halfway between the largest value and 2^127, so the tie carries out of
  // the range.
  EXPECT_THROW(Real(std::ldexp(std::ldexp(one, 40) - 0.5L, 87)), EOverflow);  // rounds up past it
  EXPECT_THROW(Real(std::numeric_limits<long double>::infinity()), EOverflow);
  EXPECT_THROW(Real(std::numeric_limits<long double>::quiet_NaN()), EInvalidOp);
  EXPECT_NO_THROW(Real(1.7e38L));
}

struct LayoutCase {
  const char* Name;
  double Value;
  // Exponent plus 129 comes first, then the fraction from its low byte up, with the sign in the
  // last byte's top bit. Ten is 1.25 * 2^3: 132 is 0x84, and the fraction .25 gives 0x20.
  std::array<std::uint8_t, 6> Bytes;
};

TEST(Real, SixByteLayout) {
  const LayoutCase cases[] = {
      {.Name = "zero", .Value = 0.0, .Bytes = {0, 0, 0, 0, 0, 0}},
      {.Name = "one", .Value = 1.0, .Bytes = {0x81, 0, 0, 0, 0, 0}},
      {.Name = "minus one", .Value = -1.0, .Bytes = {0x81, 0, 0, 0, 0, 0x80}},
      {.Name = "a half", .Value = 0.5, .Bytes = {0x80, 0, 0, 0, 0, 0}},
      {.Name = "ten", .Value = 10.0, .Bytes = {0x84, 0, 0, 0, 0, 0x20}},
      {.Name = "a tenth", .Value = 0.1, .Bytes = {0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}},
      {.Name = "largest", .Value = 0x1.fffffffffep126,
       .Bytes = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {.Name = "smallest", .Value = 0x1p-128, .Bytes = {0x01, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Real(c.Value).ToBytes(), c.Bytes) << c.Name;
    EXPECT_EQ(Real::FromBytes(c.Bytes), Real(c.Value)) << c.Name;
  }
  // A zero exponent byte means 0 whatever the other bytes hold.
  EXPECT_EQ(Real::FromBytes({0, 0x12, 0x34, 0x56, 0x78, 0xFF}), Real(0));
}

TEST(Real, LayoutRoundTripsEveryExponent) {
  std::mt19937_64 rng(42);
  for (int e = -128; e <= 126; ++e) {
    for (int i = 0; i < 20; ++i) {
      // Forty random bits with the top one set lie in [2^39, 2^40), so scaling by e - 39 gives
      // exponent e exactly and nothing is rounded.
      const long double mantissa = static_cast<long double>((rng() >> 24) | (1ULL << 39));
      const Real r(std::ldexp(i % 2 ? -mantissa : mantissa, e - 39));
      ASSERT_EQ(Real::FromBytes(r.ToBytes()), r) << e;
    }
  }
}

}  // namespace
}  // namespace calcora
