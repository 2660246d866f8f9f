// libFuzzer target: any text as Expression. Evaluate may end normally or with a platform
// error (EPlatformError); anything else, a sanitizer report, a broken invariant of the
// result or a hang is a finding. Names starting with a-f are accepted with values drawn
// from the name; a name starting with "n", and the message-loop turn, start a nested
// Evaluate on the same component (at most two deep).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "calcora/evaluator/evaluator.h"
#include "calcora/runtime/errors.h"
#include "calcora/runtime/message_loop.h"
#include "calcora/runtime/text.h"

namespace {

using calcora::Real;
using calcora::TFigura;

TFigura* current = nullptr;
int depth = 0;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// The state every Evaluate leaves, whichever way it ends.
void CheckResult(const TFigura& fig, bool platformError) {
  const auto value = static_cast<double>(fig.Value);
  Check(std::isfinite(value) && std::fabs(value) <= static_cast<double>(Real::Max));
  Check(!fig.ErrorFlag || value == 0);
  Check(!platformError || (value == 0 && !fig.ErrorFlag));
  Check(fig.Expression.find(' ') == std::string::npos);
  Check(fig.Expression.size() <= 4 * calcora::MaxTextLength);
  Check(calcora::CutLength(fig.ErrorText) == fig.ErrorText.size());
}

// A nested evaluation of a fixed text; its own outcome is checked, then it returns to
// the outer one.
void EvaluateNested(const char* text) {
  if (current == nullptr || depth >= 2) return;
  ++depth;
  current->Expression = text;
  try {
    current->Evaluate();
    CheckResult(*current, false);
  } catch (const calcora::EPlatformError&) {
    CheckResult(*current, true);
  }
  --depth;
}

void OnGetVariable(const std::string& name, Real& value, bool& accept) {
  Check(!accept);
  Check(calcora::CutLength(name) == name.size());
  if (name.empty()) return;
  const char first = name[0];
  if (first == 'n') {
    EvaluateNested(name.size() % 2 ? "(1+2)*3!-2^-2" : "zz/0+(7%3");
    value = Real(static_cast<int>(name.size()));
    accept = true;
  } else if (first >= 'a' && first <= 'f') {
    // 0, small, negative, fractional, huge and tiny values, from the name.
    static const double kValues[] = {0, 1, -5, 0.5, 3, 1e38, -1e-38, 2147483648.0, 12.75};
    value = Real(kValues[name.size() % (sizeof kValues / sizeof kValues[0])]);
    accept = true;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TFigura fig;
  fig.OnGetVariable = OnGetVariable;
  fig.OnError = [](std::int16_t number, const std::string& text) {
    Check(number >= 1 && number <= 6);
    Check(!text.empty() && calcora::CutLength(text) == text.size());
  };
  current = &fig;
  depth = 0;
  calcora::SetMessageLoopHook([] { EvaluateNested("(2+3)*a1"); });
  fig.Expression.assign(reinterpret_cast<const char*>(data), size);
  try {
    fig.Evaluate();
    CheckResult(fig, false);
  } catch (const calcora::EPlatformError&) {
    CheckResult(fig, true);
  }
  current = nullptr;
  return 0;
}
