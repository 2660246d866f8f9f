// TFigura::Evaluate: the entry of an evaluation. The steps live in detail/evaluation.cpp
// (one TEvaluation per call, so nested calls keep apart); this file normalises the text
// and writes the result and the error state.
#include "calcora/evaluator/evaluator.h"

#include "calcora/evaluator/detail/evaluation.h"
#include "calcora/evaluator/detail/text_tools.h"

namespace calcora {

void TFigura::Evaluate() {
  const std::uint64_t run = ++FRuns;
  detail::TExprText text;
  detail::NormaliseText(Expression, text);
  Expression.assign(text.View());
  ErrorFlag = false;
  Value = Real();

  detail::TEvaluation evaluation(*this);
  // A handler may have run another Evaluate on this component meanwhile: the fields that
  // describe this call are written again, as this call left them.
  const auto finish = [&](Real value, bool failed) {
    if (FRuns != run) Expression.assign(text.View());
    Value = value;
    ErrorFlag = failed;
  };
  Real result;
  bool ok = false;
  try {
    ok = evaluation.Run(text, result);
  } catch (...) {
    // A platform error (or a handler's own exception) leaves with Value 0; ErrorFlag is
    // set only when an error was reported before it.
    finish(Real(), evaluation.Reported());
    throw;
  }
  finish(ok ? result : Real(), !ok);
}

}  // namespace calcora
