// TFigura: the expression evaluator. It computes the value of an arithmetic text
// such as 2+3*4, (a1+b1)/2 or a1>b1: numbers, the operators + - * / ^ % ! = > <,
// parentheses and names, whose values it asks for through OnGetVariable.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "calcora/evaluator/export.h"
#include "calcora/runtime/real.h"

namespace calcora {

class CALCORA_EVALUATOR_EXPORT TFigura {
 public:
  // Fired for every name whose value is needed. Accpt is false on entry; set it true
  // and VarVal to the value to accept the name.
  using TFiguraEventtype = std::function<void(const std::string& VarName, Real& VarVal, bool& Accpt)>;
  // Fired once per evaluation, for the first error, after ErrorNumber/ErrorText are set.
  using TFiguraErrortype = std::function<void(std::int16_t Errnum, const std::string& Errtext)>;

  TFigura() = default;

  Longint interval = 50;     // kept and streamed; has no effect on evaluation
  std::string Expression;    // the text to evaluate; Evaluate() leaves it normalised
  TFiguraEventtype OnGetVariable;
  TFiguraErrortype OnError;

  Real Value;                // result of the last Evaluate(); 0 after a failure
  bool ErrorFlag = false;    // the last Evaluate() failed
  std::int16_t ErrorNumber = 0;  // last error reported (not cleared by Evaluate)
  std::string ErrorText;         // its text (not cleared by Evaluate)
  Real VariableValue;        // the VarVal handed to OnGetVariable

  // Evaluates Expression (first cut after its 255th character, then normalised: spaces
  // and thousands separators removed, and left so). Errors are reported through OnError
  // (once, for the first) and the error state; the platform errors EOverflow,
  // EZeroDivide, EDivByZero and EInvalidOp leave it as exceptions, with Value 0 and
  // ErrorFlag false. Gives the message loop a turn after each flat evaluation. A handler
  // (OnGetVariable, OnError, the message-loop turn) may run another Evaluate on this
  // component: each call has its own working state, and when the outer call returns,
  // Expression, Value and ErrorFlag are its own again; ErrorNumber, ErrorText and
  // VariableValue are those of the last error reported and the last handler that ran.
  void Evaluate();

 private:
  std::uint64_t FRuns = 0;  // counts Evaluate calls, to notice one nested in another
};

}  // namespace calcora
