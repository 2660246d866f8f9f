// FloatToStrF: a number as display text in one of five formats, with the regional
// settings of Settings().
#pragma once

#include <cstdint>
#include <string>

#include "runtime/real.h"

namespace calcora {

enum TFloatFormat : std::uint8_t { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// Precision is clamped to 1..18; Digits is the exponent's minimum digit count (0..4) for
// ffGeneral and ffExponent, and the number of decimals (0..18) for the other formats.
std::string FloatToStrF(Extended value, TFloatFormat format, int precision, int digits);

// The same written into `out` (at least 64 bytes); returns the length. No allocation.
std::size_t FloatToStrF(char* out, Extended value, TFloatFormat format, int precision, int digits);

}  // namespace calcora
