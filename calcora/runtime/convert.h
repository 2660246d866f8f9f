// Text conversions of the run-time library. Each has a try-form that answers
// yes/no (leaving its out-parameter alone on "no") and a throwing form that raises
// EConvertError with the platform's message. A blank is the space character.
#pragma once

#include <string>
#include <string_view>

#include "calcora/runtime/export.h"
#include "calcora/runtime/real.h"

namespace calcora {

// Text to float with the regional decimal separator: blanks around, optional sign,
// digits with at most one decimal separator (at least one digit), optional "E"/"e" with
// an optional sign and digits. No thousands separators. The value is correctly rounded
// to Extended; one beyond the Extended range is not converted, one too small for it
// gives 0.
CALCORA_RUNTIME_EXPORT bool TryStrToFloat(std::string_view text, Extended& value);
CALCORA_RUNTIME_EXPORT Extended StrToFloat(std::string_view text);

// The plain number conversion (always "." as decimal point, whatever the locale):
// optional leading blanks, optional sign, digits with at most one ".", at least one
// digit, optional "E"/"e" with an optional sign and digits; nothing may follow.
// Range as TryStrToFloat. No allocation unless the text has more than 19 significant
// digits or an exponent beyond 10^±27.
CALCORA_RUNTIME_EXPORT bool TryPlainNumber(std::string_view text, Extended& value);

// A number in its regional form, as FloatToStrF shows it in any format or as a person
// types it with the same settings: blanks around; an optional sign; the currency string
// before or after the digits (a blank between them allowed), with the sign on either
// side of it and a minus after the digits only in a currency text; with `parentheses`,
// parentheses around for a negative number instead of a sign; the integer digits plain
// or grouped by the thousands separator exactly where the group sizes put it (a blank
// of any width stands for a space-like separator, "'" for U+2019); at most one decimal
// separator; at least one digit; an optional "E"/"e" with an optional sign and digits.
// `plain` gets the number as TryStrToFloat reads it: the sign ("-" for parentheses or a
// minus after the digits), the digits, the decimal separator and fraction, the exponent,
// all as written. Answers false for anything else and leaves `plain` alone.
CALCORA_RUNTIME_EXPORT bool TryReadRegionalNumber(std::string_view text, bool parentheses,
                                                  std::string& plain);

// The plainest regional form of a number, read fast: an optional minus, digits plain or
// grouped by the thousands separator exactly as TryReadRegionalNumber accepts them, an
// optional decimal separator and digits; nothing else, not even a blank. For such a
// text (with single ASCII separators, and a currency string that cannot occur in it)
// `value` gets what TryStrToFloat gives for TryReadRegionalNumber's plain text, and
// `grouped` whether a separator was taken out. False for any other text, `value` left
// alone: the caller reads it the general way.
CALCORA_RUNTIME_EXPORT bool TryReadPlainRegionalNumber(std::string_view text, Extended& value,
                                                       bool& grouped);

// Text to a 32-bit integer: blanks around, optional sign, decimal digits; a value
// outside -2147483648..2147483647 is not converted.
CALCORA_RUNTIME_EXPORT bool TryStrToInt(std::string_view text, Longint& value);
CALCORA_RUNTIME_EXPORT Longint StrToInt(std::string_view text);

struct TDate {
  int Year = 0, Month = 0, Day = 0;
  friend bool operator==(const TDate&, const TDate&) = default;
};
struct TTime {
  int Hour = 0, Minute = 0, Second = 0;
  friend bool operator==(const TTime&, const TTime&) = default;
};

// Two or three unsigned numbers separated by the date separator, in the short date
// order (two numbers: month and day, or day and month for day-first order, of the
// current year); blanks allowed around each number. A one- or two-digit year falls in
// the hundred years that start 50 years before the current year. Month 1..12, a day of
// that month (Gregorian leap years), year 1..9999.
CALCORA_RUNTIME_EXPORT bool TryStrToDate(std::string_view text, TDate& date);
CALCORA_RUNTIME_EXPORT TDate StrToDate(std::string_view text);

// "h:m" or "h:m:s" with the time separator and an optional suffix, the AM or PM string
// of the settings (ASCII letters in any case; then h is 1..12, 12 AM being 0:00);
// blanks allowed around each part. h 0..23, m and s 0..59. Hour is given 0..23.
CALCORA_RUNTIME_EXPORT bool TryStrToTime(std::string_view text, TTime& time);
CALCORA_RUNTIME_EXPORT TTime StrToTime(std::string_view text);

// The year the two-digit-year window and the two-number form use; tests may pin it
// (0 restores the clock).
CALCORA_RUNTIME_EXPORT void SetCurrentYearForTesting(int year);
CALCORA_RUNTIME_EXPORT int CurrentYear();

}  // namespace calcora
