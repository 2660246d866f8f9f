// Another Evaluate on the same component while one is under way: from the message-loop
// turn and from the handlers. Each run keeps its own working state; when the outer run
// returns, Expression, Value and ErrorFlag are its own.
#include <gtest/gtest.h>

#include <string>

#include "evaluator_fixture.h"
#include "calcora/runtime/errors.h"

namespace calcora::testing {
namespace {

// The nested run started from the message-loop hook, and what it saw.
struct TInner {
  // Not owned: PrepareInner points it at the fixture's component, and it is null until then, so
  // the hook must not run before PrepareInner has been called.
  TFigura* Fig = nullptr;
  std::string Text;
  // Counts the calls of the hook, not the nested evaluations: only the first call evaluates
  // anything.
  int Runs = 0;
  Real Value;
  bool ErrorFlag = false;
  std::string Expression;
};
TInner inner;

void PrepareInner(TFigura& fig, const char* text) {
  // Resetting the whole record brings Runs back to 0, which arms RunInnerOnce again, and clears
  // the results of the row before.
  inner = TInner();
  inner.Fig = &fig;
  inner.Text = text;
}

void RunInnerOnce() {
  // Only the first call goes on. If the nested Evaluate reaches the hook again, that call returns
  // here, so the nesting stays one level deep.
  if (inner.Runs++ > 0) return;
  // This overwrites the Expression of the run under way on the same component, which is the
  // disturbance the tests want.
  inner.Fig->Expression = inner.Text;
  inner.Fig->Evaluate();
  // The results are copied at once, because the outer run puts its own Value, ErrorFlag and
  // Expression into the same members when it returns.
  inner.Value = inner.Fig->Value;
  inner.ErrorFlag = inner.Fig->ErrorFlag;
  inner.Expression = inner.Fig->Expression;
}

struct NestCase {
  const char* Outer;
  const char* Inner;
  const char* InnerNormalised;
  double InnerValue;
  bool InnerFails;
  double OuterValue;
  bool OuterFails;
  int ErrorNumber;  // afterwards: the last error reported by either run
};

// b1 is 4, so the first two outer texts give 3*4 = 12. The second row keeps error 1 from the
// nested run although the outer one succeeds. In the fourth, zz fails inside with 3 and 2^127
// fails outside afterwards, leaving 5.
const NestCase kNested[] = {
    {.Outer = "(1+2)*b1", .Inner = "10 / 4", .InnerNormalised = "10/4", .InnerValue = 2.5,
     .InnerFails = false, .OuterValue = 12, .OuterFails = false, .ErrorNumber = 0},
    {.Outer = "(1+2)*b1", .Inner = "1/0", .InnerNormalised = "1/0", .InnerValue = 0,
     .InnerFails = true, .OuterValue = 12, .OuterFails = false, .ErrorNumber = 1},
    {.Outer = "(1+2)*(1/0)", .Inner = "2+3", .InnerNormalised = "2+3", .InnerValue = 5,
     .InnerFails = false, .OuterValue = 0, .OuterFails = true, .ErrorNumber = 1},
    {.Outer = "(1+2)*(2^127)", .Inner = "zz", .InnerNormalised = "zz", .InnerValue = 0,
     .InnerFails = true, .OuterValue = 0, .OuterFails = true, .ErrorNumber = 5},
    {.Outer = "(2+3)*2*-", .Inner = "7*2", .InnerNormalised = "7*2", .InnerValue = 14,
     .InnerFails = false, .OuterValue = 0, .OuterFails = true, .ErrorNumber = 0},  // silent
};

TEST_F(EvaluatorTest, NestedEvaluateFromTheMessageLoopTurn) {
  SetMessageLoopHook(RunInnerOnce);
  for (const NestCase& c : kNested) {
    SCOPED_TRACE(c.Outer);
    // Needed for each row: without it Runs would stay above 0 and only the first row would nest.
    PrepareInner(fig, c.Inner);
    // A successful run does not clear ErrorNumber, so the 5 left by the fourth row would otherwise
    // show up in the last, silent one.
    fig.ErrorNumber = 0;
    Eval(c.Outer);
    ASSERT_GE(inner.Runs, 1);
    // A failed run leaves Value at zero, hence the InnerValue of 0 in the failing rows.
    EXPECT_EQ(inner.Value, Real(c.InnerValue));
    EXPECT_EQ(inner.ErrorFlag, c.InnerFails);
    EXPECT_EQ(inner.Expression, c.InnerNormalised);
    EXPECT_EQ(fig.Value, Real(c.OuterValue));
    EXPECT_EQ(fig.ErrorFlag, c.OuterFails);
    EXPECT_EQ(fig.Expression, c.Outer);
    EXPECT_EQ(fig.ErrorNumber, c.ErrorNumber);
  }
}

TEST_F(EvaluatorTest, PlatformErrorAfterANestedRunLeavesTheOuterState) {
  SetMessageLoopHook(RunInnerOnce);
  PrepareInner(fig, "1/0");
  // 2*1e38 is already beyond the largest Real, about 1.7e38.
  fig.Expression = "(1+1)*1e38*10";
  // This overflow leaves Evaluate as an exception and is not reported through ErrorFlag, so the
  // outer state has to be right on that path too.
  EXPECT_THROW(fig.Evaluate(), EOverflow);
  EXPECT_TRUE(inner.ErrorFlag);
  EXPECT_EQ(fig.Value, Real());
  // The nested 1/0 had set the flag on this same component; the outer run's own false must be back
  // even though it ended by throwing.
  EXPECT_FALSE(fig.ErrorFlag);
  EXPECT_EQ(fig.Expression, "(1+1)*1e38*10");
}

TEST_F(EvaluatorTest, NestedEvaluateFromOnGetVariable) {
  Real innerValue;
  // One handler serves both runs: the nested Evaluate asks for y through it while the call for x
  // is still open.
  fig.OnGetVariable = [&](const std::string& name, Real& value, bool& accept) {
    asked.push_back(name);
    if (name == "x") {
      value = Real(5);  // set before the nested run, which must not disturb it
      accept = true;
      fig.Expression = "y*2";
      fig.Evaluate();
      innerValue = fig.Value;
    } else if (name == "y") {
      value = Real(100);
      accept = true;
    }
  };
  Eval("x+1+x");
  // 5+1+5: neither the accepted 5 nor the place reached in the text was lost to the nested runs.
  EXPECT_EQ(fig.Value, Real(11));
  EXPECT_FALSE(fig.ErrorFlag);
  EXPECT_EQ(fig.Expression, "x+1+x");
  EXPECT_EQ(innerValue, Real(200));
  // The value of x is not remembered between its two occurrences, so each one asks again and
  // starts its own nested run.
  EXPECT_EQ(asked, (std::vector<std::string>{"x", "y", "x", "y"}));
  EXPECT_EQ(fig.VariableValue, Real(5));  // the last handler to finish was the outer one
}

TEST_F(EvaluatorTest, NestedRunThatFailsInsideOnGetVariable) {
  fig.OnGetVariable = [&](const std::string& name, Real& value, bool& accept) {
    // zz also arrives here and is left unaccepted, which makes the nested run fail.
    if (name != "x") return;
    fig.Expression = "zz+1";
    fig.Evaluate();  // fails with error 3 and fires OnError
    value = Real(2);
    accept = true;
  };
  Eval("x*3");
  EXPECT_EQ(fig.Value, Real(6));
  EXPECT_FALSE(fig.ErrorFlag);
  // ErrorNumber and ErrorText keep the nested failure, while ErrorFlag and Value belong to the
  // outer run, which succeeded with 2*3.
  EXPECT_EQ(fig.ErrorNumber, 3);
  EXPECT_EQ(fig.ErrorText, "Unrecognized Variable zz");
  EXPECT_EQ(errors.size(), 1U);
}

TEST_F(EvaluatorTest, NamesDefinedByExpressionsThreeDeep) {
  fig.OnGetVariable = [&](const std::string& name, Real& value, bool& accept) {
    // Unfolds as n1 = 1, n2 = (1+1)*1 = 2, n3 = 2+1 = 3, so the outer text gives 3*2 = 6.
    static const std::map<std::string, std::string> kDefinitions{
        {"n3", "n2+1"}, {"n2", "(n1+1)*1"}, {"n1", "1"}};
    const auto it = kDefinitions.find(name);
    if (it == kDefinitions.end()) return;
    fig.Expression = it->second;
    // Evaluating one definition asks for the next name through this same handler, so the runs for
    // n3, n2 and n1 are stacked inside the outer one.
    fig.Evaluate();
    value = fig.Value;
    // A definition that fails leaves its name unaccepted, which passes the failure up to the run
    // that asked.
    accept = !fig.ErrorFlag;
  };
  Eval("n3*2");
  EXPECT_EQ(fig.Value, Real(6));
  EXPECT_EQ(fig.Expression, "n3*2");
}

TEST_F(EvaluatorTest, NestedEvaluateFromOnError) {
  Real innerValue;
  fig.OnError = [&](std::int16_t, const std::string&) {
    // This text succeeds, so the handler is not entered a second time from within itself.
    fig.Expression = "4*4";
    fig.Evaluate();
    innerValue = fig.Value;
  };
  Eval("1/0");
  EXPECT_EQ(innerValue, Real(16));
  // The nested success had its own false flag and a Value of 16; the failed outer run must still
  // end with its error and a zero.
  EXPECT_TRUE(fig.ErrorFlag);
  EXPECT_EQ(fig.Value, Real());
  EXPECT_EQ(fig.ErrorNumber, 1);
  EXPECT_EQ(fig.Expression, "1/0");
}

}  // namespace
}  // namespace calcora::testing
