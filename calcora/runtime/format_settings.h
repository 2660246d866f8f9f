// Regional settings used by the number, date and time conversions. One object
// for the whole program; the application fills it from the system locale at start.
#pragma once

#include <cstdint>
#include <string>

#include "calcora/runtime/export.h"

namespace calcora {

enum class TDateOrder : std::uint8_t { MDY, DMY, YMD };

struct FormatSettings {
  // Each separator is one character, held as UTF-8 (a locale may use U+00A0 and the like).
  std::string ThousandSeparator = ",";
  // Digits in the group next to the decimal separator, and in each group before it
  // (3 and 2 give 12,34,567).
  std::uint8_t GroupSize = 3;
  std::uint8_t SecondaryGroupSize = 3;
  std::string DecimalSeparator = ".";
  std::string CurrencyString = "$";
  std::uint8_t CurrencyFormat = 0;     // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
  std::uint8_t NegCurrFormat = 0;      // 0 "($1)" .. 15 "(1 $)"
  std::string DateSeparator = "/";
  TDateOrder ShortDateOrder = TDateOrder::MDY;
  std::string TimeSeparator = ":";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  friend bool operator==(const FormatSettings&, const FormatSettings&) = default;
};

// The program-wide settings. Defaults as above (also what the C/POSIX locale gives).
CALCORA_RUNTIME_EXPORT FormatSettings& Settings();
// Restores the defaults (tests call this for a known state).
CALCORA_RUNTIME_EXPORT void ResetSettings();

}  // namespace calcora
