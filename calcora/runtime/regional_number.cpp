// Reading a number in its regional form: what FloatToStrF shows in any of its formats,
// and what a person types with the same settings.
//
// Sections: the symbols of the settings and their typed stand-ins (Symbols); the scan
// of the decorations around the number and of its digits (TryReadRegionalNumber).
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "calcora/runtime/convert.h"
#include "calcora/runtime/format_settings.h"
#include "calcora/runtime/text.h"

namespace calcora {

namespace {

constexpr std::size_t kCurrencyChars = 12;  // as much of it as FloatToStrF writes

// Spaces of every width: a typed blank stands for a no-break one and the other way round.
constexpr std::string_view kSpaces[] = {" ", "\u00A0", "\u202F"};
// An apostrophe typed for the typographic one, and the other way round.
constexpr std::string_view kApostrophes[] = {"'", "\u2019"};

template <std::size_t N>
bool OneOf(const std::string_view (&set)[N], std::string_view s) {
  for (std::string_view x : set)  // the members are not empty: the first byte first
    if (x.size() == s.size() && x[0] == s[0] && x == s) return true;
  return false;
}

// A piece of the text at a position, if it is there; the position moves past it.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : FS(text) {}

  bool Take(std::string_view piece) {
    // The first byte decides most tries: a number's text is mostly digits.
    if (piece.empty() || FS.size() - FI < piece.size() || FS[FI] != piece[0] ||
        (piece.size() > 1 && FS.compare(FI + 1, piece.size() - 1, piece.substr(1)) != 0))
      return false;
    FI += piece.size();
    return true;
  }
  template <std::size_t N>
  std::string_view TakeOneOf(const std::string_view (&set)[N]) {
    for (std::string_view x : set)
      if (Take(x)) return x;
    return {};
  }
  bool TakeChar(char c) { return Take(std::string_view(&c, 1)); }
  void SkipBlanks() {
    while (!TakeOneOf(kSpaces).empty()) {
    }
  }
  bool Digit() const { return FI < FS.size() && FS[FI] >= '0' && FS[FI] <= '9'; }
  bool DigitAfter(std::size_t n) const {
    return FI + n < FS.size() && FS[FI + n] >= '0' && FS[FI + n] <= '9';
  }
  char Next() { return FS[FI++]; }
  bool AtEnd() const { return FI == FS.size(); }
  std::size_t Position() const { return FI; }
  void Rewind(std::size_t at) { FI = at; }

 private:
  std::string_view FS;
  std::size_t FI = 0;
};

struct Symbols {
  std::string_view Point;
  std::string_view Thousand;  // empty: no grouping
  std::string_view Currency;
  int Primary = 3;
  int Secondary = 3;
  enum TThousandKind : std::uint8_t { None, Space, Apostrophe, Other };
  TThousandKind ThousandKind = None;  // what Thousand is, worked out once

  // The thousands separator, or what a keyboard gives for it, at the cursor.
  bool TakeThousand(Cursor& c) const {
    switch (ThousandKind) {
      case None: return false;
      case Space: return !c.TakeOneOf(kSpaces).empty();
      case Apostrophe: return !c.TakeOneOf(kApostrophes).empty();
      case Other: break;
    }
    return c.Take(Thousand);
  }
};

Symbols RegionalSymbols() {
  const FormatSettings& fs = Settings();
  Symbols s;
  s.Point = FirstCharacter(fs.DecimalSeparator);
  if (s.Point.empty()) s.Point = ".";
  s.Thousand = FirstCharacter(fs.ThousandSeparator);
  if (s.Thousand == s.Point || fs.GroupSize == 0) s.Thousand = {};
  s.Currency = std::string_view(fs.CurrencyString).substr(0, CutLength(fs.CurrencyString, kCurrencyChars));
  s.ThousandKind = s.Thousand.empty()                 ? Symbols::None
                   : OneOf(kSpaces, s.Thousand)       ? Symbols::Space
                   : OneOf(kApostrophes, s.Thousand)  ? Symbols::Apostrophe
                                                      : Symbols::Other;
  // The group sizes FloatToStrF writes with.
  s.Primary = std::max<int>(fs.GroupSize, 2);
  s.Secondary = fs.SecondaryGroupSize == 0 ? s.Primary : std::max<int>(fs.SecondaryGroupSize, 2);
  return s;
}

// The integer digits, plain or grouped: with separators, the group before the point has
// `Primary` digits, each before it `Secondary`, the first 1 to `Secondary`. A separator
// counts only when a digit follows it. Appends the digits to `out`.
bool ScanInteger(Cursor& c, const Symbols& sym, std::string& out) {
  int groups = 0;
  int first = 0;  // digits in the first group
  int last = 0;   // digits in the group being read
  bool middleOk = true;
  for (;;) {
    while (c.Digit()) {
      out += c.Next();
      ++last;
    }
    const std::size_t before = c.Position();
    if (last == 0 || !sym.TakeThousand(c) || !c.Digit()) {
      c.Rewind(before);
      break;
    }
    if (groups == 0) {
      first = last;
    } else if (last != sym.Secondary) {
      middleOk = false;
    }
    ++groups;
    last = 0;
  }
  if (groups == 0) return true;
  return middleOk && first <= sym.Secondary && last == sym.Primary;
}

}  // namespace

bool TryReadRegionalNumber(std::string_view text, bool parentheses, std::string& plain) {
  const Symbols sym = RegionalSymbols();
  Cursor c(text);
  c.SkipBlanks();
  const bool open = parentheses && c.TakeChar('(');
  char sign = 0;
  bool currency = false;
  // Before the digits: a sign and the currency string, in either order; a blank may
  // follow the currency string.
  for (int k = 0; k < 2; ++k) {
    if (!sign && !open && (c.TakeChar('-') || c.TakeChar('+'))) {
      sign = text[c.Position() - 1];
    } else if (!currency && c.Take(sym.Currency)) {
      currency = true;
      c.SkipBlanks();
    } else {
      break;
    }
  }

  std::string number;
  if (sign == '-') number += '-';
  if (sign == '+') number += '+';
  const std::size_t digitsAt = number.size();
  if (!ScanInteger(c, sym, number)) return false;
  bool digits = number.size() > digitsAt;
  if (c.Take(sym.Point)) {
    number += sym.Point;
    while (c.Digit()) {
      number += c.Next();
      digits = true;
    }
  }
  if (!digits) return false;
  // An exponent: "E" or "e", an optional sign, digits; else the letter is not read here.
  const std::size_t mark = c.Position();
  if (c.TakeChar('E') || c.TakeChar('e')) {
    std::string exponent(1, text[mark]);
    if (c.TakeChar('+') || c.TakeChar('-')) exponent += text[c.Position() - 1];
    if (c.Digit()) {
      while (c.Digit()) exponent += c.Next();
      number += exponent;
    } else {
      c.Rewind(mark);
    }
  }

  // After the digits: the currency string (a blank may come before it) and a minus
  // sign, in either order; a minus here only in a currency text.
  bool trailingMinus = false;
  for (int k = 0; k < 2; ++k) {
    const std::size_t at = c.Position();
    c.SkipBlanks();
    if (!currency && c.Take(sym.Currency)) {
      currency = true;
    } else if (!sign && !open && !trailingMinus && c.TakeChar('-')) {
      trailingMinus = true;
    } else {
      c.Rewind(at);
      break;
    }
  }
  if (trailingMinus && !currency) return false;
  if (open && !c.TakeChar(')')) return false;
  c.SkipBlanks();
  if (!c.AtEnd()) return false;
  if (open || trailingMinus) number.insert(number.begin(), '-');
  plain = std::move(number);
  return true;
}

}  // namespace calcora
