// The steps of one evaluation driven directly: the parenthesis rules, the reduction of
// groups, the rewrite of operator pairs, the flat evaluator; and the 255-character cut
// of texts that grow while they are evaluated.
#include <gtest/gtest.h>

#include <string>

#include "calcora/evaluator/detail/evaluation.h"
#include "calcora/evaluator/detail/text_tools.h"
#include "evaluator_fixture.h"
#include "calcora/runtime/text.h"

namespace calcora::testing {
namespace {

using detail::TEvaluation;
using detail::TExprText;
using detail::TNumberText;
using detail::TStop;

// One row of the step tables: each test passes Text to a different step and compares the text that
// comes out.
struct StepCase {
  const char* Text;
  const char* Expected;  // nullptr: the step fails
};

TEST_F(EvaluatorTest, ParenthesisRulesMultiplyAgainstAParenthesis) {
  // A "*" is put in wherever an operand or another group touches a parenthesis from outside. Just
  // inside one, a closing "!" is accepted but a dangling "*" or a leading "/" is not; at the start
  // of the text "-" may stand and "^" may not.
  for (const StepCase& c : {StepCase{"2(3)", "2*(3)"}, StepCase{"(2)3", "(2)*3"},
                            StepCase{"(2)(3)", "(2)*(3)"}, StepCase{"a1(b1)x", "a1*(b1)*x"},
                            StepCase{"2*()", "2*()"}, StepCase{"-(2)", "-(2)"},
                            StepCase{"(3!)", "(3!)"}, StepCase{"(2*)", nullptr},
                            StepCase{"(/2)", nullptr}, StepCase{"^2", nullptr}}) {
    SCOPED_TRACE(c.Text);
    TEvaluation run(fig);
    TExprText t(c.Text);
    if (c.Expected == nullptr) {
      // Called directly, the step lets TStop out to the test. The error is already on the
      // component by then, as the next two checks show.
      EXPECT_THROW(run.ApplyParenthesisRules(t), TStop);
      EXPECT_EQ(fig.ErrorNumber, 4);
      EXPECT_EQ(fig.ErrorText, "Invalid Expression");
    } else {
      run.ApplyParenthesisRules(t);
      EXPECT_EQ(t.View(), c.Expected);
    }
  }
}

TEST_F(EvaluatorTest, ReduceParenthesesInnermostFirst) {
  // Each group's result is written back into the text, and operations outside the groups are left
  // undone: 3*7, not 21. An empty group counts as 0 and a lone name is not looked up. In 1-(-(2))
  // the inner group gives 1-(-2), then 1--2, whose signs merge to 1+2.
  for (const StepCase& c : {StepCase{"(1+2)*(3+4)", "3*7"}, StepCase{"((2))", "2"},
                            StepCase{"2*()", "2*0"}, StepCase{"(a1)+1", "a1+1"},
                            StepCase{"1-(-(2))", "1+2"}, StepCase{"(2<=3)", nullptr}}) {
    SCOPED_TRACE(c.Text);
    TEvaluation run(fig);
    TExprText t(c.Text);
    if (c.Expected == nullptr) {
      EXPECT_THROW(run.ReduceParentheses(t), TStop);  // =3 is a name nobody knows
    } else {
      run.ReduceParentheses(t);
      EXPECT_EQ(t.View(), c.Expected);
    }
  }
  // The text was split at "<", leaving "=3" as the right operand, which was then asked for as a
  // name.
  EXPECT_EQ(asked.back(), "=3");
}

TEST_F(EvaluatorTest, RewriteTextMergesSignsAndRejectsOperatorPairs) {
  // A factorial is computed on the spot, so 3!*2 becomes 6*2 and b1! becomes 24. Signs are merged
  // in one pass: "---" turns its first two into "+" and keeps the third. The minus in 2E-5 belongs
  // to the number and forms no pair.
  for (const StepCase& c : {StepCase{"2--3", "2+3"}, StepCase{"2*-3", "2*-3"},
                            StepCase{"3!*2", "6*2"}, StepCase{"---", "+-"},
                            StepCase{"2+3!*2", "2+6*2"}, StepCase{"b1!-1", "24-1"},
                            StepCase{"2E-5*3", "2E-5*3"}, StepCase{"2*/3", nullptr},
                            StepCase{"2<=3", nullptr}, StepCase{"2<>3", nullptr}}) {
    SCOPED_TRACE(c.Text);
    TEvaluation run(fig);
    TExprText out;
    if (c.Expected == nullptr) {
      EXPECT_THROW(run.RewriteText(TExprText(c.Text), out), TStop);
      EXPECT_EQ(fig.ErrorNumber, 6);
    } else {
      run.RewriteText(TExprText(c.Text), out);
      EXPECT_EQ(out.View(), c.Expected);
    }
  }
}

TEST_F(EvaluatorTest, EvaluateFlatLeavesATextWithoutOperationUnchanged) {
  // 5!3 and a trailing "-" hold no operation that can be carried out. The digits of 1/3 after the
  // twelfth come from the precision of Real, not from the writing.
  for (const StepCase& c : {StepCase{"5-", "5-"}, StepCase{"a1", "a1"}, StepCase{"-7", "-7"},
                            StepCase{"5!3", "5!3"}, StepCase{"2+3*4", "14"},
                            StepCase{"1/3", "0.333333333333484916"}, StepCase{"1.220703125E-4*0.5", "6.103515625E-5"}}) {
    SCOPED_TRACE(c.Text);
    TEvaluation run(fig);
    TExprText t(c.Text);
    Real value(99);
    const bool evaluated = run.EvaluateFlat(t, value);
    EXPECT_EQ(t.View(), c.Expected);
    // The result is true exactly when the text was replaced, which the table tells by Expected
    // differing from Text.
    EXPECT_EQ(evaluated, std::string_view(c.Text) != c.Expected);
    if (evaluated) {
      // The value handed back and the text left behind must agree: the text is that value written
      // with 18 digits.
      EXPECT_EQ(TNumberText(value, 18).View(), c.Expected);
    }
  }
}

TEST_F(EvaluatorTest, LongExpressionIsCutAfter255Characters) {
  std::string text;
  // Makes 300 characters. The first 255 are 127 times "1+" and one more "1".
  for (int i = 0; i < 150; ++i) text += "1+";
  Eval(text);
  EXPECT_EQ(fig.Expression.size(), 255U);  // 128 ones: the cut text ends with "1"
  EXPECT_EQ(fig.Value, Real(128));
}

TEST_F(EvaluatorTest, TextThatGrowsWhileEvaluatedIsCut) {
  // 1/3 becomes 20 characters: the last 16 characters (+0 seven times, then +7) fall
  // beyond the 255th and are lost, as in a 255-character text.
  std::string text = "1/3+20";
  for (int i = 0; i < 123; ++i) text += "+0";
  text += "+7";
  // 6 + 2*123 + 2 characters: the text starts below the limit, so the loss of "+7" can only come
  // from its growth.
  ASSERT_EQ(text.size(), 254U);
  Eval(text);
  EXPECT_FALSE(fig.ErrorFlag);
  // The quotient is rounded to Real before 20 is added, as in the evaluator. Had "+7" survived,
  // the value would be 7 higher.
  EXPECT_EQ(fig.Value, Real(static_cast<Extended>(Real(1.0L / 3)) + 20));
}

TEST_F(EvaluatorTest, LongNamesAreCutOnCharacterBoundaries) {
  std::string name;
  for (int i = 0; i < 300; ++i) name += "\u00E9";
  Eval(name);
  // The shortened name is still asked for as one name, once.
  ASSERT_EQ(asked.size(), 1U);
  EXPECT_EQ(asked[0].size(), 510U);  // 255 characters of two bytes
  EXPECT_EQ(fig.ErrorNumber, 3);
  EXPECT_EQ(CutLength(fig.ErrorText), fig.ErrorText.size());
  // The limit counts characters, not bytes: 22 + 233 = 255 characters take 22 + 466 = 488 bytes.
  EXPECT_EQ(fig.ErrorText.size(), 22U + 2 * (255 - 22));  // "Unrecognized Variable " + 233
}

TEST_F(EvaluatorTest, InvalidUtf8IsHeldToTheBuffer) {
  // 0x80 is a continuation byte with no lead byte before it, so the input has no valid character
  // boundaries to cut on; the size in bytes must stay bounded all the same.
  Eval(std::string(5000, '\x80') + "+1");
  EXPECT_LE(fig.Expression.size(), TExprText::MaxBytes);
  EXPECT_TRUE(fig.ErrorFlag);
}

}  // namespace
}  // namespace calcora::testing
