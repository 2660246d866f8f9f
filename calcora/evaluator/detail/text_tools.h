// The evaluator's text tools: the clean-up of an expression, the parenthesis check,
// numbers read from and written as text, the operator classes and levels, the test
// whether a text still holds an operation, and the collapse of sign pairs.
// Internal to the evaluator; the tests use them directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "calcora/evaluator/detail/text_buffer.h"
#include "calcora/evaluator/export.h"
#include "calcora/runtime/real.h"

namespace calcora::detail {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The ten operator characters + - * / ^ % ! = > <. Parentheses are not operators.
constexpr bool IsOperator(char c) {
  switch (c) {
    case '+': case '-': case '*': case '/': case '^':
    case '%': case '!': case '=': case '>': case '<':
      return true;
    default:
      return false;
  }
}

// 4 for "^"; 3 for "*", "/", "%", "!"; 2 for "+", "-"; 1 for ">", "<", "="; else 0.
constexpr int OperatorLevel(char c) {
  switch (c) {
    case '^': return 4;
    case '*': case '/': case '%': case '!': return 3;
    case '+': case '-': return 2;
    case '=': case '>': case '<': return 1;
    default: return 0;
  }
}

// True when s[i] is the sign of a decimal exponent: a "+" or "-" right after the "E"/"e"
// of a mantissa (digits with at most one ".", standing at the start of an operand) and
// right before a digit, as in 2E-5. Such a sign is part of its number, never an operator.
CALCORA_EVALUATOR_AUTOTEST_EXPORT bool IsExponentSign(std::string_view s, std::size_t i);

// s[i] is an operator character acting as one (not the sign of an exponent).
inline bool IsOperatorAt(std::string_view s, std::size_t i) {
  return IsOperator(s[i]) && !((s[i] == '+' || s[i] == '-') && IsExponentSign(s, i));
}

// The one normalisation of a formula's text: `text` without its spaces and without the
// "," that group a number's integer digits in threes (1,234,567.5); nothing else is
// touched. It is locale-free, as a formula's decimal point is always ".": a "," in any
// other place stays (1,5 and 1,0000 are left for the evaluation to refuse, never read
// as 15 or 10000). The text is first cut after its 255th character.
CALCORA_EVALUATOR_AUTOTEST_EXPORT void NormaliseText(std::string_view text, TExprText& out);

// As many "(" as ")", and no ")" before the "(" it closes.
CALCORA_EVALUATOR_AUTOTEST_EXPORT bool IsBalanced(std::string_view s);

// Whether `s` is a number: optional leading spaces, an optional sign, digits with at most
// one "." (at least one digit), optionally "E"/"e", an optional sign and the digits of an
// exponent from -4998 to 4998; nothing else, and not beginning with "E"/"e". The value is
// rounded to a Real (0 below its range). A value beyond the Extended range is no number;
// one beyond the Real range throws EOverflow.
CALCORA_EVALUATOR_AUTOTEST_EXPORT bool TextToNumber(std::string_view s, Real& value);
inline bool IsNumber(std::string_view s) {
  Real unused;
  return TextToNumber(s, unused);
}

// A Real written with `precision` (1..18) significant digits, "." as decimal point, fixed
// notation for decimal exponents -3..precision, else scientific ("6.103515625E-5").
class CALCORA_EVALUATOR_AUTOTEST_EXPORT TNumberText {
 public:
  TNumberText(Real v, int precision);
  std::string_view View() const { return {FText, FSize}; }

 private:
  char FText[32];
  std::uint8_t FSize = 0;
};

// Whether the text still holds an operation: not a number; ignoring a leading sign, the
// first occurrence of one of + - / < > = * ^ % stands before the last character (with a
// leading sign: anywhere after the character that follows it), or "!" ends the text.
CALCORA_EVALUATOR_AUTOTEST_EXPORT bool HasOperator(std::string_view s);

// Collapses the sign pairs "++", "+-", "--", "-+" until none is left.
CALCORA_EVALUATOR_AUTOTEST_EXPORT void CollapseSigns(TExprText& s);

}  // namespace calcora::detail
