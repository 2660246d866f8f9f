// Text conversions: numbers, integers, dates and times.
//
// Sections: blanks and the scanner shared by all forms (Scanner); decimal numbers
// (ScanDecimal, then FastValue or, for what it cannot do exactly, LibraryValue); integers;
// the current year and the date window; dates; times; the throwing forms.
// Flow: TryStrToFloat / TryPlainNumber -> ParseDecimal -> ScanDecimal -> FastValue |
// LibraryValue; TryStrToDate / TryStrToTime -> Scanner -> validity checks.
#include "calcora/runtime/convert.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cfloat>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <limits>
#include <string>

#include "calcora/runtime/errors.h"
#include "calcora/runtime/format_settings.h"
#include "calcora/runtime/text.h"

namespace calcora {

namespace {

bool IsBlank(char c) { return c == ' '; }
bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A separator of the regional settings: its first character, or `fallback` when empty.
std::string_view Separator(const std::string& setting, std::string_view fallback) {
  const std::string_view s = FirstCharacter(setting);
  return s.empty() ? fallback : s;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpCase(a[i]) != UpCase(b[i])) return false;
  }
  return true;
}

// Reads numbers and separators left to right; blanks before each item are skipped.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : FS(text) {}

  // An unsigned number of 1..9 digits; `digits` gets how many were written.
  bool Number(int& value, int& digits) {
    SkipBlanks();
    value = 0;
    digits = 0;
    while (FI < FS.size() && IsDigitChar(FS[FI])) {
      if (++digits > 9) return false;
      value = value * 10 + (FS[FI++] - '0');
    }
    return digits > 0;
  }

  // `token` next (letters compared without regard to ASCII case); consumed when found.
  bool Token(std::string_view token) {
    SkipBlanks();
    if (token.empty() || FS.size() - FI < token.size()) return false;
    if (!EqualsIgnoringAsciiCase(FS.substr(FI, token.size()), token)) return false;
    FI += token.size();
    return true;
  }

  bool AtEnd() {
    SkipBlanks();
    return FI == FS.size();
  }

 private:
  void SkipBlanks() {
    while (FI < FS.size() && IsBlank(FS[FI])) ++FI;
  }

  std::string_view FS;
  std::size_t FI = 0;
};

// ---- decimal numbers ----

// A syntactically valid number, with what the fast path needs: up to 19 significant
// digits as an integer and the power of ten that scales them.
struct Decimal {
  bool Negative = false;
  std::uint64_t Significand = 0;  // the first 19 significant digits
  long long Scale = 0;            // value = Significand * 10^Scale when Exact
  bool Exact = true;              // false when a nonzero digit lies past the 19th
  long long Magnitude = 0;        // the decimal exponent of the first significant digit
  bool AllZero = true;
};

// sign? digits* (point digits*)? ((E|e) sign? digits+)?, at least one mantissa digit,
// nothing else. `point` is the decimal separator (one or more bytes).
bool ScanDecimal(std::string_view s, std::string_view point, Decimal& d) {
  constexpr int kMaxSignificant = 19;       // 10^19 - 1 < 2^64
  constexpr long long kExponentCap = 1000000;  // far beyond any long double
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) d.Negative = s[i++] == '-';
  int significant = 0;
  int mantissaDigits = 0;
  long long intDigits = 0;  // integer digits from the first significant one on
  long long leadingFractionZeros = 0;
  bool afterPoint = false;
  while (i < s.size()) {
    if (IsDigitChar(s[i])) {
      const int digit = s[i++] - '0';
      ++mantissaDigits;
      if (d.AllZero && digit == 0) {
        if (afterPoint) {  // 0.05: the zero before the 5 lowers its place too
          ++leadingFractionZeros;
          --d.Scale;
        }
        continue;
      }
      d.AllZero = false;
      if (!afterPoint) ++intDigits;
      if (significant < kMaxSignificant) {
        d.Significand = d.Significand * 10 + static_cast<std::uint64_t>(digit);
        ++significant;
        if (afterPoint) --d.Scale;
      } else {
        if (!afterPoint) ++d.Scale;  // a dropped integer digit still scales the value
        if (digit != 0) d.Exact = false;
      }
    } else if (!afterPoint && s.substr(i, point.size()) == point) {
      afterPoint = true;
      i += point.size();
    } else {
      break;
    }
  }
  if (mantissaDigits == 0) return false;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
    ++i;
    bool negativeExponent = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negativeExponent = s[i++] == '-';
    long long exponent = 0;
    const std::size_t start = i;
    while (i < s.size() && IsDigitChar(s[i])) {
      exponent = std::min(exponent * 10 + (s[i++] - '0'), kExponentCap);
    }
    if (i == start) return false;
    if (negativeExponent) exponent = -exponent;
    d.Scale += exponent;
    d.Magnitude = exponent;
  }
  d.Magnitude += intDigits > 0 ? intDigits : -leadingFractionZeros;
  return i == s.size();
}

// Powers of ten that long double holds exactly (5^k < 2^mantissa bits).
constexpr int kExactPowers = LDBL_MANT_DIG >= 64 ? 28 : 23;
constexpr auto kPow10 = [] {
  std::array<long double, kExactPowers> t{};
  long double p = 1;
  for (auto& x : t) {
    x = p;
    p *= 10;
  }
  return t;
}();

// Exact operands and one rounding: the value correctly rounded, when the digits fit the
// mantissa and the power of ten is exact.
bool FastValue(const Decimal& d, Extended& value) {
  if (!d.Exact || d.Scale <= -kExactPowers || d.Scale >= kExactPowers) return false;
  if (LDBL_MANT_DIG < 64 && d.Significand >> LDBL_MANT_DIG) return false;
  const auto m = static_cast<long double>(d.Significand);
  value = d.Scale >= 0 ? m * kPow10[d.Scale] : m / kPow10[-d.Scale];
  if (d.Negative) value = -value;
  return true;
}

// The library's correctly rounded conversion of the number text with "." as its point;
// false when the value lies beyond the long double range (underflow gives 0).
bool LibraryValue(std::string_view s, std::string_view point, const Decimal& d,
                  Extended& value) {
  std::string ascii;
  ascii.reserve(s.size());
  std::size_t i = (!s.empty() && s[0] == '+') ? 1 : 0;  // from_chars takes no "+"
  while (i < s.size()) {
    if (point != "." && s.substr(i, point.size()) == point) {
      ascii += '.';
      i += point.size();
    } else {
      ascii += s[i++];
    }
  }
  const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  if (ec == std::errc::result_out_of_range) {
    if (d.Magnitude > 0) return false;
    value = d.Negative ? -0.0L : 0.0L;
    return true;
  }
  return ec == std::errc{} && end == ascii.data() + ascii.size();
}

bool ParseDecimal(std::string_view s, std::string_view point, Extended& value) {
  Decimal d;
  if (!ScanDecimal(s, point, d)) return false;
  if (d.AllZero) {
    value = d.Negative ? -0.0L : 0.0L;
    return true;
  }
  return FastValue(d, value) || LibraryValue(s, point, d, value);
}

// The regional symbols TryReadPlainRegionalNumber reads: single ASCII characters that
// cannot be mistaken for a digit, a sign or each other, and a currency string that no
// such text can hold (its first byte is none of them). Other settings: no fast reading.
struct PlainSymbols {
  char Point = '.';
  char Thousand = 0;  // 0: no grouping
  int Primary = 3, Secondary = 3;
};

constexpr auto kPlainSymbol = [] {
  std::array<bool, 256> t{};
  for (int c = '!'; c < 0x7F; ++c) t[static_cast<std::size_t>(c)] = true;
  for (const char c : std::string_view("0123456789+-Ee'()")) t[static_cast<unsigned char>(c)] = false;
  return t;
}();

bool IsPlainSymbol(char c) { return kPlainSymbol[static_cast<unsigned char>(c)]; }

bool PlainSymbolsOf(const FormatSettings& fs, PlainSymbols& sym) {
  if (fs.DecimalSeparator.size() != 1 || !IsPlainSymbol(fs.DecimalSeparator[0])) return false;
  sym.Point = fs.DecimalSeparator[0];
  if (fs.ThousandSeparator.size() > 1) return false;
  if (!fs.ThousandSeparator.empty() && fs.ThousandSeparator[0] != sym.Point && fs.GroupSize != 0) {
    if (!IsPlainSymbol(fs.ThousandSeparator[0])) return false;
    sym.Thousand = fs.ThousandSeparator[0];
    // The group sizes FloatToStrF writes with, as the regional reading checks them.
    sym.Primary = std::max<int>(fs.GroupSize, 2);
    sym.Secondary = fs.SecondaryGroupSize == 0 ? sym.Primary : std::max<int>(fs.SecondaryGroupSize, 2);
  }
  if (!fs.CurrencyString.empty()) {
    const char c = fs.CurrencyString[0];
    if (IsDigitChar(c) || c == '-' || c == '+' || c == sym.Point || c == sym.Thousand) return false;
  }
  return true;
}

// ---- the current year and the two-digit year window ----

std::atomic<int> g_pinnedYear{0};

int ClockYear() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return local.tm_year + 1900;
}

// A year written with one or two digits falls in the hundred years that start 50 years
// before the current year.
int ExpandYear(int year, int digitsWritten) {
  if (digitsWritten > 2) return year;
  const int start = CurrentYear() - 50;
  int full = start / 100 * 100 + year;
  if (full < start) full += 100;
  return full;
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

bool IsValidDate(const TDate& d) {
  return d.Year >= 1 && d.Year <= 9999 && d.Month >= 1 && d.Month <= 12 && d.Day >= 1 &&
         d.Day <= DaysInMonth(d.Year, d.Month);
}

}  // namespace

bool TryPlainNumber(std::string_view text, Extended& value) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return ParseDecimal(text, ".", value);
}

bool TryStrToFloat(std::string_view text, Extended& value) {
  return ParseDecimal(TrimBlanks(text), Separator(Settings().DecimalSeparator, "."), value);
}

Extended StrToFloat(std::string_view text) {
  Extended v = 0;
  if (!TryStrToFloat(text, v)) throw EConvertError::InvalidFloat(text);
  return v;
}

bool TryReadPlainRegionalNumber(std::string_view text, Extended& value, bool& grouped) {
  PlainSymbols sym;
  if (!PlainSymbolsOf(Settings(), sym)) return false;
  const char* at = text.data();
  const char* const end = at + text.size();
  Decimal d;
  if (at != end && *at == '-') {
    d.Negative = true;
    ++at;
  }
  // The digits as ScanDecimal takes them: up to 19 significant ones (the leading zeros
  // leave the number 0), the scale counted by the digits after the point.
  std::uint64_t n = 0;
  int significant = 0;
  const char* const first = at;
  // The integer digits, grouped as TryReadRegionalNumber accepts them: a separator
  // between two digits, the group before the point Primary digits, each before it
  // Secondary, the first 1 to Secondary.
  int groups = 0, firstGroup = 0, last = 0;
  bool middleOk = true;
  for (;;) {
    for (; at != end && IsDigitChar(*at); ++at, ++last) {
      n = n * 10 + static_cast<std::uint64_t>(*at - '0');
      significant += n != 0;
    }
    if (last == 0 || sym.Thousand == 0 || end - at < 2 || *at != sym.Thousand || !IsDigitChar(at[1])) break;
    if (groups == 0) {
      firstGroup = last;
    } else if (last != sym.Secondary) {
      middleOk = false;
    }
    ++groups;
    last = 0;
    ++at;
  }
  if (groups > 0 && (!middleOk || firstGroup > sym.Secondary || last != sym.Primary)) return false;
  const bool integerDigits = at != first;
  int fraction = 0;
  if (at != end && *at == sym.Point) {
    for (++at; at != end && IsDigitChar(*at); ++at, ++fraction) {
      n = n * 10 + static_cast<std::uint64_t>(*at - '0');
      significant += n != 0;
    }
  }
  // Anything more (blanks, an exponent, a currency string, a misplaced separator), no
  // digit, or more digits than the exact quotient takes: the general way.
  if (at != end || (!integerDigits && fraction == 0) || significant > 19) return false;
  grouped = groups > 0;
  if (n == 0) {
    value = d.Negative ? -0.0L : 0.0L;
    return true;
  }
  d.Significand = n;
  d.Scale = -fraction;
  d.AllZero = false;
  return FastValue(d, value);
}

bool TryStrToInt(std::string_view text, Longint& value) {
  std::string_view s = TrimBlanks(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return false;
  const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT32_MIN) : INT32_MAX;
  std::int64_t v = 0;
  for (const char c : s) {
    if (!IsDigitChar(c)) return false;
    v = v * 10 + (c - '0');
    if (v > limit) return false;
  }
  value = static_cast<Longint>(negative ? -v : v);
  return true;
}

Longint StrToInt(std::string_view text) {
  Longint v = 0;
  if (!TryStrToInt(text, v)) throw EConvertError::InvalidInteger(text);
  return v;
}

void SetCurrentYearForTesting(int year) { g_pinnedYear = year; }

int CurrentYear() {
  const int pinned = g_pinnedYear;
  return pinned ? pinned : ClockYear();
}

bool TryStrToDate(std::string_view text, TDate& date) {
  const FormatSettings& fs = Settings();
  const std::string_view sep = Separator(fs.DateSeparator, "/");
  Scanner scan(text);
  int n[3] = {};
  int digits[3] = {};
  if (!scan.Number(n[0], digits[0]) || !scan.Token(sep) || !scan.Number(n[1], digits[1])) {
    return false;
  }
  const bool withYear = scan.Token(sep);
  if ((withYear && !scan.Number(n[2], digits[2])) || !scan.AtEnd()) return false;

  // Where day, month and year stand; two numbers are month and day (day and month in
  // day-first order) of this year.
  struct Positions {
    int Day, Month, Year;
  };
  Positions at{.Day = 1, .Month = 0, .Year = 2};
  if (fs.ShortDateOrder == TDateOrder::DMY) {
    at = {.Day = 0, .Month = 1, .Year = 2};
  } else if (fs.ShortDateOrder == TDateOrder::YMD && withYear) {
    at = {.Day = 2, .Month = 1, .Year = 0};
  }
  TDate d;
  d.Day = n[at.Day];
  d.Month = n[at.Month];
  d.Year = withYear ? ExpandYear(n[at.Year], digits[at.Year]) : CurrentYear();
  if (!IsValidDate(d)) return false;
  date = d;
  return true;
}

TDate StrToDate(std::string_view text) {
  TDate d;
  if (!TryStrToDate(text, d)) throw EConvertError::InvalidDate(text);
  return d;
}

bool TryStrToTime(std::string_view text, TTime& time) {
  const FormatSettings& fs = Settings();
  const std::string_view sep = Separator(fs.TimeSeparator, ":");
  Scanner scan(text);
  TTime t;
  int digits = 0;
  if (!scan.Number(t.Hour, digits) || !scan.Token(sep) || !scan.Number(t.Minute, digits)) {
    return false;
  }
  if (scan.Token(sep) && !scan.Number(t.Second, digits)) return false;
  const bool am = scan.Token(fs.TimeAMString);
  const bool pm = !am && scan.Token(fs.TimePMString);
  if (!scan.AtEnd()) return false;
  if (am || pm) {
    if (t.Hour < 1 || t.Hour > 12) return false;
    t.Hour = t.Hour % 12 + (pm ? 12 : 0);  // 12 AM is midnight, 12 PM noon
  }
  if (t.Hour > 23 || t.Minute > 59 || t.Second > 59) return false;
  time = t;
  return true;
}

TTime StrToTime(std::string_view text) {
  TTime t;
  if (!TryStrToTime(text, t)) throw EConvertError::InvalidTime(text);
  return t;
}

}  // namespace calcora
