// Formulas between the grid's language and the spreadsheet's. Going out, a formula is
// parsed the spreadsheet's way and computed so over the cells' shown values: only one
// that computes what the grid showed is written as a formula (the grid's evaluator has
// rules of its own, such as the integer power, that no spreadsheet shares). Coming in,
// only what the grid's language says the same way is translated.
#include <algorithm>
#include <cmath>

#include "calcora/grid/sheet_file_p.h"
#include "calcora/runtime/convert.h"
#include "calcora/runtime/text.h"

namespace calcora::sheet_file {

namespace {

// ASCII only and independent of the locale, so a byte of a multi-byte UTF-8 character matches
// neither test and makes Tokenize refuse the formula.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

// A cell name's column and row counted from the first scrollable cell; false when the
// name is not letters then digits.
bool CellOfName(std::string_view name, Longint& col, Longint& row) {
  std::size_t i = 0;
  std::int64_t c = 0;
  while (i < name.size() && IsLetter(name[i])) {
    // Column letters count in base 26 without a zero digit: "AB3" gives 1 * 26 + 2 = 28, stored as
    // column 27, with row 2. Both results are counted from 0.
    c = c * 26 + (UpCase(name[i]) - 'A' + 1);
    // The limits here and on the row stop a long name before the sums can overflow; such a name is
    // then no cell at all. The outputs are set only on success.
    if (c > 1 << 20) return false;
    ++i;
  }
  if (i == 0 || i == name.size()) return false;
  std::int64_t r = 0;
  for (std::size_t k = i; k < name.size(); ++k) {
    if (!IsDigitChar(name[k])) return false;
    r = r * 10 + (name[k] - '0');
    if (r > 1 << 24) return false;
  }
  if (r < 1) return false;
  col = static_cast<Longint>(c - 1);
  row = static_cast<Longint>(r - 1);
  return true;
}

// The list closes with an End token with empty text, so the parser can look at the next token
// without checking bounds.
struct TToken {
  enum Kind { Number, Name, Op, End } kind;
  std::string text;
};

// Our formula's tokens; false for a character with no counterpart.
bool Tokenize(std::string_view s, std::vector<TToken>& out) {
  for (std::size_t i = 0; i < s.size();) {
    const char ch = s[i];
    if (ch == ' ') {
      ++i;
    } else if (IsDigitChar(ch) || ch == '.') {
      std::size_t j = i;
      while (j < s.size() && (IsDigitChar(s[j]) || s[j] == '.')) ++j;
      // An exponent belongs to the number only when a digit follows: "2e3" is one token, while
      // "2e" is the number "2" and then the name "e".
      if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
        std::size_t k = j + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        if (k < s.size() && IsDigitChar(s[k])) {
          while (k < s.size() && IsDigitChar(s[k])) ++k;
          j = k;
        }
      }
      out.push_back({TToken::Number, std::string(s.substr(i, j - i))});
      i = j;
    } else if (IsLetter(ch)) {
      std::size_t j = i;
      while (j < s.size() && (IsLetter(s[j]) || IsDigitChar(s[j]))) ++j;
      out.push_back({TToken::Name, std::string(s.substr(i, j - i))});
      i = j;
    } else if (std::string_view("+-*/^()=<>").find(ch) != std::string_view::npos) {
      // Operators are single characters. "<=" becomes "<" and "=", and the parser then fails
      // because no operand starts with "=".
      out.push_back({TToken::Op, std::string(1, ch)});
      ++i;
    } else {
      return false;
    }
  }
  out.push_back({TToken::End, {}});
  return true;
}

// Thrown anywhere in the parse to give up on the formula; ToSpreadsheetFormula turns it into an
// empty result.
struct TFail {};

// Parses with the spreadsheet's precedence, writes the spreadsheet's text and computes
// its value.
class TOutbound {
 public:
  // The cell lookup is kept by reference and must outlive the parser. The position is never reset,
  // so one object parses one formula.
  TOutbound(std::vector<TToken> tokens, const TCellNumber& cell) : FTokens(std::move(tokens)), FCell(cell) {}

  // Each level returns a pair, the spreadsheet text and its value, built in step from the same
  // tokens. Tokens left over after the outermost level, as in "a1=b1=c1", mean failure.
  std::pair<std::string, double> Whole() {
    auto result = Comparison();
    if (Peek().kind != TToken::End) throw TFail{};
    return result;
  }

 private:
  const TToken& Peek() const { return FTokens[FAt]; }
  bool IsOp(const char* op) const { return Peek().kind == TToken::Op && Peek().text == op; }
  TToken Take() { return FTokens[FAt++]; }

  // The loosest level, and it takes one comparison without chaining. The result is a number, 1 or
  // 0, hence the IF: "a1>2" with 3 in a1 gives "IF(A1>2,1,0)" and 1.
  std::pair<std::string, double> Comparison() {
    auto left = Additive();
    if (IsOp("=") || IsOp("<") || IsOp(">")) {
      const std::string op = Take().text;
      auto right = Additive();
      const bool yes = op == "=" ? left.second == right.second
                       : op == "<" ? left.second < right.second
                                   : left.second > right.second;
      return {"IF(" + left.first + op + right.first + ",1,0)", yes ? 1.0 : 0.0};
    }
    return left;
  }

  std::pair<std::string, double> Additive() {
    auto left = Term();
    while (IsOp("+") || IsOp("-")) {
      const std::string op = Take().text;
      auto right = Term();
      left = {left.first + op + right.first,
              op == "+" ? left.second + right.second : left.second - right.second};
    }
    return left;
  }

  std::pair<std::string, double> Term() {
    auto left = Power();
    for (;;) {
      // A group against a number, a name or a group multiplies, as the grid reads it.
      const bool implicit = Peek().kind != TToken::End && FAt > 0 &&
                            ((IsOp("(") && FTokens[FAt - 1].kind != TToken::Op) ||
                             (FTokens[FAt - 1].text == ")" && FTokens[FAt - 1].kind == TToken::Op &&
                              (Peek().kind == TToken::Number || Peek().kind == TToken::Name || IsOp("("))));
      if (!implicit && !IsOp("*") && !IsOp("/")) return left;
      const std::string op = implicit ? "*" : Take().text;
      auto right = Power();
      if (op == "/" && right.second == 0) throw TFail{};
      left = {left.first + op + right.first,
              op == "*" ? left.second * right.second : left.second / right.second};
    }
  }

  // Powers group from the left and the sign binds tighter than "^", as in the spreadsheet: "2^3^2"
  // is 64 and "-2^2" is 4. If the grid showed another value, the comparison in
  // ToSpreadsheetFormula drops the formula.
  std::pair<std::string, double> Power() {
    auto left = Unary();
    while (IsOp("^")) {
      Take();
      auto right = Unary();
      const double v = std::pow(left.second, right.second);
      // pow gives 1 for 0^0, which passes the finite test, so a zero base with a zero or negative
      // exponent is refused separately. A negative base with a fractional exponent gives NaN and
      // fails the first test.
      if (!std::isfinite(v) || (left.second == 0 && right.second <= 0)) throw TFail{};
      left = {left.first + "^" + right.first, v};
    }
    return left;
  }

  std::pair<std::string, double> Unary() {
    if (IsOp("-") || IsOp("+")) {
      const std::string op = Take().text;
      auto operand = Unary();
      return {op + operand.first, op == "-" ? -operand.second : operand.second};
    }
    return Primary();
  }

  std::pair<std::string, double> Primary() {
    // This may take the End token and step past the list, but every such path throws before the
    // position is read again.
    const TToken t = Take();
    if (t.kind == TToken::Number) {
      Extended v = 0;
      if (!TryPlainNumber(t.text, v)) throw TFail{};
      std::string text = t.text;
      // The text gets digits on both sides of the point: ".5" is written "0.5" and "5." is written
      // "5.0".
      if (text.front() == '.') text.insert(0, "0");
      if (text.back() == '.') text += '0';
      return {text, static_cast<double>(v)};
    }
    if (t.kind == TToken::Name) {
      Longint c = 0, r = 0;
      if (!CellOfName(t.text, c, r)) throw TFail{};
      const std::optional<double> v = FCell(c, r);
      // A cell that yields no number leaves nothing to check the result against, so the whole
      // formula is given up.
      if (!v) throw TFail{};
      return {UpperCase(t.text), *v};
    }
    if (t.kind == TToken::Op && t.text == "(") {
      auto inner = Comparison();
      if (!IsOp(")")) throw TFail{};
      Take();
      return {"(" + inner.first + ")", inner.second};
    }
    throw TFail{};
  }

  std::vector<TToken> FTokens;
  std::size_t FAt = 0;
  const TCellNumber& FCell;
};

// "@sum(a1.b3)": the two corner names, or false.
bool SumRange(std::string_view entry, std::string& from, std::string& to) {
  const std::string lower = LowerCase(entry);
  if (lower.rfind("@sum(", 0) != 0 || lower.back() != ')') return false;
  // The 6 is the five characters of "@sum(" plus the closing bracket: "@sum(a1.b3)" has 11
  // characters and leaves "a1.b3". A second dot ends up in the second name, which CellOfName
  // refuses.
  const std::string_view inner = std::string_view(entry).substr(5, entry.size() - 6);
  const std::size_t dot = inner.find('.');
  if (dot == std::string_view::npos) return false;
  from = std::string(inner.substr(0, dot));
  to = std::string(inner.substr(dot + 1));
  Longint c = 0, r = 0;
  return CellOfName(from, c, r) && CellOfName(to, c, r);
}

}  // namespace

double ShownTolerance(TFloatFormat format, int decimals, double value) {
  // The grid's reals hold about 12 significant digits; a format with a fixed number of
  // decimals rounds to half of the last one.
  const double digits = 1e-9 * std::max(1.0, std::fabs(value));
  const bool rounds = format == ffFixed || format == ffNumber || format == ffCurrency;
  return digits + (rounds ? 0.5 * std::pow(10.0, -std::clamp(decimals, 0, 18)) : 0.0);
}

// Returns the formula without a leading "=", or nothing when it cannot be parsed, needs a cell
// without a number, or misses the expected value by more than the tolerance.
std::optional<std::string> ToSpreadsheetFormula(std::string_view entry, const TCellNumber& cell,
                                                double expected, double tolerance) {
  const auto close = [&](double v) { return std::fabs(v - expected) <= tolerance; };
  std::string from, to;
  if (SumRange(entry, from, to)) {
    Longint c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    CellOfName(from, c1, r1);
    CellOfName(to, c2, r2);
    // The corners may come in any order, and the loops need them ascending. The written text keeps
    // the names as entered.
    if (c1 > c2) std::swap(c1, c2);
    if (r1 > r2) std::swap(r1, r2);
    // Caps the work at 1,048,576 cells. The product is formed in 64 bits, as the name limits alone
    // allow up to 2^44.
    if (std::int64_t{c2 - c1 + 1} * (r2 - r1 + 1) > 1 << 20) return std::nullopt;
    double sum = 0;
    for (Longint r = r1; r <= r2; ++r)
      for (Longint c = c1; c <= c2; ++c) {
        const std::optional<double> v = cell(c, r);
        if (!v) return std::nullopt;
        sum += *v;
      }
    if (!close(sum)) return std::nullopt;
    return "SUM(" + UpperCase(from) + ":" + UpperCase(to) + ")";
  }
  if (!entry.empty() && entry.front() == '=') entry.remove_prefix(1);
  // Any other "@" function has no translation here.
  if (entry.empty() || entry.front() == '@') return std::nullopt;
  std::vector<TToken> tokens;
  if (!Tokenize(entry, tokens)) return std::nullopt;
  try {
    auto [text, value] = TOutbound(std::move(tokens), cell).Whole();
    if (!std::isfinite(value) || !close(value)) return std::nullopt;
    return text;
  } catch (const TFail&) {
    return std::nullopt;
  }
}

// Returns the grid's entry, starting with "=" or "@", or nothing when the formula has no
// counterpart.
std::optional<std::string> FromSpreadsheetFormula(std::string_view formula) {
  if (!formula.empty() && formula.front() == '=') formula.remove_prefix(1);
  std::string plain;  // without the "$" of absolute references
  for (char ch : formula)
    if (ch != '$') plain += ch;
  const std::string upper = UpperCase(plain);
  // Whole-cell functions: SUM over a range, DATE and TIME of plain numbers.
  const auto arguments = [&](std::string_view name, char separator, std::vector<std::string>& out) {
    if (upper.rfind(std::string(name) + "(", 0) != 0 || upper.back() != ')') return false;
    std::string_view inner = std::string_view(upper).substr(name.size() + 1, upper.size() - name.size() - 2);
    out.clear();
    for (;;) {
      const std::size_t at = inner.find(separator);
      // Without a separator the rest becomes the last piece, so there is at least one, possibly
      // empty: "SUM()" gives a single empty argument.
      out.emplace_back(inner.substr(0, at));
      if (at == std::string_view::npos) break;
      inner.remove_prefix(at + 1);
    }
    return true;
  };
  std::vector<std::string> args;
  Longint c = 0, r = 0;
  if (arguments("SUM", ':', args))
    return args.size() == 2 && CellOfName(args[0], c, r) && CellOfName(args[1], c, r)
               ? std::optional<std::string>("@sum(" + LowerCase(args[0]) + "." + LowerCase(args[1]) + ")")
               : std::nullopt;
  // Signs, spaces, cell names and nested calls all fail this test, so DATE(A1,1,1) is not
  // translated.
  const auto allDigits = [](const std::vector<std::string>& list) {
    return std::all_of(list.begin(), list.end(), [](const std::string& s) {
      return !s.empty() && std::all_of(s.begin(), s.end(), IsDigitChar);
    });
  };
  // The spreadsheet puts the year first and the grid puts it last: DATE(2024,3,15) becomes
  // "@date(3,15,2024)".
  if (arguments("DATE", ',', args))
    return args.size() == 3 && allDigits(args)
               ? std::optional<std::string>("@date(" + args[1] + "," + args[2] + "," + args[0] + ")")
               : std::nullopt;
  if (arguments("TIME", ',', args))
    return args.size() == 3 && allDigits(args)
               ? std::optional<std::string>("@time(" + args[0] + "," + args[1] + "," + args[2] + ")")
               : std::nullopt;
  std::vector<TToken> tokens;
  // Commas, colons, quotes and "%" have no token, so formulas that use them stop here.
  if (!Tokenize(plain, tokens)) return std::nullopt;
  std::string out = "=";
  for (const TToken& t : tokens) {
    if (t.kind == TToken::Name) {
      if (!CellOfName(t.text, c, r)) return std::nullopt;  // a function or a name
      out += LowerCase(t.text);
    } else if (t.kind == TToken::Op && (t.text == "=" || t.text == "<" || t.text == ">")) {
      return std::nullopt;  // the spreadsheet's comparisons give TRUE and FALSE
    } else {
      out += t.text;
    }
  }
  // The End token adds no text, so an empty formula leaves just "=" and counts as none.
  return out.size() > 1 ? std::optional<std::string>(out) : std::nullopt;
}

}  // namespace calcora::sheet_file
