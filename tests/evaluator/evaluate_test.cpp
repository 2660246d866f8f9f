// Evaluate end to end: worked examples, precedence and signs, reported errors, the silent
// failure, the platform errors that leave Evaluate, events and the error state.
#include <gtest/gtest.h>

#include <cmath>
#include <typeinfo>

#include "evaluator_fixture.h"
#include "calcora/runtime/errors.h"

namespace calcora::testing {
namespace {

// Widens a Real to Extended so that arithmetic on it is done at the wider precision and rounded to
// Real once, at the end.
Extended X(Real v) { return static_cast<Extended>(v); }

struct ValueCase {
  const char* Text;
  long double Expected;  // compared exactly, as the Real it rounds to
};

// Names resolve through the fixture's handler: a1 = -5, b1 = 4.
const ValueCase kValues[] = {
    // precedence, associativity and signs
    {.Text = "2+3*4", .Expected = 14},
    {.Text = "(1+2)^2", .Expected = 9},
    {.Text = "-3+4", .Expected = 1},
    {.Text = "2^3^2", .Expected = 64},
    {.Text = "-2^2", .Expected = 4},
    {.Text = "0-2^2", .Expected = -4},
    {.Text = "2<-3", .Expected = 0},
    {.Text = "1<2<3", .Expected = 1},
    {.Text = "2=2", .Expected = 1},
    {.Text = "3>2", .Expected = 1},
    {.Text = "2>3", .Expected = 0},
    {.Text = "8/2/2", .Expected = 2},
    {.Text = "10-4-3", .Expected = 3},
    {.Text = "2--3", .Expected = 5},
    {.Text = "-(-3)", .Expected = 3},
    {.Text = "((1+2)*(3+4))/(5-6)", .Expected = -21},
    // names
    {.Text = "a1*2", .Expected = -10},
    {.Text = "-a1*2", .Expected = 10},
    {.Text = "a1+b1", .Expected = -1},
    {.Text = "(a1+b1)/2", .Expected = -0.5},
    {.Text = "a1>b1", .Expected = 0},
    {.Text = "2*-a1", .Expected = 10},
    {.Text = "-a1", .Expected = 5},  // a lone name: the handler gets -a1 and has no entry
    // parentheses
    {.Text = "(2)(3)", .Expected = 6},
    {.Text = "2*()", .Expected = 0},
    {.Text = "()", .Expected = 0},
    {.Text = "(2+3)", .Expected = 5},
    {.Text = "(2+3).", .Expected = 5},
    {.Text = "5.", .Expected = 5},
    {.Text = "007", .Expected = 7},
    {.Text = "7", .Expected = 7},
    // factorial, power, remainder
    {.Text = "3!+2", .Expected = 8},
    {.Text = "(3!+2)", .Expected = 8},
    {.Text = "3!*2", .Expected = 12},
    {.Text = "3!!", .Expected = 720},
    {.Text = "3.5!", .Expected = 21},
    {.Text = "2.5!", .Expected = 2.5},
    {.Text = "-3!", .Expected = -6},
    {.Text = "2^-2", .Expected = 0.25},
    {.Text = "0^0", .Expected = 1},
    {.Text = "2^0.5", .Expected = 1},
    {.Text = "2^1.5", .Expected = 4},
    {.Text = "2^2.5", .Expected = 4},
    {.Text = "2^126", .Expected = 0x1p126L},
    {.Text = "7%3", .Expected = 1},
    {.Text = "-7%3", .Expected = -1},
    {.Text = "7%-3", .Expected = 1},
    {.Text = "2.5%2", .Expected = 0},
    // a missing right operand: the last result stands in
    {.Text = "2+3*", .Expected = 2},
    // scientific notation stays whole
    {.Text = "2E-5+1", .Expected = 1.00002L},
    {.Text = "1e+2*2", .Expected = 200},
    {.Text = "-1E-2*-100", .Expected = 1},
    {.Text = "1E2^2", .Expected = 10000},
    // numbers and names against a parenthesis multiply
    {.Text = "2(3)", .Expected = 6},
    {.Text = "(2)3", .Expected = 6},
    {.Text = "2(a1)", .Expected = -10},
    {.Text = "(b1)a1", .Expected = -20},
    {.Text = "a1(2)", .Expected = -10},
    // mends: 0! is 1; a factorial before an operator takes its own operand only, names
    // included; a sign pair made by a group's result inside a group
    {.Text = "0!", .Expected = 1},
    {.Text = "0!+1", .Expected = 2},
    {.Text = "2+3!*2", .Expected = 14},
    {.Text = "b1!+1", .Expected = 25},
    {.Text = "a1!+1", .Expected = -119},
    {.Text = "(2*-(-3))", .Expected = 6},
    {.Text = "2*-(-3)", .Expected = 6},
    {.Text = "(2*(-(-3)))", .Expected = 6},
};

// The table fixes evaluation order as much as results. Equal operators run left to right, so 2^3^2
// is 8^2 = 64. A leading sign belongs to its number, so -2^2 is 4 while 0-2^2 is -4. Exponents are
// rounded to whole numbers with halves going to even: 0.5 becomes 0, and 1.5 and 2.5 both become
// 2, which gives 1, 4 and 4 for those powers of 2.
TEST_F(EvaluatorTest, WorkedExamplesAndOperators) {
  // Needed by the case "-a1" alone, which is looked up with its sign; without this entry the
  // handler would refuse it. In "-a1*2" the name asked for is a1, so the result is -(-5)*2 = 10.
  names["-a1"] = 5;
  for (const ValueCase& c : kValues) {
    SCOPED_TRACE(c.Text);
    // An error recorded by one case would otherwise make the emptiness check fail for the cases
    // after it.
    errors.clear();
    Eval(c.Text);
    EXPECT_EQ(fig.Value, Real(c.Expected));
    EXPECT_FALSE(fig.ErrorFlag);
    EXPECT_TRUE(errors.empty());
  }
}

// Intermediate results pass through text between operations, so a quotient may lose its last
// digits. The checks therefore use either the exact Real expected or a relative tolerance of about
// 1e-11.
TEST_F(EvaluatorTest, InexactResultsKeepTheRealsPrecision) {
  Eval("1/3");
  EXPECT_EQ(fig.Value, Real(1.0L / 3));  // the text 0.333333333333484916 read back
  Eval("1/100000*2");
  // The quotient is rounded to Real before it is doubled, so the expected value is built in the
  // same two steps and not from 2e-5 directly.
  EXPECT_EQ(fig.Value, Real(X(Real(1e-5L)) * 2));  // 9.9999999999961231E-6 kept whole
  EXPECT_NEAR(static_cast<double>(fig.Value), 2e-5, 2e-5 * 1e-11);
  Eval("33!");
  EXPECT_NEAR(static_cast<double>(fig.Value), 8.68331761881188649551819440128e36, 8.7e36 * 1e-11);
  Eval("1/3+1/3+1/3");
  EXPECT_NEAR(static_cast<double>(fig.Value), 1.0, 1e-11);
}

// Evaluate writes the normalised text back to Expression, so a caller reads "1000+1" after
// assigning "1,000+1".
TEST_F(EvaluatorTest, NormalisesTheExpression) {
  Eval("1,000+1");
  EXPECT_EQ(fig.Value, Real(1001));
  EXPECT_EQ(fig.Expression, "1000+1");
  Eval(" 1 + 2 ");
  EXPECT_EQ(fig.Value, Real(3));
  EXPECT_EQ(fig.Expression, "1+2");
}

// The thousands separator of the regional settings is no part of a formula: where it
// is ".", 1.5*2 is still 3 (it used to be read as 15*2).
TEST_F(EvaluatorTest, GermanFormulaWithADecimalPointComputes3) {
  // These settings last until TearDown resets them, so they cannot leak into another test.
  Settings().ThousandSeparator = ".";
  Settings().DecimalSeparator = ",";
  Eval("1.5*2");
  EXPECT_EQ(fig.Value, Real(3));
  EXPECT_EQ(fig.Expression, "1.5*2");
  Eval("1,5*2");  // no digit groups: refused, never 15*2
  EXPECT_TRUE(fig.ErrorFlag);
  Settings().ThousandSeparator = "\u00A0";
  Eval("1\u00A0000");
  EXPECT_EQ(fig.Expression, "1\u00A0000");
  EXPECT_TRUE(fig.ErrorFlag);
}

TEST_F(EvaluatorTest, EmptyExpressionGivesZeroWithoutEvents) {
  for (const char* text : {"", "   "}) {
    // A non-zero start value, set again for each text, shows that Evaluate itself stores the zero.
    fig.Value = Real(9);
    Eval(text);
    EXPECT_EQ(fig.Value, Real());
    EXPECT_FALSE(fig.ErrorFlag);
    EXPECT_EQ(fig.Expression, "");
  }
  EXPECT_TRUE(asked.empty());
  EXPECT_TRUE(errors.empty());
}

// One failing text with the number and exact message expected both in the component's state and in
// the OnError call.
struct ErrorCase {
  const char* Text;
  int Number;
  const char* Message;
};

// Messages are compared letter by letter, and number 4 has two spellings: "Invalid Expression" in
// most of its cases but "Invalid expression" for a lone point. An overflowing power or factorial
// is reported here as error 5, whereas an overflowing product such as 1e38*10 throws and belongs
// in kPlatformErrors.
const ErrorCase kErrors[] = {
    {.Text = "(1+2", .Number = 2, .Message = "Unbalanced parentheses"},
    {.Text = "1+2)", .Number = 2, .Message = "Unbalanced parentheses"},
    {.Text = "1)+(2", .Number = 2, .Message = "Unbalanced parentheses"},  // order checked too
    {.Text = "1/0", .Number = 1, .Message = "Divide by Zero"},
    {.Text = "2*(3/(1-1))", .Number = 1, .Message = "Divide by Zero"},
    {.Text = "2^127", .Number = 5, .Message = "Overflow"},
    {.Text = "34!", .Number = 5, .Message = "Overflow"},
    {.Text = "2^-200", .Number = 5, .Message = "Overflow"},  // the positive power overflows first
    {.Text = "0.5^-127", .Number = 5, .Message = "Overflow"},  // 2^127: the reciprocal overflows
    {.Text = "2*/3", .Number = 6, .Message = "Missing Operator"},
    {.Text = "2<=3", .Number = 6, .Message = "Missing Operator"},
    {.Text = "2**3", .Number = 6, .Message = "Missing Operator"},
    {.Text = "3!*/2", .Number = 6, .Message = "Missing Operator"},
    {.Text = "zz*2", .Number = 3, .Message = "Unrecognized Variable zz"},
    {.Text = "-zz", .Number = 3, .Message = "Unrecognized Variable -zz"},  // lone name: sign kept
    {.Text = "2*-zz", .Number = 3, .Message = "Unrecognized Variable zz"},
    {.Text = "(2<=3)", .Number = 3, .Message = "Unrecognized Variable =3"},
    {.Text = "5*", .Number = 3, .Message = "Unrecognized Variable 5*"},
    {.Text = "5-", .Number = 3, .Message = "Unrecognized Variable 5-"},
    {.Text = "2a1", .Number = 3, .Message = "Unrecognized Variable 2a1"},
    // an operator without its operand next to a parenthesis or at the start
    {.Text = "(2*)", .Number = 4, .Message = "Invalid Expression"},
    {.Text = "(2^)+1", .Number = 4, .Message = "Invalid Expression"},
    {.Text = "(8/)", .Number = 4, .Message = "Invalid Expression"},
    {.Text = "(*2)", .Number = 4, .Message = "Invalid Expression"},
    {.Text = "(^2)", .Number = 4, .Message = "Invalid Expression"},
    {.Text = "(/2)", .Number = 4, .Message = "Invalid Expression"},
    {.Text = "(!2)", .Number = 4, .Message = "Invalid Expression"},
    {.Text = "(%2)", .Number = 4, .Message = "Invalid Expression"},
    {.Text = "(2+)", .Number = 4, .Message = "Invalid Expression"},
    {.Text = "(<2)", .Number = 4, .Message = "Invalid Expression"},
    {.Text = "*3", .Number = 4, .Message = "Invalid Expression"},
    {.Text = "=3", .Number = 4, .Message = "Invalid Expression"},
    {.Text = "!", .Number = 4, .Message = "Invalid Expression"},
    {.Text = ".", .Number = 4, .Message = "Invalid expression"},
};

TEST_F(EvaluatorTest, ReportedErrors) {
  for (const ErrorCase& c : kErrors) {
    SCOPED_TRACE(c.Text);
    errors.clear();
    fig.Value = Real(9);
    Eval(c.Text);
    EXPECT_TRUE(fig.ErrorFlag);
    EXPECT_EQ(fig.Value, Real());
    EXPECT_EQ(fig.ErrorNumber, c.Number);
    EXPECT_EQ(fig.ErrorText, c.Message);
    // ASSERT rather than EXPECT, because the next line indexes the first element and must not run
    // on an empty list. A failure here also ends the loop, so later cases are not tried.
    ASSERT_EQ(errors.size(), 1U);  // once, for the first error only
    // The fixture stores the number as int, so the pair built here has the same type as the
    // recorded one.
    EXPECT_EQ(errors[0], std::make_pair(c.Number, std::string(c.Message)));
  }
  // The fixture combines this flag over every OnError call, so one check after the loop covers all
  // the cases.
  EXPECT_TRUE(errorStateSetFirst);
}

// With no handler the error depends on where the name stands: alone it gives number 4, as an
// operand it gives number 3 and is named in the message.
TEST_F(EvaluatorTest, WithoutVariableHandler) {
  fig.OnGetVariable = nullptr;
  Eval("a1");
  EXPECT_EQ(fig.ErrorNumber, 4);
  EXPECT_EQ(fig.ErrorText, "Invalid expression");
  Eval("a1+1");
  EXPECT_EQ(fig.ErrorNumber, 3);
  EXPECT_EQ(fig.ErrorText, "Unrecognized Variable a1");
  EXPECT_TRUE(fig.ErrorFlag);
}

TEST_F(EvaluatorTest, WithoutErrorHandlerTheStateIsSetAllTheSame) {
  // Nothing is recorded in errors from here on, so the checks read the component's own fields.
  fig.OnError = nullptr;
  Eval("1/0");
  EXPECT_TRUE(fig.ErrorFlag);
  EXPECT_EQ(fig.ErrorNumber, 1);
  EXPECT_EQ(fig.ErrorText, "Divide by Zero");
  EXPECT_EQ(fig.Value, Real());
}

// Only ErrorFlag tells whether the latest evaluation failed; after a success the number and text
// still describe an earlier failure.
TEST_F(EvaluatorTest, ErrorNumberAndTextOutliveASuccess) {
  Eval("1/0");
  Eval("1+1");
  EXPECT_FALSE(fig.ErrorFlag);
  EXPECT_EQ(fig.Value, Real(2));
  EXPECT_EQ(fig.ErrorNumber, 1);
  EXPECT_EQ(fig.ErrorText, "Divide by Zero");
}

TEST_F(EvaluatorTest, SignAloneAsRightOperandFailsSilently) {
  // Leaves error 1 in the component, so that the loop can tell an untouched ErrorNumber from one
  // that was written again.
  Eval("1/0");
  errors.clear();
  for (const char* text : {"2*-", "2^+", "(1+1)*-"}) {
    SCOPED_TRACE(text);
    fig.Value = Real(9);
    Eval(text);
    EXPECT_TRUE(fig.ErrorFlag);
    EXPECT_EQ(fig.Value, Real());
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(fig.ErrorNumber, 1);  // the last reported error stays
    EXPECT_EQ(fig.ErrorText, "Divide by Zero");
  }
}

// A text and the exact exception class it must raise. The type is held by reference because
// type_info cannot be copied; the objects typeid yields last until the program ends.
struct PlatformCase {
  const char* Text;
  const std::type_info& Type;
};

// The operands of % and the exponent are rounded to 32-bit integers first. So 7%0.4 becomes 7%0
// and divides by zero, while 3e9 lies above 2147483647 and is an invalid operation before any
// remainder is taken.
const PlatformCase kPlatformErrors[] = {
    {.Text = "1e39", .Type = typeid(EOverflow)},
    {.Text = "-1e39", .Type = typeid(EOverflow)},
    {.Text = "2+1.70141183461e38", .Type = typeid(EOverflow)},
    {.Text = "1e38*10", .Type = typeid(EOverflow)},
    {.Text = "1e38+1e38", .Type = typeid(EOverflow)},
    {.Text = "1e38/1e-38", .Type = typeid(EOverflow)},
    {.Text = "7%0", .Type = typeid(EDivByZero)},
    {.Text = "7%0.4", .Type = typeid(EDivByZero)},
    {.Text = "0^-1", .Type = typeid(EZeroDivide)},
    {.Text = "0.5^-200", .Type = typeid(EZeroDivide)},  // the positive power underflows to 0
    {.Text = "3e9%2", .Type = typeid(EInvalidOp)},
    {.Text = "2%-3e9", .Type = typeid(EInvalidOp)},
    {.Text = "2%2147483647.5", .Type = typeid(EInvalidOp)},  // rounds to 2^31
    {.Text = "2^3e9", .Type = typeid(EInvalidOp)},
    {.Text = "3e9!", .Type = typeid(EInvalidOp)},
};

// These failures reach the caller as exceptions and not through the error state: ErrorFlag ends
// false and OnError is not called, so a caller that looks only at ErrorFlag would miss them.
TEST_F(EvaluatorTest, PlatformErrorsLeaveEvaluate) {
  for (const PlatformCase& c : kPlatformErrors) {
    SCOPED_TRACE(c.Text);
    fig.Value = Real(9);
    // Set to true so that false afterwards proves Evaluate cleared it before throwing.
    fig.ErrorFlag = true;
    // The leading space shows that the normalised text is stored before the exception leaves: it
    // must be gone when Expression is compared below.
    fig.Expression = std::string(" ") + c.Text;
    try {
      fig.Evaluate();
      ADD_FAILURE() << "no platform error";
    } catch (const EPlatformError& e) {
      // Catching by reference keeps the dynamic type, so this compares the class actually thrown;
      // a different class derived from EPlatformError fails the case.
      EXPECT_EQ(typeid(e), c.Type) << e.what();
    }
    EXPECT_EQ(fig.Value, Real());
    EXPECT_FALSE(fig.ErrorFlag);
    EXPECT_EQ(fig.Expression, c.Text);
  }
  EXPECT_TRUE(errors.empty());
}

// The quotient 2147483648 does not fit a 32-bit integer, so a plain C++ remainder of these
// operands is undefined. The result must be 0 with no error.
TEST_F(EvaluatorTest, RemainderOfTheSmallestIntegerByMinusOneIsZero) {
  Eval("-2147483648%-1");
  EXPECT_EQ(fig.Value, Real());
  EXPECT_FALSE(fig.ErrorFlag);
}

TEST_F(EvaluatorTest, NamesAreHandedOverWithTheirSignOnlyWhenAlone) {
  names["-a1"] = 5;
  Eval("-a1");
  Eval("a1+0");
  Eval("2*-b1+a1");
  Eval("(2<=3)");
  // The last two evaluations split their texts at the operators: 2*-b1+a1 asks for b1, then a1,
  // and (2<=3) splits at "<" and asks for "=3". That name is refused but still listed, since the
  // handler records it before the lookup.
  EXPECT_EQ(asked, (std::vector<std::string>{"-a1", "a1", "b1", "a1", "=3"}));
  // Holds only if accept is reset between calls, because earlier lookups here set it to true.
  EXPECT_TRUE(acceptFalseOnEntry);
}

TEST_F(EvaluatorTest, VariableValueKeepsWhatTheLastHandlerLeft) {
  // Replaces the fixture's handler and writes a value before deciding, so a refused name leaves a
  // trace: y stores 7 although it is not accepted.
  fig.OnGetVariable = [](const std::string& name, Real& value, bool& accept) {
    value = Real(name == "x" ? 3 : 7);
    accept = name == "x";
  };
  Eval("x*2");
  EXPECT_EQ(fig.Value, Real(6));
  EXPECT_EQ(fig.VariableValue, Real(3));
  Eval("y");
  EXPECT_EQ(fig.VariableValue, Real(7));  // left by a handler that refused
  EXPECT_EQ(fig.ErrorText, "Unrecognized Variable y");
}

TEST_F(EvaluatorTest, MessageLoopTurnAfterEachFlatEvaluationWithAnOperator) {
  // Static so that the lambda below can count without a capture, which lets it convert to a plain
  // function pointer.
  static int turns = 0;
  SetMessageLoopHook([] { ++turns; });
  struct TurnCase {
    const char* Text;
    int Turns;
  };
  // (1+2)*(3+4) takes three turns: one for each group and one for 3*7. In (5)+1 the group has no
  // operator and adds none. A failing operation takes no turn, so (1+1)*(1/0) counts only the 1+1.
  for (const TurnCase& c : {TurnCase{.Text = "7", .Turns = 0}, TurnCase{.Text = "2+3", .Turns = 1},
                            TurnCase{.Text = "(1+2)*(3+4)", .Turns = 3},
                            TurnCase{.Text = "(5)+1", .Turns = 1}, TurnCase{.Text = "a1", .Turns = 0},
                            TurnCase{.Text = "1/0", .Turns = 0}, TurnCase{.Text = "(1+1)*(1/0)", .Turns = 1}}) {
    SCOPED_TRACE(c.Text);
    turns = 0;
    Eval(c.Text);
    EXPECT_EQ(turns, c.Turns);
  }
}

// The default of 50 and an assigned 7 both survive, and the sum evaluated in between is still 5.
TEST_F(EvaluatorTest, IntervalIsKeptAndHasNoEffect) {
  EXPECT_EQ(fig.interval, 50);
  fig.interval = 7;
  EXPECT_EQ(Eval("2+3"), 5);
  EXPECT_EQ(fig.interval, 7);
}

}  // namespace
}  // namespace calcora::testing
