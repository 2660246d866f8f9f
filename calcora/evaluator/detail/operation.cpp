// The arithmetic of one operation.
//
// Powers and factorials multiply step by step, each step rounded to a Real, so that a
// result matches the platform's digit for digit (squaring would round differently).
#include "calcora/evaluator/detail/operation.h"

#include <cmath>
#include <cstdlib>

#include "calcora/runtime/errors.h"

namespace calcora::detail {

namespace {

Extended X(Real v) { return static_cast<Extended>(v); }
bool IsZero(Real v) { return v == Real(); }

// out := x as a Real; false when x lies beyond the Real range.
bool Store(Extended x, Real& out) {
  try {
    out = Real(x);
    return true;
  } catch (const EOverflow&) {
    return false;
  }
}

// The exponent and the factorial take the low 16 bits of their rounded operand.
std::int16_t Low16(Longint n) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(n)));
}

constexpr TOperationResult kOverflow{Real(), TFiguraError::Overflow};

TOperationResult Power(Real l, Real r) {
  const std::int16_t n = Low16(RoundToLongint(X(r)));
  if (n == 0) return {Real(1)};
  Real v = l;
  const int steps = std::abs(static_cast<int>(n)) - 1;
  for (int k = 0; k < steps && !IsZero(v); ++k) {  // once 0, a product stays 0
    if (!Store(X(v) * X(l), v)) return kOverflow;
  }
  if (n < 0) {
    if (IsZero(v)) throw EZeroDivide();
    if (!Store(1.0L / X(v), v)) return kOverflow;
  }
  return {v};
}

TOperationResult Factorial(Real l) {
  if (IsZero(l)) return {Real(1)};  // 0! is 1
  const Extended a = std::fabs(X(l));
  const std::int16_t n = Low16(RoundToLongint(a));
  Real v(a);
  for (int k = n - 1; k >= 1; --k) {
    if (!Store(X(v) * k, v)) return kOverflow;
  }
  return {X(l) < 0 ? Real(-X(v)) : v};
}

TOperationResult Remainder(Real l, Real r) {
  const Longint a = RoundToLongint(X(l));
  const Longint b = RoundToLongint(X(r));
  if (b == 0) throw EDivByZero();
  // In 64 bits: the remainder of -2^31 by -1 is 0, not a trap.
  return {Real(static_cast<int>(static_cast<std::int64_t>(a) % b))};
}

// x rounded half to even, in F's own arithmetic.
template <typename F>
Longint RoundHalfEven(F x) {
  const F f = std::floor(x);
  // Beyond these bounds no rounding brings it into range (NaN fails the test too);
  // within them the parity is read from the integer, not by a slow fmod.
  if (!(f >= F(-2147483649.0L) && f <= F(2147483647.0L))) throw EInvalidOp();
  const F rest = x - f;  // exact: the fraction of a binary number
  auto n = static_cast<std::int64_t>(f);
  if (rest > F(0.5L) || (rest == F(0.5L) && (n & 1) != 0)) ++n;
  if (n < -2147483648LL || n > 2147483647LL) throw EInvalidOp();
  return static_cast<Longint>(n);
}

}  // namespace

Longint RoundToLongint(Extended x) {
  // Every operand a Real holds is a double: rounded in double, it avoids the x87
  // rounding-mode switches that floor and the integer conversion cost.
  const auto d = static_cast<double>(x);
  return static_cast<Extended>(d) == x ? RoundHalfEven(d) : RoundHalfEven(x);
}

TOperationResult EvaluateOperation(Real l, char op, Real r) {
  switch (op) {
    case '+': return {Real(X(l) + X(r))};
    case '-': return {Real(X(l) - X(r))};
    case '*': return {Real(X(l) * X(r))};
    case '/':
      if (IsZero(r)) return {Real(), TFiguraError::DivideByZero};
      return {Real(X(l) / X(r))};
    case '=': return {Real(l == r ? 1 : 0)};
    case '<': return {Real(X(l) < X(r) ? 1 : 0)};
    case '>': return {Real(X(l) > X(r) ? 1 : 0)};
    case '^': return Power(l, r);
    case '!': return Factorial(l);
    case '%': return Remainder(l, r);
    default: return {l};
  }
}

}  // namespace calcora::detail
