#include "calcora/runtime/real.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "calcora/runtime/errors.h"

namespace calcora {

namespace {

constexpr long double kTwo40 = 1099511627776.0L;  // 2^40

// v rounded to 40 significant bits, a half away from zero, checked against the range.
double RoundToRealPortable(long double v) {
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

// The same on the bits of a normal x87 extended (every Real is made here, and the
// evaluator makes several per operation); zeros, subnormals, infinities, NaNs and other
// formats take the portable path.
double RoundToReal(long double v) {
#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &v, sizeof bytes);
  std::uint64_t m = 0;  // the 64-bit mantissa, its integer bit on top
  std::memcpy(&m, bytes, sizeof m);
  const unsigned top = bytes[8] | (bytes[9] << 8);  // sign and 15-bit biased exponent
  const int biased = static_cast<int>(top & 0x7FFF);
  if (biased != 0 && biased != 0x7FFF && (m >> 63) != 0) {
    std::uint64_t r = (m >> 24) + ((m >> 23) & 1);  // 40 bits, rounded at the first dropped one
    int exp = biased - 16383;                       // 2^exp <= |v| < 2^(exp + 1)
    if (r >> 40) {
      r >>= 1;
      ++exp;
    }
    if (exp < -128) return 0.0;
    if (exp > 126) throw EOverflow();
    const std::uint64_t bits = (static_cast<std::uint64_t>(top >> 15) << 63) |
                               (static_cast<std::uint64_t>(exp + 1023) << 52) |
                               ((r << 13) & ((1ULL << 52) - 1));
    double out = 0;
    std::memcpy(&out, &bits, sizeof out);
    return out;
  }
#endif
  return RoundToRealPortable(v);
}

}  // namespace

Real::Real(double v) : FValue(RoundToReal(static_cast<long double>(v))) {}
Real::Real(Extended v) : FValue(RoundToReal(v)) {}

// Literal values: constant-initialised, so other translation units may use them while
// their own statics are being initialised.
constinit const Real Real::Max{0x1.fffffffffep126, Exact{}};  // (2^40 - 1) * 2^87
constinit const Real Real::MinPositive{0x1p-128, Exact{}};

std::array<std::uint8_t, 6> Real::ToBytes() const {
  std::array<std::uint8_t, 6> b{};
  if (FValue == 0.0) return b;
  int exp = 0;
  const double m = std::frexp(std::fabs(FValue), &exp);  // value = m * 2^exp
  b[0] = static_cast<std::uint8_t>(exp + 128);
  auto f = static_cast<std::uint64_t>(std::ldexp(m, 40)) - (1ULL << 39);  // 39-bit fraction
  for (int i = 1; i <= 5; ++i) {
    b[i] = static_cast<std::uint8_t>(f & 0xFF);
    f >>= 8;
  }
  if (FValue < 0) b[5] |= 0x80;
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
