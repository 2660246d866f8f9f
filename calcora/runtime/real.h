// Real: the 6-byte real of all arithmetic in Calcora (40-bit mantissa, exponent
// range 2^-128 .. (2 - 2^-39) * 2^126), and Extended, the 80-bit intermediate.
#pragma once

#include <array>
#include <cstdint>

#include "calcora/runtime/export.h"

namespace calcora {

using Extended = long double;  // x87 80-bit on x86-64: 64-bit mantissa
using Longint = std::int32_t;

class CALCORA_RUNTIME_EXPORT Real {
 public:
  static constexpr int MantissaBits = 40;

  constexpr Real() = default;  // 0
  // Rounds to 40 significant bits at the first dropped bit (a half away from zero).
  // A magnitude below 2^-128 becomes 0; one above (2 - 2^-39) * 2^126 throws EOverflow.
  Real(double v);    // NOLINT(google-explicit-constructor): a Real is made from numbers freely
  Real(Extended v);  // NOLINT(google-explicit-constructor)
  Real(int v) : Real(static_cast<double>(v)) {}  // NOLINT(google-explicit-constructor)

  // The value, exactly (every 6-byte real is a double and an Extended).
  explicit operator double() const { return FValue; }
  explicit operator Extended() const { return static_cast<Extended>(FValue); }

  // The stored 6-byte layout: byte 0 the biased exponent (bias 129, 0 means zero),
  // bytes 1..5 the 39-bit fraction least significant first, the top bit of byte 5 the sign.
  std::array<std::uint8_t, 6> ToBytes() const;
  static Real FromBytes(const std::array<std::uint8_t, 6>& bytes);  // the inverse of ToBytes

  friend bool operator==(Real a, Real b) { return a.FValue == b.FValue; }

  static const Real Max;       // (2 - 2^-39) * 2^126
  static const Real MinPositive;  // 2^-128

 private:
  struct Exact {};
  constexpr Real(double v, Exact) : FValue(v) {}
  double FValue = 0.0;  // every 6-byte real is exactly a double
};

}  // namespace calcora
