// Decimal digits of a binary floating-point value, rounded from its exact value.
// The shared core of FloatToStrF and of the evaluator's number text; exact integer
// arithmetic wherever the value allows it, no general printf on the common path.
#pragma once

#include <cstdint>

#include "calcora/runtime/export.h"
#include "calcora/runtime/real.h"

namespace calcora {

struct DecimalDigits {
  char Digits[20];   // '0'..'9', Digits[0] != '0' unless Count == 0 (the value 0)
  int Count = 0;     // significant digits, trailing zeros removed; 0 for the value 0
  int Exponent = 0;  // value = 0.d1d2...dCount * 10^Exponent
  bool Negative = false;  // set only for a value that did not round to zero
};

// |v| rounded to at most `precision` (1..19) significant decimal digits of its exact
// binary value, a half rounded away from zero; trailing zeros dropped.
// `v` must be finite: a NaN or an infinity gives Count 0, like the value 0.
// No allocation.
CALCORA_RUNTIME_EXPORT DecimalDigits ToDecimal(Extended v, int precision);

// The same, rounded once to at most `precision` significant digits and at most
// `decimals` (>= 0) digits after the decimal point (the fixed-point formats). A value
// below half of the last place gives Count 0 (and Negative false).
CALCORA_RUNTIME_EXPORT DecimalDigits ToDecimalPlaces(Extended v, int precision, int decimals);

// |v| = N / 10^Scale exactly with N below 10^precision (1..19): a value whose whole
// decimal expansion has at most `precision` digits (0 included: N 0, Negative false),
// which no rounding to that precision, nor to Scale or more decimals, changes. False
// for any other value, and for NaN and infinities.
struct ShortDecimal {
  std::uint64_t N = 0;
  int Scale = 0;
  bool Negative = false;
};
CALCORA_RUNTIME_EXPORT bool ToShortDecimal(Extended v, int precision, ShortDecimal& out);

// The same two, always by scaling the binary value and rounding on the first dropped
// digit; the two above take a shortcut for a value whose whole decimal expansion fits
// the digits kept. Tests compare the two ways.
CALCORA_RUNTIME_EXPORT DecimalDigits RoundedDecimal(Extended v, int precision);
CALCORA_RUNTIME_EXPORT DecimalDigits RoundedDecimalPlaces(Extended v, int precision, int decimals);

}  // namespace calcora
