// Translation of an expression into TCompiled, and its evaluation.
//
// Sections: the translation (TCompiler: the text evaluator's own steps, run on a text
// in which each computed value stands as a marker instead of its number text); the
// evaluation (RunCompiled).
//
// Why the steps are run rather than a grammar parsed: the evaluator's course is that of
// its text (which operator is taken next, which characters form an operand, where a
// sign belongs), and repeating it step for step keeps every quirk. The course depends
// on the values only through the signs of computed values that the text would take
// apart and through the length of number texts; the translation refuses each text
// where either could matter, before anything runs.
#include "calcora/evaluator/detail/compiled.h"

#include <array>
#include <optional>

#include "calcora/evaluator/detail/errors.h"
#include "calcora/evaluator/detail/evaluation.h"
#include "calcora/evaluator/detail/operation.h"
#include "calcora/evaluator/detail/text_tools.h"
#include "calcora/evaluator/evaluator.h"
#include "calcora/runtime/errors.h"
#include "calcora/runtime/message_loop.h"
#include "calcora/runtime/text.h"

namespace calcora::detail {

namespace {

constexpr bool IsSign(char c) { return c == '+' || c == '-'; }
constexpr bool IsOperandChar(char c) { return !IsOperator(c) && c != '(' && c != ')'; }
constexpr bool NeedsLeftOperand(char c) { return IsOperator(c) && !IsSign(c); }
constexpr bool NeedsRightOperand(char c) { return IsOperator(c) && c != '!'; }

// A computed value stands in the working text as these two bytes.
constexpr char kMarker = '\x02';
constexpr std::size_t kMaxSlots = 128;
// The longest number text a result is written as ("-1.23456789012345678E-39").
constexpr std::size_t kLongestNumber = 24;

struct TRefused {};  // the text is left to the text evaluator

bool HasMarker(std::string_view s) { return s.find(kMarker) != std::string_view::npos; }
bool IsMarker(std::string_view s) { return s.size() == 2 && s[0] == kMarker; }

// Whether s is a number; one beyond the Real range would raise when read: refused.
bool ReadNumber(std::string_view s, Real& value) {
  try {
    return TextToNumber(s, value);
  } catch (const EPlatformError&) {
    throw TRefused{};
  }
}

// The sign pairs merged until none is left, as the text evaluator's CollapseSigns.
void Collapse(std::string& s) {
  const auto hasPair = [&] {
    for (std::size_t i = 1; i < s.size(); ++i)
      if (IsSign(s[i]) && IsSign(s[i - 1])) return true;
    return false;
  };
  static constexpr std::array<std::pair<std::string_view, char>, 4> kPairs{
      {{"++", '+'}, {"+-", '-'}, {"--", '+'}, {"-+", '-'}}};
  while (hasPair()) {
    for (const auto& [pattern, into] : kPairs) {
      const std::size_t at = s.find(pattern);
      if (at != std::string::npos) s.replace(at, 2, 1, into);
    }
  }
}

std::size_t LeftOperandStart(std::string_view w, std::size_t i) {
  for (std::size_t j = i - 1; j > 0; --j)
    if (IsOperatorAt(w, j)) return j + 1;
  return 0;
}

class TCompiler {
 public:
  explicit TCompiler(TCompiled& out) : P(out) {}

  void Translate(std::string_view text, std::size_t length) {
    if (text.empty() || !IsBalanced(text)) throw TRefused{};
    // No cut can reach the text: each operation or group writes at most one number
    // text over at least two characters.
    std::size_t pieces = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (IsOperator(c) || c == '(') ++pieces;
      // A sign after an "E" that is no exponent's: a computed value written after it
      // could make a number of it (2e-(1+1) is 2e-2).
      if (IsSign(c) && i > 0 && (text[i - 1] == 'e' || text[i - 1] == 'E') && IsOperatorAt(text, i))
        throw TRefused{};
    }
    if (length + pieces * kLongestNumber > MaxTextLength) throw TRefused{};
    if (text.back() == '.') throw TRefused{};  // dropped once: left to the text evaluator
    // An operator at the end counts as an operation or not by whether the text then
    // begins with a sign, which a computed value there decides.
    if (NeedsRightOperand(text.back())) throw TRefused{};
    Real value;
    if (ReadNumber(text, value)) {
      P.Result = Constant(value);
      return;
    }
    CheckParentheses(text);
    std::string w(text);
    ReduceParentheses(w);
    const std::string b = RewriteText(w);
    if (ReadNumber(b, value)) {
      P.Result = Constant(value);
    } else if (IsMarker(b) || (b.size() == 3 && IsSign(b[0]) && IsMarker(std::string_view(b).substr(1)))) {
      P.Result = SlotOperand(SlotOf(b.substr(b.size() - 2)), b[0] == '-');
    } else if (HasOperator(b)) {
      std::string flat = b;
      const std::optional<std::uint16_t> slot = Flat(flat);
      if (!slot) throw TRefused{};
      P.Result = SlotOperand(*slot, false);
    } else {
      if (HasMarker(b)) throw TRefused{};
      P.Result = Of(TCompiledOperand::Name, false, AddName(b));  // the sign goes with it
    }
  }

 private:
  static TCompiledOperand Of(TCompiledOperand::TKind kind, bool negate, std::uint16_t index) {
    TCompiledOperand o;
    o.Kind = kind;
    o.Negate = negate;
    o.Index = index;
    return o;
  }
  static TCompiledOperand Constant(Real v) {
    TCompiledOperand o;
    o.Kind = TCompiledOperand::Constant;
    o.Value = v;
    return o;
  }
  static std::uint16_t SlotOf(std::string_view marker) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(marker[1]) - 0x80);
  }
  std::string Marker(std::uint16_t slot) const {
    return std::string{kMarker, static_cast<char>(0x80 + slot)};
  }
  std::uint16_t NewSlot() {
    if (P.Slots >= kMaxSlots) throw TRefused{};
    FConstant.emplace_back();
    return P.Slots++;
  }
  // A slot whose value was worked out here.
  TCompiledOperand SlotOperand(std::uint16_t slot, bool negate) const {
    if (const std::optional<Real>& v = FConstant[slot]) return Constant(negate ? Real(-static_cast<Extended>(*v)) : *v);
    return Of(TCompiledOperand::Slot, negate, slot);
  }
  // An operation of constants that neither fails nor raises is done now: it reads
  // nothing and fires nothing, so doing it early changes nothing. Others stay steps.
  void Emit(const TCompiledStep& step) {
    const bool constants = step.Left.Kind == TCompiledOperand::Constant &&
                           (step.Right.Kind == TCompiledOperand::Constant || step.Right.Kind == TCompiledOperand::None);
    if (constants) {
      try {
        const TOperationResult res = EvaluateOperation(step.Left.Value, step.Op, step.Right.Value);
        if (res.Error == TFiguraError::None) {
          FConstant[step.Target] = res.Value;
          return;
        }
      } catch (const EPlatformError&) {
      }
    }
    P.Steps.push_back(step);
  }
  std::uint16_t AddName(std::string_view name) {
    P.Names.emplace_back(name);
    return static_cast<std::uint16_t>(P.Names.size() - 1);
  }

  // The parenthesis rules must leave the text as it is: no error, no "*" put in.
  static void CheckParentheses(std::string_view v) {
    if (NeedsLeftOperand(v[0])) throw TRefused{};
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
      const char c = v[i], next = v[i + 1];
      if ((c == '(' && (NeedsLeftOperand(next) || next == ')')) || (NeedsRightOperand(c) && next == ')') ||
          (c == ')' && (next == '(' || IsOperandChar(next))) || (IsOperandChar(c) && next == '('))
        throw TRefused{};
    }
  }

  void ReduceParentheses(std::string& w) {
    Collapse(w);
    for (;;) {
      const std::size_t close = w.find(')');
      if (close == std::string::npos) return;
      const std::size_t open = w.rfind('(', close);
      if (open == std::string::npos) throw TRefused{};
      std::string group = w.substr(open + 1, close - open - 1);
      if (const std::optional<std::uint16_t> slot = Flat(group)) group = Marker(*slot);
      w.replace(open, close - open + 1, group);
      // A negative result after a sign merges with it: a sign taken for the value's.
      Collapse(w);
    }
  }

  std::string RewriteText(const std::string& s) {
    Real unused;
    if (ReadNumber(s, unused)) return s;
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
      const char c = s[i];
      if (i + 1 == s.size()) {
        out += c;
        break;
      }
      const char next = s[i + 1];
      if (IsSign(c) && IsSign(next)) {
        out += c == next ? '+' : '-';
        ++i;
      } else if (IsOperator(c) && IsOperator(next)) {
        if (c == '!') {
          out += c;
          FactorialOfTail(out);
        } else if (IsSign(next)) {
          out += c;
        } else {
          throw TRefused{};  // error 6
        }
      } else if (c != ' ') {
        out += c;
      }
    }
    return out;
  }

  void FactorialOfTail(std::string& r) {
    const std::size_t bang = r.size() - 1;
    if (bang == 0 || IsOperator(r[bang - 1])) return;
    const std::size_t start = LeftOperandStart(r, bang);
    CheckLeftAt(r, start);
    TCompiledStep step;
    step.Op = '!';
    step.Left = Operand(std::string_view(r).substr(start, bang - start));
    step.Target = NewSlot();
    Emit(step);
    r.replace(start, r.size() - start, Marker(step.Target));
  }

  // A left operand not at the start: the text takes the operator before it for the
  // sign of a computed value there, and writes the result after a sign standing alone.
  static void CheckLeftAt(std::string_view w, std::size_t start) {
    if (start == 0) return;
    if (w[start] == kMarker) throw TRefused{};
    if (IsSign(w[start - 1]) && (start == 1 || IsOperator(w[start - 2]))) throw TRefused{};
  }

  // The flat evaluation; the slot of its result, or none when the text holds no
  // operation (it is then left as it is).
  std::optional<std::uint16_t> Flat(std::string& w) {
    if (!HasOperator(w)) return std::nullopt;
    int level = 1;
    for (const char c : w) level = std::max(level, OperatorLevel(c));
    std::optional<std::uint16_t> last;
    bool hasOperator = true;
    for (; level >= 1 && hasOperator; --level) {
      for (std::size_t i = 1; i < w.size() && hasOperator;) {
        if (OperatorLevel(w[i]) == level && IsOperatorAt(w, i) && !IsOperator(w[i - 1])) {
          last = PerformAt(w, i);
          hasOperator = HasOperator(w);
          i = 1;
        } else {
          ++i;
        }
      }
    }
    if (!last) throw TRefused{};  // the result would be the 0 nothing computed
    TCompiledStep turn;
    turn.Kind = TCompiledStep::Turn;
    P.Steps.push_back(turn);
    return last;
  }

  std::uint16_t PerformAt(std::string& w, std::size_t i) {
    const char op = w[i];
    const std::size_t start = LeftOperandStart(w, i);
    CheckLeftAt(w, start);
    TCompiledStep step;
    step.Op = op;
    step.Left = Operand(std::string_view(w).substr(start, i - start));
    std::size_t end = i + 1;
    if (op != '!') {
      end = w.size();
      for (std::size_t j = i + 2; j < w.size(); ++j) {
        if (IsOperatorAt(w, j)) {
          end = j;
          break;
        }
      }
      if (i + 1 >= w.size()) throw TRefused{};  // the last result would stand in
      step.Right = Operand(std::string_view(w).substr(i + 1, end - i - 1));
    }
    step.Target = NewSlot();
    Emit(step);
    w.replace(start, end - start, Marker(step.Target));
    return step.Target;
  }

  TCompiledOperand Operand(std::string_view x) {
    Real v;
    if (x.empty()) throw TRefused{};
    if (ReadNumber(x, v)) return Constant(v);
    const bool negative = x[0] == '-';
    if (IsSign(x[0])) x.remove_prefix(1);
    if (IsMarker(x)) return SlotOperand(SlotOf(x), negative);
    if (x.empty() || HasMarker(x)) throw TRefused{};  // a sign alone; a value run into a name
    return Of(TCompiledOperand::Name, negative, AddName(x));
  }

  TCompiled& P;
  std::vector<std::optional<Real>> FConstant;  // by slot
};

// ---- evaluation -------------------------------------------------------------------

Extended X(Real v) { return static_cast<Extended>(v); }

class TRun {
 public:
  TRun(TFigura& owner, TCompiledReader& reader) : FOwner(owner), FReader(reader) {}

  [[noreturn]] void Fail(const TErrorText& error, std::string_view name = {}) {
    FReported = true;
    ReportError(FOwner, error, name);
    throw TStop{};
  }

  Real Ask(const TCompiled& p, std::uint16_t index) {
    const std::string& name = p.Names[index];
    Real value = FOwner.VariableValue;
    const bool accepted = FReader.Read(name, value);
    FOwner.VariableValue = value;
    if (!accepted) {
      std::string shown;
      FReader.ShownName(name, shown);
      Fail(ErrorText(TFiguraError::UnrecognizedVariable), shown);
    }
    return value;
  }

  Real Get(const TCompiled& p, const TCompiledOperand& o, const Real* slots) {
    Real v;
    switch (o.Kind) {
      case TCompiledOperand::Constant: return o.Value;
      case TCompiledOperand::Slot: v = slots[o.Index]; break;
      case TCompiledOperand::Name: v = Ask(p, o.Index); break;
      case TCompiledOperand::None: return Real();
    }
    return o.Negate ? Real(-X(v)) : v;
  }

  bool Reported() const { return FReported; }

 private:
  TFigura& FOwner;
  TCompiledReader& FReader;
  bool FReported = false;
};

}  // namespace

std::size_t TCompiled::Bytes() const {
  std::size_t n = sizeof *this + Steps.capacity() * sizeof(TCompiledStep) +
                  Names.capacity() * sizeof(std::string);
  for (const std::string& name : Names)
    if (name.capacity() > 15) n += name.capacity() + 1;
  return n;
}

void NormaliseExpression(std::string_view text, TExprText& out) { NormaliseText(text, out); }

std::unique_ptr<TCompiled> Compile(std::string_view text, std::size_t length) {
  if (text.find(kMarker) != std::string_view::npos) return nullptr;
  auto out = std::make_unique<TCompiled>();
  try {
    TCompiler(*out).Translate(text, length);
  } catch (const TRefused&) {
    return nullptr;
  } catch (const EPlatformError&) {
    return nullptr;  // a number beyond the range: the text evaluator raises it
  }
  out->Steps.shrink_to_fit();
  return out;
}

void RunCompiled(const TCompiled& p, TFigura& owner, std::string_view normalised,
                 TCompiledReader& reader) {
  owner.Expression.assign(normalised);
  owner.ErrorFlag = false;
  owner.Value = Real();
  TRun run(owner, reader);
  // A handler (the message-loop turn) may run another Evaluate on the owner meanwhile.
  const auto finish = [&](Real value, bool failed) {
    if (owner.Expression != normalised) owner.Expression.assign(normalised);
    owner.Value = value;
    owner.ErrorFlag = failed;
  };
  std::array<Real, 16> small;
  std::vector<Real> large;
  Real* slots = small.data();
  if (p.Slots > small.size()) {
    large.resize(p.Slots);
    slots = large.data();
  }
  try {
    for (const TCompiledStep& step : p.Steps) {
      if (step.Kind == TCompiledStep::Turn) {
        ProcessMessages();
        continue;
      }
      const Real l = run.Get(p, step.Left, slots);
      const Real r = run.Get(p, step.Right, slots);
      // The three commonest operations as EvaluateOperation computes them, without
      // its call and result record.
      switch (step.Op) {
        case '+': slots[step.Target] = Real(X(l) + X(r)); continue;
        case '-': slots[step.Target] = Real(X(l) - X(r)); continue;
        case '*': slots[step.Target] = Real(X(l) * X(r)); continue;
        default: break;
      }
      const TOperationResult res = EvaluateOperation(l, step.Op, r);
      if (res.Error != TFiguraError::None) run.Fail(ErrorText(res.Error));
      slots[step.Target] = res.Value;
    }
    Real result;
    if (p.Result.Kind == TCompiledOperand::Name) {
      result = run.Ask(p, p.Result.Index);
    } else {
      result = run.Get(p, p.Result, slots);
    }
    finish(result, false);
  } catch (const TStop&) {
    finish(Real(), true);
  } catch (...) {
    finish(Real(), run.Reported());
    throw;
  }
}

}  // namespace calcora::detail
