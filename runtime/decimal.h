// Decimal digits of a binary floating-point value, rounded from its exact value.
// The shared core of FloatToStrF and of the evaluator's number text; exact integer
// arithmetic wherever the value allows it, no general printf on the common path.
#pragma once

#include <cstdint>

#include "runtime/real.h"

namespace calcora {

struct DecimalDigits {
  char Digits[20];   // '0'..'9', Digits[0] != '0' unless Count == 0 (the value 0)
  int Count = 0;     // significant digits, trailing zeros removed; 0 for the value 0
  int Exponent = 0;  // value = 0.d1d2...dCount * 10^Exponent
  bool Negative = false;
};

// |v| rounded to at most `precision` (1..19) significant decimal digits of its exact
// binary value, a half rounded away from zero; trailing zeros dropped.
DecimalDigits ToDecimal(Extended v, int precision);

}  // namespace calcora
