// Exact binary-to-decimal rounding.
//
// Sections: the value as integer times power of two (Decompose); floor(|v| * 10^s) in
// 128 bits (ScaledFloorFast) or, for values out of its reach, in a fixed-size big
// integer (ScaledFloorBig); the first n digits (TruncatedDigits); rounding on the first
// dropped digit (Round). Flow: ToDecimal / ToDecimalPlaces -> Decompose ->
// TruncatedDigits -> ScaledFloorFast | ScaledFloorBig -> Round.
//
// Truncating first and rounding on one more digit keeps the rounding exact: the exact
// value lies at or above the half-way point of the last kept place exactly when the
// first dropped digit of its (finite) decimal expansion is 5 or more.
#include "calcora/runtime/decimal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace calcora {

namespace {

__extension__ typedef unsigned __int128 U128;

constexpr int kMaxDigits = 20;  // precision 19 plus the digit that decides the rounding

template <int N, unsigned Base>
constexpr std::array<U128, N> PowerTable() {
  std::array<U128, N> t{};
  U128 p = 1;
  for (auto& x : t) {
    x = p;
    p *= Base;
  }
  return t;
}
constexpr auto kPow10 = PowerTable<39, 10>();  // 10^38 < 2^128
constexpr auto kPow5 = PowerTable<56, 5>();    // 5^55 < 2^128

int BitLength(std::uint64_t x) { return 64 - std::countl_zero(x); }
int BitLength(U128 x) {
  const auto high = static_cast<std::uint64_t>(x >> 64);
  return high ? 64 + BitLength(high) : BitLength(static_cast<std::uint64_t>(x));
}

// |v| = Mantissa * 2^Exponent with an odd Mantissa; Mantissa 0 for zero, NaN and infinity.
struct Binary {
  std::uint64_t Mantissa = 0;
  int Exponent = 0;
  bool Negative = false;
};

Binary Decompose(long double v) {
  Binary b;
#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
  // x87 extended: 64-bit mantissa with explicit integer bit, then 15-bit exponent and sign.
  // Read from the bits: cheaper than x87 compares on this hot path.
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &v, sizeof bytes);
  const int top = bytes[8] | (bytes[9] << 8);
  const int biased = top & 0x7FFF;
  b.Negative = (top & 0x8000) != 0;
  if (biased == 0x7FFF) return b;  // infinity or NaN
  std::memcpy(&b.Mantissa, bytes, 8);
  b.Exponent = (biased == 0 ? 1 : biased) - 16383 - 63;
#else
  static_assert(std::numeric_limits<long double>::digits <= 64, "mantissa must fit 64 bits");
  b.Negative = std::signbit(v);
  if (!std::isfinite(v) || v == 0) return b;
  int e = 0;
  const long double f = std::frexp(std::fabs(v), &e);  // [0.5, 1)
  b.Mantissa = static_cast<std::uint64_t>(std::ldexp(f, 64));
  b.Exponent = e - 64;
#endif
  if (b.Mantissa == 0) return b;
  const int zeros = std::countr_zero(b.Mantissa);
  b.Mantissa >>= zeros;
  b.Exponent += zeros;
  return b;
}

// floor(k * log10(2)) for |k| up to well beyond the long double range.
int FloorLog10Pow2(int k) {
  return static_cast<int>((static_cast<std::int64_t>(k) * 1292913986) >> 32);
}

// floor(m * 2^e * 10^s) when every step fits 128 bits; false otherwise.
bool ScaledFloorFast(std::uint64_t m, int e, int s, U128& out) {
  const int mbits = BitLength(m);
  if (s >= 0) {
    if (s >= static_cast<int>(kPow5.size()) || mbits + BitLength(kPow5[s]) > 128) return false;
    const U128 a = m * kPow5[s];
    const int shift = e + s;  // m * 10^s * 2^e = m * 5^s * 2^(e + s)
    if (shift >= 0) {
      if (BitLength(a) + shift > 128) return false;
      out = a << shift;
    } else {
      out = -shift >= 128 ? 0 : a >> -shift;
    }
    return true;
  }
  const int q = -s;
  if (q >= static_cast<int>(kPow10.size())) return false;
  U128 whole;
  if (e >= 0) {
    if (mbits + e > 128) return false;
    whole = static_cast<U128>(m) << e;
  } else {
    whole = -e >= 64 ? 0 : m >> -e;
  }
  out = whole / kPow10[q];  // floor(floor(x) / y) = floor(x / y) for positive y
  return true;
}

// An unsigned integer of up to 16640 bits: enough for any long double times the power
// of ten that brings it to 20 digits.
class BigUnsigned {
 public:
  explicit BigUnsigned(std::uint64_t v) {
    FLimb[0] = static_cast<std::uint32_t>(v);
    FLimb[1] = static_cast<std::uint32_t>(v >> 32);
    FSize = FLimb[1] ? 2 : 1;
  }

  void Multiply(std::uint32_t f) {
    std::uint64_t carry = 0;
    for (int i = 0; i < FSize; ++i) {
      const std::uint64_t p = static_cast<std::uint64_t>(FLimb[i]) * f + carry;
      FLimb[i] = static_cast<std::uint32_t>(p);
      carry = p >> 32;
    }
    if (carry) FLimb[FSize++] = static_cast<std::uint32_t>(carry);
  }

  // Divides in place; the remainder is not needed.
  void Divide(std::uint32_t d) {
    std::uint64_t rest = 0;
    for (int i = FSize - 1; i >= 0; --i) {
      const std::uint64_t cur = (rest << 32) | FLimb[i];
      FLimb[i] = static_cast<std::uint32_t>(cur / d);
      rest = cur % d;
    }
    while (FSize > 1 && FLimb[FSize - 1] == 0) --FSize;
  }

  void ShiftLeft(int bits) {
    const int words = bits / 32;
    const int rest = bits % 32;
    FLimb[FSize] = 0;
    for (int i = FSize; i >= 0; --i) {
      const std::uint32_t high = FLimb[i] << rest;
      const std::uint32_t low = (rest && i > 0) ? FLimb[i - 1] >> (32 - rest) : 0;
      FLimb[i + words] = high | low;
    }
    std::fill(FLimb.begin(), FLimb.begin() + words, 0U);
    FSize += words + 1;
    while (FSize > 1 && FLimb[FSize - 1] == 0) --FSize;
  }

  // floor(value / 2^from) mod 2^128.
  U128 BitsFrom(int from) const {
    U128 out = 0;
    for (int bit = 0; bit < 128; bit += 32) {
      const int pos = from + bit;
      const int word = pos / 32;
      const int rest = pos % 32;
      std::uint64_t two = Limb(word) | (static_cast<std::uint64_t>(Limb(word + 1)) << 32);
      out |= static_cast<U128>(static_cast<std::uint32_t>(two >> rest)) << bit;
    }
    return out;
  }

 private:
  std::uint32_t Limb(int i) const { return i < FSize ? FLimb[i] : 0; }

  static constexpr int kLimbs = 520;
  std::array<std::uint32_t, kLimbs> FLimb{};
  int FSize = 0;
};

// floor(m * 2^e * 10^s) for any finite long double; the result has at most 21 digits.
U128 ScaledFloorBig(std::uint64_t m, int e, int s) {
  constexpr std::uint32_t kPow5Step = 1220703125;  // 5^13
  constexpr std::uint32_t kPow10Step = 1000000000;  // 10^9
  BigUnsigned big(m);
  if (s >= 0) {
    for (int left = s; left > 0; left -= 13) {
      big.Multiply(left >= 13 ? kPow5Step : static_cast<std::uint32_t>(kPow5[left]));
    }
    const int shift = e + s;
    if (shift >= 0) {
      big.ShiftLeft(shift);
      return big.BitsFrom(0);
    }
    return big.BitsFrom(-shift);
  }
  if (e >= 0) {
    big.ShiftLeft(e);
  } else {
    big = BigUnsigned(-e >= 64 ? 0 : m >> -e);
  }
  for (int left = -s; left > 0; left -= 9) {
    big.Divide(left >= 9 ? kPow10Step : static_cast<std::uint32_t>(kPow10[left]));
  }
  return big.BitsFrom(0);
}

// The first `n` (2..20) decimal digits of |v| without rounding, and its decimal exponent.
struct Truncated {
  U128 Digits = 0;  // exactly n digits: floor(|v| * 10^(n - Exponent))
  int Exponent = 0;  // 10^(Exponent - 1) <= |v| < 10^Exponent
};

Truncated TruncatedDigits(const Binary& b, int n) {
  const int bits = BitLength(b.Mantissa) + b.Exponent;  // 2^(bits-1) <= |v| < 2^bits
  Truncated t;
  t.Exponent = FloorLog10Pow2(bits - 1) + 1;  // the exponent or one below it
  const int s = n - t.Exponent;
  if (!ScaledFloorFast(b.Mantissa, b.Exponent, s, t.Digits)) {
    t.Digits = ScaledFloorBig(b.Mantissa, b.Exponent, s);
  }
  if (t.Digits >= kPow10[n]) {  // the estimate was one low: one digit too many
    t.Digits = (t.Digits >> 64) ? t.Digits / 10 : static_cast<std::uint64_t>(t.Digits) / 10;
    ++t.Exponent;
  }
  return t;
}

// The first `keep` digits of the n-digit number `digits`, and the digit after them.
template <class U>
void Split(U digits, int n, int keep, std::uint64_t& head, int& next) {
  const U lead = keep == n - 1 ? digits : digits / static_cast<U>(kPow10[n - keep - 1]);
  head = static_cast<std::uint64_t>(lead / 10);
  next = static_cast<int>(lead % 10);
}

// Removes the trailing zeros of a nonzero `head`, counting them off `count`.
template <int Step>
void StripZerosBy(std::uint64_t& head, int& count) {
  constexpr auto kPower = static_cast<std::uint64_t>(kPow10[Step]);
  if (head % kPower == 0) {
    head /= kPower;
    count -= Step;
  }
}
void StripZeros(std::uint64_t& head, int& count) {
  StripZerosBy<16>(head, count);
  StripZerosBy<8>(head, count);
  StripZerosBy<4>(head, count);
  StripZerosBy<2>(head, count);
  StripZerosBy<1>(head, count);
}

// Writes the `count` digits of `head` into `out`, two at a time.
void WriteDigits(std::uint64_t head, int count, char* out) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  int i = count;
  while (i >= 2) {
    const auto pair = static_cast<unsigned>(head % 100);
    head /= 100;
    out[--i] = kPairs[2 * pair + 1];
    out[--i] = kPairs[2 * pair];
  }
  if (i == 1) out[0] = static_cast<char>('0' + head);
}

// The first `keep` (0..n-1) digits of `t`, a half away from zero, as DecimalDigits.
DecimalDigits Round(const Truncated& t, int n, int keep, bool negative) {
  DecimalDigits out;
  if (keep < 0) return out;  // below a tenth of the last place: rounds to zero
  std::uint64_t head = 0;
  int next = 0;
  if (t.Digits >> 64) {
    Split<U128>(t.Digits, n, keep, head, next);
  } else {
    Split<std::uint64_t>(static_cast<std::uint64_t>(t.Digits), n, keep, head, next);
  }
  int exponent = t.Exponent;
  int count = keep;
  if (next >= 5) ++head;
  if (head == static_cast<std::uint64_t>(kPow10[keep])) {  // 99.9 -> 100: one digit more
    head = 1;
    count = 1;
    ++exponent;
  }
  if (head == 0) return out;
  StripZeros(head, count);
  WriteDigits(head, count, out.Digits);
  out.Count = count;
  out.Exponent = exponent;
  out.Negative = negative;
  return out;
}

// A whole number of at most `precision` digits has nothing to round: its own digits,
// without the scaled truncation (a sheet of entered numbers is mostly such values).
bool WholeDigits(const Binary& b, int precision, DecimalDigits& out) {
  if (b.Exponent < 0 || BitLength(b.Mantissa) + b.Exponent > 63) return false;
  std::uint64_t head = b.Mantissa << b.Exponent;
  int count = 1;
  while (count < 19 && head >= static_cast<std::uint64_t>(kPow10[count])) ++count;
  if (count > precision) return false;
  out.Exponent = count;
  if (head % 10 == 0) StripZeros(head, count);
  WriteDigits(head, count, out.Digits);
  out.Count = count;
  out.Negative = b.Negative;
  return true;
}

}  // namespace

DecimalDigits ToDecimal(Extended v, int precision) {
  const Binary b = Decompose(v);
  if (b.Mantissa == 0) return {};
  const int p = std::clamp(precision, 1, kMaxDigits - 1);
  if (DecimalDigits whole; WholeDigits(b, p, whole)) return whole;
  return Round(TruncatedDigits(b, p + 1), p + 1, p, b.Negative);
}

DecimalDigits ToDecimalPlaces(Extended v, int precision, int decimals) {
  const Binary b = Decompose(v);
  if (b.Mantissa == 0) return {};
  const int p = std::clamp(precision, 1, kMaxDigits - 1);
  // Whole, it keeps every digit whatever the decimals.
  if (DecimalDigits whole; WholeDigits(b, p, whole)) return whole;
  const Truncated t = TruncatedDigits(b, p + 1);
  // Past the point: decimals; before it: Exponent digits (negative for 0.00ddd).
  const int keep = std::min<long long>(p, static_cast<long long>(t.Exponent) +
                                              std::clamp(decimals, 0, 100000));
  return Round(t, p + 1, keep, b.Negative);
}

}  // namespace calcora
