// FloatToStrF: a number as display text in one of five formats, with the regional
// settings of Settings().
#pragma once

#include <cstdint>
#include <string>

#include "calcora/runtime/export.h"
#include "calcora/runtime/real.h"

namespace calcora {

enum TFloatFormat : std::uint8_t { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// Room the char* form needs: 18 + 18 digits, up to eight thousands separators (groups
// of two digits at the least), the decimal separator (each at most 4 bytes), a currency
// string of at most 12 characters, sign, parentheses, blank and the closing NUL.
inline constexpr std::size_t FloatTextCapacity = 128;

// Precision is clamped to 1..18; Digits is the exponent's minimum digit count (0..4) for
// ffGeneral and ffExponent, and the number of decimals (0..18) for the other formats.
// A value that rounds to zero has no minus sign; NaN and infinities give "NAN", "INF",
// "-INF". Separators are the first character of the regional ones; the currency string
// is used up to its 12th character.
CALCORA_RUNTIME_EXPORT std::string FloatToStrF(Extended value, TFloatFormat format,
                                               int precision, int digits);

// The same written into `out` (at least FloatTextCapacity bytes), NUL-terminated;
// returns the length. No allocation.
CALCORA_RUNTIME_EXPORT std::size_t FloatToStrF(char* out, Extended value, TFloatFormat format,
                                               int precision, int digits);

// The same by scaling and rounding every value (FloatToStrF writes a value whose whole
// expansion fits the digits shown straight from them). Tests compare the two ways.
CALCORA_RUNTIME_EXPORT std::size_t FloatToStrFRounded(char* out, Extended value, TFloatFormat format,
                                                      int precision, int digits);

}  // namespace calcora
