// Text conversions of the run-time library. Each has a try-form that answers
// yes/no and a throwing form that raises EConvertError with the platform's message.
#pragma once

#include <string_view>

#include "runtime/real.h"

namespace calcora {

// Text to float with the regional decimal separator: blanks around, optional sign,
// digits with at most one decimal separator (at least one digit), optional exponent.
// No thousands separators. The value beyond the Extended range is not converted.
bool TryStrToFloat(std::string_view text, Extended& value);
Extended StrToFloat(std::string_view text);

// The plain number conversion (always "." as decimal point, whatever the locale):
// optional leading blanks, optional sign, digits with at most one ".", at least one
// digit, optional "E"/"e" with an optional sign and digits; nothing may follow.
bool TryPlainNumber(std::string_view text, Extended& value);

// Text to a 32-bit integer: blanks around, optional sign, decimal digits.
bool TryStrToInt(std::string_view text, Longint& value);
Longint StrToInt(std::string_view text);

struct TDate {
  int Year = 0, Month = 0, Day = 0;
  friend bool operator==(const TDate&, const TDate&) = default;
};
struct TTime {
  int Hour = 0, Minute = 0, Second = 0;
  friend bool operator==(const TTime&, const TTime&) = default;
};

// Two or three numbers separated by the date separator, in the short date order;
// two numbers take the current year; a one- or two-digit year falls in the hundred
// years that start 50 years before the current year.
bool TryStrToDate(std::string_view text, TDate& date);
TDate StrToDate(std::string_view text);

// "h:m" or "h:m:s" with the time separator and an optional AM/PM suffix.
bool TryStrToTime(std::string_view text, TTime& time);
TTime StrToTime(std::string_view text);

// The year the two-digit-year window and the two-number form use; tests may pin it
// (0 restores the clock).
void SetCurrentYearForTesting(int year);
int CurrentYear();

}  // namespace calcora
