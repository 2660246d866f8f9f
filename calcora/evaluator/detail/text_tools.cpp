// The evaluator's text tools.
//
// Sections: operator classes (IsExponentSign); clean-up and parentheses (NormaliseText,
// IsBalanced); reading numbers (TextToNumber: an exact fast path for up to 19 digits and
// small exponents, the library's correctly rounded conversion otherwise); writing numbers
// (TNumberText, on the exact digits of runtime's ToDecimal); operations and signs
// (HasOperator, CollapseSigns). No allocation anywhere.
#include "calcora/evaluator/detail/text_tools.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "calcora/runtime/decimal.h"

namespace calcora::detail {

namespace {

constexpr bool IsSign(char c) { return c == '+' || c == '-'; }
constexpr bool IsExponentMark(char c) { return c == 'e' || c == 'E'; }

}  // namespace

// ---- operator classes -------------------------------------------------------------

bool IsExponentSign(std::string_view s, std::size_t i) {
  if (i < 2 || i + 1 >= s.size() || !IsSign(s[i]) || !IsDigit(s[i + 1]) ||
      !IsExponentMark(s[i - 1])) {
    return false;
  }
  // The mantissa before the "E": digits and at most one ".", at least one digit, and
  // nothing but an operator or a parenthesis before it (else the "E" ends a name: a2e-1).
  std::size_t j = i - 1;
  bool digit = false;
  bool point = false;
  while (j > 0) {
    const char c = s[j - 1];
    if (IsDigit(c)) {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    --j;
  }
  return digit && (j == 0 || IsOperator(s[j - 1]) || s[j - 1] == '(' || s[j - 1] == ')');
}

// ---- clean-up and parentheses -----------------------------------------------------

namespace {

// Whether a digit after `c` begins a number rather than going on with a name ("a1,000"),
// a fraction ("1.234,567") or an exponent.
bool StartsNumberAfter(char c) {
  const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  return !letter && !IsDigit(c) && c != '.' && c != '_' && static_cast<unsigned char>(c) < 0x80;
}

// The end of the digit groups "," "ddd" that follow an integer part ending at `at`;
// `at` itself when there are none or when the grouping is broken (a "," followed by a
// digit that is not a whole group, as in 1,000,5 or 1,0000).
std::size_t GroupsEnd(const char* p, std::size_t n, std::size_t at) {
  std::size_t k = at;
  while (k + 3 < n && p[k] == ',' && IsDigit(p[k + 1]) && IsDigit(p[k + 2]) && IsDigit(p[k + 3]) &&
         (k + 4 == n || !IsDigit(p[k + 4]))) {
    k += 4;
  }
  if (k + 1 < n && p[k] == ',' && IsDigit(p[k + 1])) return at;
  return k;
}

}  // namespace

void NormaliseText(std::string_view text, TExprText& out) {
  out.Assign(text);  // the cut comes first, as assigning to a 255-character text would
  char* p = out.Data();
  // Without a blank or a comma there is nothing to take out (most formulas).
  std::size_t first = 0;
  while (first < out.Size() && p[first] != ' ' && p[first] != ',') ++first;
  if (first == out.Size()) return;
  std::size_t n = 0;
  for (std::size_t r = 0; r < out.Size(); ++r) {
    if (p[r] != ' ') p[n++] = p[r];
  }
  // Digit groups: 1,234,567.5 is 1234567.5 whatever the regional settings say.
  std::size_t w = 0;
  for (std::size_t r = 0; r < n;) {
    if (!IsDigit(p[r])) {
      p[w++] = p[r++];
      continue;
    }
    std::size_t end = r;
    while (end < n && IsDigit(p[end])) ++end;
    const bool number = r == 0 || StartsNumberAfter(p[r - 1]);
    const std::size_t groups = number && end - r <= 3 ? GroupsEnd(p, n, end) : end;
    if (groups == end) {
      // No digit groups: the digits of a name, a fraction or an exponent, or digits
      // grouped wrongly, stay as they are with every "," among them.
      while (r < n && (IsDigit(p[r]) || p[r] == ',')) p[w++] = p[r++];
      continue;
    }
    for (; r < groups; ++r) {
      if (p[r] != ',') p[w++] = p[r];
    }
  }
  out.Truncate(w);
}

bool IsBalanced(std::string_view s) {
  long depth = 0;
  for (const char c : s) {
    if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth < 0) {
      return false;  // a ")" before the "(" it would close
    }
  }
  return depth == 0;
}

// ---- reading numbers --------------------------------------------------------------

namespace {

constexpr int kMaxExponent = 4998;
constexpr int kFastDigits = 19;  // below 10^19 < 2^64: exact in an Extended
constexpr int kFastPower = 27;   // 10^27 = 2^27 * 5^27 with 5^27 < 2^64: exact too

constexpr Extended Pow10(int k) {
  Extended p = 1;
  while (k-- > 0) p *= 10;
  return p;
}

template <std::size_t... K>
constexpr auto MakePowers(std::index_sequence<K...>) {
  return std::array<Extended, sizeof...(K)>{Pow10(static_cast<int>(K))...};
}
constexpr auto kPow10 = MakePowers(std::make_index_sequence<kFastPower + 1>());

// What the scan of a number text found.
struct TScan {
  bool Negative = false;
  bool Nonzero = false;       // some digit is not 0
  bool Dropped = false;       // nonzero digits beyond the first 19 significant ones
  std::uint64_t Mantissa = 0; // the first up to 19 significant digits
  int Scale = 0;              // value = Mantissa * 10^(Scale + Exponent) unless Dropped
  int Order = 0;              // the value is 0.d1d2... * 10^(Order + Exponent)
  int Exponent = 0;           // the written exponent
  std::size_t Body = 0;       // where the digits start (after blanks and sign)
};

// Scans the digits with at most one "."; false when there is no digit or a second ".".
bool ScanMantissa(std::string_view s, std::size_t& i, TScan& t) {
  bool digit = false;
  bool point = false;
  int taken = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '.') {
      if (point) return false;
      point = true;
      continue;
    }
    if (!IsDigit(c)) break;
    digit = true;
    const int d = c - '0';
    if (!t.Nonzero && d == 0) {  // a leading zero
      if (point) --t.Scale, --t.Order;
      continue;
    }
    t.Nonzero = true;
    if (!point) ++t.Order;
    if (taken < kFastDigits) {
      t.Mantissa = t.Mantissa * 10 + static_cast<unsigned>(d);
      ++taken;
      if (point) --t.Scale;
    } else {
      t.Dropped |= d != 0;
      if (!point) ++t.Scale;
    }
  }
  return digit;
}

// Scans "E"/"e", an optional sign and the digits of an exponent within +-4998.
bool ScanExponent(std::string_view s, std::size_t& i, TScan& t) {
  if (i == s.size() || !IsExponentMark(s[i])) return true;
  ++i;
  bool negative = false;
  if (i < s.size() && IsSign(s[i])) negative = s[i++] == '-';
  const std::size_t first = i;
  int e = 0;
  for (; i < s.size() && IsDigit(s[i]); ++i) {
    if (e <= kMaxExponent) e = e * 10 + (s[i] - '0');
  }
  if (i == first || e > kMaxExponent) return false;
  t.Exponent = negative ? -e : e;
  return true;
}

// The correctly rounded Extended of the digits at `body`; false beyond its range.
bool ConvertSlowly(std::string_view body, const TScan& t, Extended& x) {
  const auto r = std::from_chars(body.data(), body.data() + body.size(), x,
                                 std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    if (t.Order + t.Exponent > 0) return false;  // beyond the Extended range
    x = 0;                                        // below it: far below the Real range too
    return true;
  }
  return r.ec == std::errc() && r.ptr == body.data() + body.size();
}

}  // namespace

bool TextToNumber(std::string_view s, Real& value) {
  value = Real();
  if (s.empty() || IsExponentMark(s[0])) return false;
  TScan t;
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  if (i < s.size() && IsSign(s[i])) t.Negative = s[i++] == '-';
  t.Body = i;
  if (!ScanMantissa(s, i, t) || !ScanExponent(s, i, t) || i != s.size()) return false;
  if (!t.Nonzero) return true;
  Extended x;
  const int e = t.Scale + t.Exponent;
  if (!t.Dropped && e >= -kFastPower && e <= kFastPower) {
    // One rounding of exact operands: the correctly rounded Extended.
    const auto m = static_cast<Extended>(t.Mantissa);
    x = e >= 0 ? m * kPow10[static_cast<std::size_t>(e)] : m / kPow10[static_cast<std::size_t>(-e)];
  } else if (!ConvertSlowly(s.substr(t.Body), t, x)) {
    return false;
  }
  value = Real(t.Negative ? -x : x);  // throws EOverflow beyond the Real range
  return true;
}

// ---- writing numbers --------------------------------------------------------------

namespace {

// Writes the decimal digits of n > 0 backwards, ending at `end`; returns the first.
char* WriteBackwards(std::uint64_t n, char* end) {
  do {
    *--end = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  return end;
}

}  // namespace

TNumberText::TNumberText(Real v, int precision) {
  const int p = precision < 1 ? 1 : (precision > 18 ? 18 : precision);
  // An integer of at most p digits is its own text; every Real below 2^63 converts
  // to std::int64_t exactly.
  const auto d64 = static_cast<double>(v);
  if (std::fabs(d64) < static_cast<double>(kPow10[static_cast<std::size_t>(p)])) {
    const auto n = static_cast<std::int64_t>(d64);
    if (static_cast<double>(n) == d64) {
      char digits[20];
      char* const end = digits + sizeof digits;
      const char* first = WriteBackwards(static_cast<std::uint64_t>(n < 0 ? -n : n), end);
      char* out = FText;
      if (n < 0) *out++ = '-';
      while (first != end) *out++ = *first++;
      FSize = static_cast<std::uint8_t>(out - FText);
      return;
    }
  }
  const DecimalDigits d = ToDecimal(static_cast<Extended>(v), p);
  char* out = FText;
  if (d.Count == 0) {
    *out++ = '0';
    FSize = 1;
    return;
  }
  if (d.Negative) *out++ = '-';
  const int x = d.Exponent;  // |v| = 0.d1d2... * 10^x
  if (x >= -3 && x <= p) {
    if (x > 0) {
      for (int k = 0; k < x; ++k) *out++ = k < d.Count ? d.Digits[k] : '0';
      if (d.Count > x) {
        *out++ = '.';
        for (int k = x; k < d.Count; ++k) *out++ = d.Digits[k];
      }
    } else {
      *out++ = '0';
      *out++ = '.';
      for (int k = 0; k < -x; ++k) *out++ = '0';
      for (int k = 0; k < d.Count; ++k) *out++ = d.Digits[k];
    }
  } else {
    *out++ = d.Digits[0];
    if (d.Count > 1) {
      *out++ = '.';
      for (int k = 1; k < d.Count; ++k) *out++ = d.Digits[k];
    }
    *out++ = 'E';
    if (x - 1 < 0) *out++ = '-';
    char digits[8];
    char* const end = digits + sizeof digits;
    for (const char* c = WriteBackwards(static_cast<std::uint64_t>(x - 1 < 0 ? 1 - x : x - 1), end);
         c != end; ++c) {
      *out++ = *c;
    }
  }
  FSize = static_cast<std::uint8_t>(out - FText);
}

// ---- operations and signs ---------------------------------------------------------

namespace {

// Index of c among the nine characters that count anywhere but at the end, or -1.
int NineIndex(char c) {
  switch (c) {
    case '+': return 0;
    case '-': return 1;
    case '/': return 2;
    case '<': return 3;
    case '>': return 4;
    case '=': return 5;
    case '*': return 6;
    case '^': return 7;
    case '%': return 8;
    default: return -1;
  }
}

bool HasSignPair(std::string_view s) {
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (IsSign(s[i]) && IsSign(s[i - 1])) return true;
  }
  return false;
}

}  // namespace

bool HasOperator(std::string_view s) {
  if (s.empty() || IsNumber(s)) return false;
  const std::size_t n = s.size();
  const std::size_t k = IsSign(s[0]) ? 1 : 0;
  // Only the first occurrence of each character counts. Positions p are 1-based in the
  // text after the leading sign.
  unsigned seen = 0;
  for (std::size_t j = k; j < n; ++j) {
    const int bit = NineIndex(s[j]);
    if (bit < 0 || (seen & (1U << bit)) != 0 || !IsOperatorAt(s, j)) continue;
    seen |= 1U << bit;
    const std::size_t p = j - k + 1;
    if (k < p && p < n) return true;
  }
  const std::size_t bang = s.find('!');
  return bang != std::string_view::npos && bang + 1 > k && bang + 1 == n;
}

void CollapseSigns(TExprText& s) {
  struct Pair {
    char First, Second;
    char Into;
  };
  static constexpr Pair kPairs[] = {{'+', '+', '+'}, {'+', '-', '-'}, {'-', '-', '+'}, {'-', '+', '-'}};
  while (HasSignPair(s.View())) {
    for (const Pair& pair : kPairs) {
      const char pattern[2] = {pair.First, pair.Second};
      const std::size_t at = s.View().find(std::string_view(pattern, 2));
      if (at != std::string_view::npos) s.Replace(at, 2, std::string_view(&pair.Into, 1));
    }
  }
}

}  // namespace calcora::detail
