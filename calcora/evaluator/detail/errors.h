// The evaluator's errors: their numbers, as ErrorNumber and OnError carry them, and
// the one table of the texts reported with them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace calcora::detail {

enum class TFiguraError : std::int16_t {
  None = 0,  // ErrorNumber before any error, and an operation that succeeded
  DivideByZero = 1,
  UnbalancedParentheses = 2,
  UnrecognizedVariable = 3,
  InvalidExpression = 4,
  Overflow = 5,
  MissingOperator = 6,
  Count  // not an error: keeps the table's check complete
};

constexpr std::int16_t Number(TFiguraError error) { return static_cast<std::int16_t>(error); }

struct TErrorText {
  TFiguraError Error;
  std::string_view Text;
};

// In number order; each error's first row is the text it is reported with.
inline constexpr std::array kErrorTexts{
    TErrorText{TFiguraError::DivideByZero, "Divide by Zero"},
    TErrorText{TFiguraError::UnbalancedParentheses, "Unbalanced parentheses"},
    TErrorText{TFiguraError::UnrecognizedVariable, "Unrecognized Variable "},  // + the name
    TErrorText{TFiguraError::InvalidExpression, "Invalid expression"},  // the result is no number
    // Error 4 has a second spelling, with a capital E, for an operator against a
    // parenthesis: "(*2)", "(2+)". Hosts may compare the texts, so both stay as they are.
    TErrorText{TFiguraError::InvalidExpression, "Invalid Expression"},
    TErrorText{TFiguraError::Overflow, "Overflow"},
    TErrorText{TFiguraError::MissingOperator, "Missing Operator"},
};

// Every error from 1 up has a row, the rows go in number order, and no row is for
// None or beyond the last error.
constexpr bool ErrorTextsComplete() {
  int expected = 1;
  for (const TErrorText& row : kErrorTexts) {
    const int n = Number(row.Error);
    if (n == expected) {
      ++expected;
    } else if (n != expected - 1 || n < 1) {
      return false;
    }
    if (row.Text.empty()) return false;
  }
  return expected == Number(TFiguraError::Count);
}
static_assert(ErrorTextsComplete(), "kErrorTexts needs one row for each error, in order");

// The row error is reported with. None and Count have none: asking for theirs is a
// fault of the caller (and does not compile in a constant expression).
constexpr const TErrorText& ErrorText(TFiguraError error) {
  for (const TErrorText& row : kErrorTexts)
    if (row.Error == error) return row;
  std::abort();
}

// Error 4 as an operator against a parenthesis reports it.
inline constexpr const TErrorText& kInvalidAtParenthesis = kErrorTexts[4];
static_assert(kInvalidAtParenthesis.Error == TFiguraError::InvalidExpression &&
              kInvalidAtParenthesis.Text != ErrorText(TFiguraError::InvalidExpression).Text);

}  // namespace calcora::detail
