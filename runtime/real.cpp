#include "runtime/real.h"

#include <cmath>

#include "runtime/errors.h"

namespace calcora {

namespace {

constexpr long double kTwo40 = 1099511627776.0L;  // 2^40

// v rounded to 40 significant bits, a half away from zero, checked against the range.
double RoundToReal(long double v) {
  if (v == 0.0L) return 0.0;
  if (std::isnan(v)) throw EInvalidOp();
  if (std::isinf(v)) throw EOverflow();
  int exp = 0;
  const long double m = std::frexp(std::fabs(v), &exp);  // m in [0.5, 1)
  long double r = std::floor(m * kTwo40 + 0.5L);          // exact: 40 integer bits
  if (r == kTwo40) {
    r = kTwo40 / 2;
    ++exp;
  }
  // r * 2^(exp - 40); 2^39 <= r < 2^40, so the value is below 2^-128 when exp < -127
  // and at least 2^127 (beyond the largest real) when exp > 127.
  if (exp < -127) return 0.0;
  if (exp > 127) throw EOverflow();
  const double out = static_cast<double>(std::ldexp(r, exp - 40));
  return v < 0 ? -out : out;
}

}  // namespace

Real::Real(double v) : value_(RoundToReal(static_cast<long double>(v))) {}
Real::Real(Extended v) : value_(RoundToReal(v)) {}

const Real Real::Max{std::ldexp(static_cast<double>((1ULL << 40) - 1), 87), Exact{}};
const Real Real::MinPositive{std::ldexp(1.0, -128), Exact{}};

std::array<std::uint8_t, 6> Real::ToBytes() const {
  std::array<std::uint8_t, 6> b{};
  if (value_ == 0.0) return b;
  int exp = 0;
  const double m = std::frexp(std::fabs(value_), &exp);  // value = m * 2^exp
  b[0] = static_cast<std::uint8_t>(exp + 128);
  auto f = static_cast<std::uint64_t>(std::ldexp(m, 40)) - (1ULL << 39);  // 39-bit fraction
  for (int i = 1; i <= 5; ++i) {
    b[i] = static_cast<std::uint8_t>(f & 0xFF);
    f >>= 8;
  }
  if (value_ < 0) b[5] |= 0x80;
  return b;
}

Real Real::FromBytes(const std::array<std::uint8_t, 6>& b) {
  if (b[0] == 0) return Real{};
  std::uint64_t f = 0;
  for (int i = 5; i >= 1; --i) f = (f << 8) | b[i];
  const bool negative = (f >> 39) & 1;
  f &= (1ULL << 39) - 1;
  const double v = std::ldexp(static_cast<double>(f | (1ULL << 39)), b[0] - 129 - 39);
  return Real{negative ? -v : v, Exact{}};
}

}  // namespace calcora
