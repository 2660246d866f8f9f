// FloatToStrF: a number as display text.
//
// Sections: the bounded writer (Writer); the separators and currency string taken from
// the regional settings (Symbols); the layouts of the digits: fixed (WriteFixed),
// scientific (WriteScientific), general (WriteGeneral); the currency patterns
// (WriteCurrency); FloatToStrF itself.
// Flow: FloatToStrF -> ToDecimal | ToDecimalPlaces -> WriteGeneral | WriteScientific |
// WriteFixed, inside WriteCurrency for ffCurrency.
#include "calcora/runtime/float_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "calcora/runtime/decimal.h"
#include "calcora/runtime/format_settings.h"
#include "calcora/runtime/text.h"

namespace calcora {

namespace {

constexpr int kMaxPrecision = 18;
constexpr int kMaxDecimals = 18;
constexpr int kMaxExponentDigits = 4;
constexpr std::size_t kCurrencyChars = 12;  // keeps the text within FloatTextCapacity

// Appends to the caller's buffer; FloatTextCapacity bounds everything written.
class Writer {
 public:
  explicit Writer(char* out) : FBegin(out), FAt(out) {}
  void Put(char c) { *FAt++ = c; }
  // Short pieces: a plain loop beats a call of memcpy here.
  void Put(std::string_view s) {
    for (const char c : s) *FAt++ = c;
  }
  void Zeros(int n) {
    for (; n > 0; --n) *FAt++ = '0';
  }
  std::size_t Finish() {
    *FAt = '\0';
    return static_cast<std::size_t>(FAt - FBegin);
  }

 private:
  char* FBegin;
  char* FAt;
};

struct Symbols {
  std::string_view Thousand;
  std::string_view Decimal;
};

// The first `chars` characters of a setting: at most 4 bytes each, malformed or not, so
// the output never outgrows FloatTextCapacity.
std::string_view Leading(std::string_view text, std::size_t chars) {
  return text.substr(0, CutLength(text, chars));
}

Symbols RegionalSymbols() {
  const FormatSettings& fs = Settings();
  Symbols s;
  s.Thousand = Leading(fs.ThousandSeparator, 1);
  s.Decimal = Leading(fs.DecimalSeparator, 1);
  if (s.Decimal.empty()) s.Decimal = ".";  // a number without its point would read wrong
  return s;
}

// Digits `from` .. `to` - 1 of d, counted from its first significant digit; positions
// before it and after its last one are zeros.
void WriteDigits(Writer& w, const DecimalDigits& d, int from, int to) {
  if (from >= to) return;
  const int lead = std::clamp(0 - from, 0, to - from);
  w.Zeros(lead);
  from += lead;
  const int own = std::clamp(d.Count - from, 0, to - from);
  w.Put(std::string_view(d.Digits + from, static_cast<std::size_t>(own)));
  w.Zeros(to - from - own);
}

void WriteUnsigned(Writer& w, unsigned v, int minDigits) {
  char buf[12];
  int n = 0;
  do {
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  while (n < minDigits) buf[n++] = '0';
  while (n) w.Put(buf[--n]);
}

// The `whole` (> 0) integer digits, put(from, to) writing digits from..to - 1, grouped
// by `thousand` unless it is empty. The integer part has at most 18 digits.
template <class PutDigits>
void WriteWhole(Writer& w, int whole, std::string_view thousand, PutDigits put) {
  // Groups have at least two digits: two or fewer are never grouped.
  if (thousand.empty() || whole <= 2) {
    put(0, whole);
    return;
  }
  const FormatSettings& fs = Settings();
  // Groups of at least two digits keep the text within FloatTextCapacity.
  const int primary = fs.GroupSize == 0 ? 0 : std::max<int>(fs.GroupSize, 2);
  const int secondary = fs.SecondaryGroupSize == 0 ? primary : std::max<int>(fs.SecondaryGroupSize, 2);
  if (primary <= 0 || whole <= primary) {
    put(0, whole);
    return;
  }
  // The group next to the point has `primary` digits, each before it `secondary`, the
  // first 1 to `secondary`.
  int group = (whole - primary - 1) % secondary + 1;
  put(0, group);
  for (; group < whole - primary; group += secondary) {
    w.Put(thousand);
    put(group, group + secondary);
  }
  w.Put(thousand);
  put(whole - primary, whole);
}

// The integer part (at least "0"), grouped by `thousand` unless it is empty, then
// `point` and exactly `decimals` digits. The integer part has at most 18 digits.
void WriteFixed(Writer& w, const DecimalDigits& d, int decimals, std::string_view thousand,
                std::string_view point) {
  const int whole = std::max(d.Exponent, 0);
  if (whole == 0) {
    w.Put('0');
  } else {
    WriteWhole(w, whole, thousand, [&](int from, int to) { WriteDigits(w, d, from, to); });
  }
  if (decimals <= 0) return;
  w.Put(point);
  WriteDigits(w, d, d.Exponent, d.Exponent + decimals);
}

// WriteFixed for a value whose whole expansion fits (ToShortDecimal, Scale <= decimals):
// straight from the digits of N, nothing to round.
void WriteShortFixed(Writer& w, const ShortDecimal& s, int decimals, std::string_view thousand,
                     std::string_view point) {
  char digits[24];
  const int count = static_cast<int>(std::to_chars(digits, digits + sizeof digits, s.N).ptr - digits);
  const int whole = count - s.Scale;  // digits before the point; below 0: zeros after it
  if (whole <= 0) {
    w.Put('0');
  } else {
    WriteWhole(w, whole, thousand, [&](int from, int to) {
      w.Put(std::string_view(digits + from, static_cast<std::size_t>(to - from)));
    });
  }
  if (decimals <= 0) return;
  w.Put(point);
  const int lead = std::max(-whole, 0);
  const int own = count - std::max(whole, 0);
  w.Zeros(lead);
  w.Put(std::string_view(digits + (count - own), static_cast<std::size_t>(own)));
  w.Zeros(decimals - lead - own);
}

// d1[.d2...] with `mantissaDigits` digits, "E", the exponent's sign ("+" only when
// `plusSign`) and at least `expDigits` digits of it (never none).
void WriteScientific(Writer& w, const DecimalDigits& d, int mantissaDigits, bool plusSign,
                     int expDigits, std::string_view point) {
  WriteDigits(w, d, 0, 1);
  if (mantissaDigits > 1) {
    w.Put(point);
    WriteDigits(w, d, 1, mantissaDigits);
  }
  w.Put('E');
  const int e = d.Count ? d.Exponent - 1 : 0;
  if (e < 0) {
    w.Put('-');
  } else if (plusSign) {
    w.Put('+');
  }
  WriteUnsigned(w, static_cast<unsigned>(e < 0 ? -e : e), std::max(expDigits, 1));
}

// Fixed notation while the digits before the point fit the precision and the value is at
// least 0.00001; otherwise scientific. Trailing zeros and a bare point are never written.
void WriteGeneral(Writer& w, const DecimalDigits& d, int precision, int expDigits,
                  std::string_view point) {
  if (d.Count == 0) {
    w.Put('0');
  } else if (d.Exponent <= precision && d.Exponent >= -4) {
    WriteFixed(w, d, std::max(d.Count - d.Exponent, 0), {}, point);
  } else {
    WriteScientific(w, d, d.Count, false, expDigits, point);
  }
}

// '$' stands for the currency string and '1' for the number.
constexpr std::string_view kPositiveCurrency[] = {"$1", "1$", "$ 1", "1 $"};
constexpr std::string_view kNegativeCurrency[] = {
    "($1)", "-$1", "$-1", "$1-", "(1$)", "-1$", "1-$", "1$-",
    "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};

template <class Body>
void WriteCurrency(Writer& w, bool negative, std::string_view currency, const Body& body) {
  const FormatSettings& fs = Settings();
  // A format number out of range falls back to the first pattern.
  const std::size_t n = negative ? fs.NegCurrFormat : fs.CurrencyFormat;
  const std::string_view pattern =
      negative ? kNegativeCurrency[n < std::size(kNegativeCurrency) ? n : 0]
               : kPositiveCurrency[n < std::size(kPositiveCurrency) ? n : 0];
  for (const char c : pattern) {
    if (c == '$') {
      w.Put(currency);
    } else if (c == '1') {
      body();
    } else {
      w.Put(c);
    }
  }
}

// FloatToStrF; `shortcut`: values whose whole expansion fits the digits shown take the
// straight path (without it every value is scaled and rounded, which tests compare).
std::size_t Format(char* out, Extended value, TFloatFormat format, int precision, int digits,
                   bool shortcut) {
  Writer w(out);
  if (!std::isfinite(value)) {
    w.Put(std::isnan(value) ? "NAN" : value < 0 ? "-INF" : "INF");
    return w.Finish();
  }
  const int p = std::clamp(precision, 1, kMaxPrecision);
  const Symbols sym = RegionalSymbols();
  switch (format) {
    case ffExponent: {
      const DecimalDigits d = shortcut ? ToDecimal(value, p) : RoundedDecimal(value, p);
      if (d.Negative) w.Put('-');
      WriteScientific(w, d, p, true, std::clamp(digits, 0, kMaxExponentDigits), sym.Decimal);
      break;
    }
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
      const int decimals = std::clamp(digits, 0, kMaxDecimals);
      ShortDecimal s;
      const bool isShort = shortcut && ToShortDecimal(value, p, s) && s.Scale <= decimals;
      // With more integer digits than the precision this is ToDecimal(value, p): the
      // general form then shows the same digits.
      const DecimalDigits d = isShort ? DecimalDigits{}
                              : shortcut ? ToDecimalPlaces(value, p, decimals)
                                         : RoundedDecimalPlaces(value, p, decimals);
      const bool negative = isShort ? s.Negative : d.Negative;
      const std::string_view thousand = format == ffFixed ? std::string_view{} : sym.Thousand;
      const auto body = [&] {
        if (isShort) {
          WriteShortFixed(w, s, decimals, thousand, sym.Decimal);
        } else if (d.Exponent > p) {
          WriteGeneral(w, d, p, 0, sym.Decimal);
        } else {
          WriteFixed(w, d, decimals, thousand, sym.Decimal);
        }
      };
      if (format == ffCurrency) {
        WriteCurrency(w, negative, Leading(Settings().CurrencyString, kCurrencyChars), body);
      } else {
        if (negative) w.Put('-');
        body();
      }
      break;
    }
    case ffGeneral:
    default: {
      const DecimalDigits d = shortcut ? ToDecimal(value, p) : RoundedDecimal(value, p);
      if (d.Negative) w.Put('-');
      WriteGeneral(w, d, p, std::clamp(digits, 0, kMaxExponentDigits), sym.Decimal);
      break;
    }
  }
  return w.Finish();
}

}  // namespace

std::size_t FloatToStrF(char* out, Extended value, TFloatFormat format, int precision, int digits) {
  return Format(out, value, format, precision, digits, true);
}

std::size_t FloatToStrFRounded(char* out, Extended value, TFloatFormat format, int precision,
                               int digits) {
  return Format(out, value, format, precision, digits, false);
}

std::string FloatToStrF(Extended value, TFloatFormat format, int precision, int digits) {
  char buf[FloatTextCapacity];
  const std::size_t n = FloatToStrF(buf, value, format, precision, digits);
  return std::string(buf, n);
}

}  // namespace calcora
