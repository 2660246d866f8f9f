// One run of Evaluate.
//
// Sections: the run and its reporting (Run, Fail); the expression (EvaluateText,
// ApplyParenthesisRules, ReduceParentheses, RewriteText); the flat evaluator
// (EvaluateFlat, PerformAt, FactorialOfTail); operands and names (OperandValue,
// AskVariable).
//
// Call flow: Run -> EvaluateText -> ApplyParenthesisRules -> ReduceParentheses
// (-> EvaluateFlat per group) -> RewriteText (-> FactorialOfTail) -> AskVariable for a
// lone name | EvaluateFlat -> PerformAt -> OperandValue -> AskVariable; Operate ->
// EvaluateOperation. Every intermediate result is written back into the text as number
// text and the text is scanned again.
#include "calcora/evaluator/detail/evaluation.h"

#include "calcora/evaluator/detail/operation.h"
#include "calcora/evaluator/detail/text_tools.h"
#include "calcora/evaluator/evaluator.h"
#include "calcora/runtime/message_loop.h"
#include "calcora/runtime/text.h"

namespace calcora::detail {

namespace {

constexpr bool IsSign(char c) { return c == '+' || c == '-'; }

// A character that belongs to an operand: neither an operator nor a parenthesis.
constexpr bool IsOperandChar(char c) { return !IsOperator(c) && c != '(' && c != ')'; }

// An operator that needs an operand before it: all but the signs.
constexpr bool NeedsLeftOperand(char c) { return IsOperator(c) && !IsSign(c); }
// An operator that needs an operand after it: all but "!".
constexpr bool NeedsRightOperand(char c) { return IsOperator(c) && c != '!'; }

}  // namespace

// ---- the run and its reporting ----------------------------------------------------

bool TEvaluation::Run(const TExprText& normalised, Real& value) {
  try {
    if (!IsBalanced(normalised.View())) Fail(ErrorText(TFiguraError::UnbalancedParentheses));
    value = Real();
    if (normalised.Empty()) return true;
    TExprText result;
    if (!EvaluateText(normalised, result, value) && !TextToNumber(result.View(), value)) {
      Fail(ErrorText(TFiguraError::InvalidExpression));
    }
    return true;
  } catch (const TStop&) {
    return false;
  }
}

void ReportError(TFigura& owner, const TErrorText& error, std::string_view name) {
  const std::int16_t number = Number(error.Error);
  std::string message(error.Text);
  message += name;
  CutTextInPlace(message);
  owner.ErrorNumber = number;
  owner.ErrorText = message;
  // The handler gets its own copy: a nested Evaluate inside it may report an error too.
  if (owner.OnError) owner.OnError(number, message);
}

void TEvaluation::Fail(const TErrorText& error, std::string_view name) {
  FReported = true;
  ReportError(FOwner, error, name);
  throw TStop{};
}

Real TEvaluation::Operate(Real l, char op, Real r) {
  const TOperationResult res = EvaluateOperation(l, op, r);
  if (res.Error != TFiguraError::None) Fail(ErrorText(res.Error));
  return res.Value;
}

// ---- the expression ---------------------------------------------------------------

bool TEvaluation::EvaluateText(const TExprText& s, TExprText& result, Real& value) {
  TExprText a = s;
  if (!a.Empty() && a.Back() == '.') a.PopBack();  // one trailing "." is dropped: (2+3).
  result = a;
  if (a.Empty()) return false;  // "." alone leaves nothing, which Run rejects
  if (TextToNumber(a.View(), value)) return true;
  ApplyParenthesisRules(a);
  ReduceParentheses(a);
  RewriteText(a, result);
  const std::string_view b = result.View();
  if (TextToNumber(b, value)) return true;
  if (HasOperator(b)) return EvaluateFlat(result, value);
  // A single name, handed over as it stands, sign included.
  if (!FOwner.OnGetVariable) {
    result.Clear();
    return false;
  }
  if (!AskVariable(b, value)) Fail(ErrorText(TFiguraError::UnrecognizedVariable), b);
  result.Assign(TNumberText(value, 18).View());
  return true;
}

void TEvaluation::ApplyParenthesisRules(TExprText& s) {
  const std::string_view v = s.View();
  if (NeedsLeftOperand(v[0])) Fail(kInvalidAtParenthesis);
  if (v.find_first_of("()") == std::string_view::npos) return;
  TExprText out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const char c = v[i];
    out.Append(c);
    if (i + 1 == v.size()) break;
    const char next = v[i + 1];
    if ((c == '(' && NeedsLeftOperand(next)) || (NeedsRightOperand(c) && next == ')')) {
      Fail(kInvalidAtParenthesis);
    }
    if ((c == ')' && (next == '(' || IsOperandChar(next))) || (IsOperandChar(c) && next == '(')) {
      out.Append('*');
    }
  }
  s = out;
}

void TEvaluation::ReduceParentheses(TExprText& w) {
  CollapseSigns(w);
  for (;;) {
    const std::string_view v = w.View();
    const std::size_t close = v.find(')');
    if (close == std::string_view::npos) return;
    const std::size_t open = v.rfind('(', close);
    if (open == std::string_view::npos) return;  // the order was checked; a cut only drops a tail
    if (open + 1 == close) {
      w.Replace(open, 2, "0");
    } else {
      TExprText group(v.substr(open + 1, close - open - 1));
      Real unused;
      EvaluateFlat(group, unused);
      w.Replace(open, close - open + 1, group.View());
    }
    // A negative group result after a sign or operator makes a pair: 2*-(-3) is 2*--3.
    CollapseSigns(w);
  }
}

void TEvaluation::RewriteText(const TExprText& s, TExprText& out) {
  const std::string_view v = s.View();
  if (IsNumber(v)) {
    out = s;
    return;
  }
  out.Clear();
  for (std::size_t i = 0; i < v.size(); ++i) {
    const char c = v[i];
    if (i + 1 == v.size()) {
      out.Append(c);
      break;
    }
    const char next = v[i + 1];
    if (IsSign(c) && IsSign(next)) {  // -- and ++ give +, -+ and +- give -
      out.Append(c == next ? '+' : '-');
      ++i;
    } else if (IsOperator(c) && IsOperator(next)) {
      if (c == '!') {
        out.Append(c);
        FactorialOfTail(out);
      } else if (IsSign(next)) {
        out.Append(c);  // the sign is taken at the next position
      } else {
        Fail(ErrorText(TFiguraError::MissingOperator));
      }
    } else if (c != ' ') {
      out.Append(c);
    }
  }
}

// ---- the flat evaluator -----------------------------------------------------------

bool TEvaluation::EvaluateFlat(TExprText& w, Real& value) {
  if (!HasOperator(w.View())) return false;
  Real last;  // the most recent result; it also stands in for a missing right operand
  TWritten written;
  int level = 1;
  for (const char c : w.View()) {
    const int l = OperatorLevel(c);
    if (l > level) level = l;
  }
  bool hasOperator = true;
  for (; level >= 1 && hasOperator; --level) {
    for (std::size_t i = 1; i < w.Size() && hasOperator;) {
      const std::string_view v = w.View();
      // A character at the start, or right after an operator, is the sign of an operand.
      if (OperatorLevel(v[i]) == level && IsOperatorAt(v, i) && !IsOperator(v[i - 1])) {
        PerformAt(w, i, last, written);
        hasOperator = HasOperator(w.View());
        i = 1;
      } else {
        ++i;
      }
    }
  }
  ProcessMessages();
  w.Assign(TNumberText(last, 18).View());
  value = last;
  return true;
}

std::size_t TEvaluation::LeftOperandStart(std::string_view w, std::size_t i) const {
  // A sign at the very start belongs to the operand.
  for (std::size_t j = i - 1; j > 0; --j) {
    if (IsOperatorAt(w, j)) return j + 1;
  }
  return 0;
}

Real TEvaluation::OperandAt(std::string_view w, std::size_t from, std::size_t to, bool right,
                            const TWritten& written) {
  // The text of a result reads back as exactly that result.
  if (written.Length != 0 && written.Start == from && written.Length == to - from) {
    return written.Value;
  }
  return OperandValue(w.substr(from, to - from), right);
}

void TEvaluation::PerformAt(TExprText& w, std::size_t i, Real& last, TWritten& written) {
  const std::string_view v = w.View();
  const char op = v[i];
  const std::size_t start = LeftOperandStart(v, i);
  const Real l = OperandAt(v, start, i, false, written);
  std::size_t end = i + 1;  // the span replaced by the result
  Real r = last;            // a missing right operand: the last result stands in
  if (op != '!') {
    end = v.size();
    for (std::size_t j = i + 2; j < v.size(); ++j) {  // v[i + 1] is always the operand's
      if (IsOperatorAt(v, j)) {
        end = j;
        break;
      }
    }
    if (i + 1 < v.size()) r = OperandAt(v, i + 1, end, true, written);
  }
  last = Operate(l, op, r);
  const TNumberText text(last, 18);
  w.Replace(start, end - start, text.View());
  // Unless the cut took part of it, the result's text stands at start.
  written = {start, start + text.View().size() <= w.Size() ? text.View().size() : 0, last};
}

void TEvaluation::FactorialOfTail(TExprText& r) {
  // r ends with "!": its operand alone is evaluated, not the whole text before it.
  const std::string_view v = r.View();
  if (v.empty() || v.back() != '!') return;  // the "!" fell beyond the cut
  const std::size_t bang = v.size() - 1;
  if (bang == 0 || IsOperator(v[bang - 1])) return;  // no operand: left for the flat step
  const std::size_t start = LeftOperandStart(v, bang);
  const Real value = Operate(OperandValue(v.substr(start, bang - start), false), '!', Real());
  r.Replace(start, v.size() - start, TNumberText(value, 18).View());
}

// ---- operands and names -----------------------------------------------------------

Real TEvaluation::OperandValue(std::string_view x, bool right) {
  Real v;
  if (x.empty() || TextToNumber(x, v)) return v;
  const bool negative = x[0] == '-';
  if (IsSign(x[0])) x.remove_prefix(1);
  if (x.empty() && right) throw TStop{};  // an operator followed by a sign alone: 2*-
  if (!AskVariable(x, v)) Fail(ErrorText(TFiguraError::UnrecognizedVariable), x);
  return negative ? Real(-static_cast<Extended>(v)) : v;
}

bool TEvaluation::AskVariable(std::string_view name, Real& value) {
  if (!FOwner.OnGetVariable) return false;
  FName.assign(name);
  // The handler works on copies, so that a nested Evaluate in it cannot change them
  // under it; VariableValue keeps what the handler left.
  bool accepted = false;
  value = FOwner.VariableValue;
  FOwner.OnGetVariable(FName, value, accepted);
  FOwner.VariableValue = value;
  return accepted;
}

}  // namespace calcora::detail
