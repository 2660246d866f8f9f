// TEvaluation: one run of TFigura::Evaluate with all of its working state, so that a
// handler may start another Evaluate on the same component while this run is under way
// (from OnGetVariable, or from the message-loop turn). Internal to the evaluator; the
// tests drive the steps directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "calcora/evaluator/detail/errors.h"
#include "calcora/evaluator/detail/text_buffer.h"
#include "calcora/evaluator/export.h"
#include "calcora/runtime/real.h"

namespace calcora {
class TFigura;
}

namespace calcora::detail {

// Thrown by a step when the run has failed (the error is reported already, or the
// failure is silent); Run catches it. Not a platform error.
struct TStop {};

// Writes error's number and its text followed by name (cut to a text's length) into
// the evaluator's error state and tells its OnError handler. The text evaluator and
// the compiled run report through this one path.
CALCORA_EVALUATOR_AUTOTEST_EXPORT void ReportError(TFigura& owner, const TErrorText& error,
                                                   std::string_view name);

class CALCORA_EVALUATOR_AUTOTEST_EXPORT TEvaluation {
 public:
  explicit TEvaluation(TFigura& owner) : FOwner(owner) {}

  // The run on the normalised text: checks the parentheses, evaluates, converts the
  // result. True with `value` set on success; false when the run failed. Platform errors
  // and a handler's own exceptions propagate.
  bool Run(const TExprText& normalised, Real& value);
  // Whether the run reported an error (OnError fired, or was due to fire).
  bool Reported() const { return FReported; }

  // The steps; each throws TStop when the run fails.
  // The text of one expression -> its result text (empty for a lone name without handler).
  // True when the step knows the number the result text holds: then it is in `value`.
  bool EvaluateText(const TExprText& s, TExprText& result, Real& value);
  // Rejects an operator that lacks its operand next to a parenthesis or at the start
  // ("(*", "*)", "*3": error 4) and multiplies what stands against a parenthesis:
  // 2(3), (2)3, (2)(3), 2(a1).
  void ApplyParenthesisRules(TExprText& s);
  // Reduces the groups innermost first, left to right; "()" gives 0.
  void ReduceParentheses(TExprText& w);
  // Merges sign pairs, evaluates a factorial followed by an operator, and rejects two
  // operators in a row (error 6) unless the second is a sign.
  void RewriteText(const TExprText& s, TExprText& out);
  // A text without parentheses -> its value as text, by precedence level; unchanged
  // when it holds no operation. Gives the message loop a turn. True when it evaluated:
  // the text then holds `value`.
  bool EvaluateFlat(TExprText& w, Real& value);

 private:
  // The number text that the last operation wrote into the flat text, and its value:
  // an operand that is exactly that text need not be read again.
  struct TWritten {
    std::size_t Start = 0;
    std::size_t Length = 0;  // 0: none
    Real Value;
  };
  void PerformAt(TExprText& w, std::size_t i, Real& last, TWritten& written);
  Real OperandAt(std::string_view w, std::size_t from, std::size_t to, bool right,
                 const TWritten& written);
  void FactorialOfTail(TExprText& r);
  std::size_t LeftOperandStart(std::string_view w, std::size_t i) const;
  Real OperandValue(std::string_view x, bool right);
  bool AskVariable(std::string_view name, Real& value);
  Real Operate(Real l, char op, Real r);
  // Reports error's number and its text followed by name, and stops the run.
  [[noreturn]] void Fail(const TErrorText& error, std::string_view name = {});

  TFigura& FOwner;
  std::string FName;  // the name handed to OnGetVariable (kept: its capacity is reused)
  bool FReported = false;
};

}  // namespace calcora::detail
