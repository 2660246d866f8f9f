// One operation of the evaluator (3*4, 2^-2, 5!): the arithmetic on two Reals.
#pragma once

#include <cstdint>

#include "calcora/evaluator/detail/errors.h"
#include "calcora/evaluator/export.h"
#include "calcora/runtime/real.h"

namespace calcora::detail {

// The value of the operation, or the evaluator error it fails with.
struct TOperationResult {
  Real Value;
  TFiguraError Error = TFiguraError::None;  // or DivideByZero, or Overflow (in "^", "!")
};

// `l op r` for the ten operator characters ("!" ignores r). Arithmetic in Extended, every
// stored result rounded to a Real. Platform errors leave it: EOverflow ("+", "-", "*",
// "/" beyond the Real range), EZeroDivide (a negative power whose positive power is 0),
// EDivByZero ("%" by 0), EInvalidOp (an exponent, factorial or "%" operand that rounds
// outside the 32-bit range).
CALCORA_EVALUATOR_AUTOTEST_EXPORT TOperationResult EvaluateOperation(Real l, char op, Real r);

// x rounded to the nearest integer, a half to the even neighbour; EInvalidOp outside the
// 32-bit range.
CALCORA_EVALUATOR_AUTOTEST_EXPORT Longint RoundToLongint(Extended x);

}  // namespace calcora::detail
