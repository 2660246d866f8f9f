// The text tools: clean-up, parentheses, numbers read and written, operator tests,
// sign pairs, the 255-character working text; and the arithmetic of one operation.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "calcora/evaluator/detail/operation.h"
#include "calcora/evaluator/detail/text_buffer.h"
#include "calcora/evaluator/detail/text_tools.h"
#include "calcora/runtime/errors.h"
#include "calcora/runtime/format_settings.h"
#include "calcora/runtime/text.h"

namespace calcora::detail {
namespace {

// Copies the result into a string of its own, because the working text ends with this function.
std::string Normalised(std::string_view s) {
  TExprText out;
  NormaliseText(s, out);
  return std::string(out.View());
}

TEST(NormaliseText, RemovesSpacesAndTheCommasOfDigitGroupsOnly) {
  // The settings are shared by the whole process, so the test starts from the defaults whatever
  // ran before it.
  ResetSettings();
  EXPECT_EQ(Normalised(" 1 + 2 "), "1+2");
  EXPECT_EQ(Normalised("A1\t+b1"), "A1\t+b1");  // tabs and letter case stay
  struct Case {
    const char* text;
    const char* normalised;
  };
  // Commas are dropped only when one to three digits come first and every following group has
  // exactly three. The number is judged as a whole: in 1,000,5 the last group is short, so the
  // first comma stays too.
  const Case cases[] = {
      {"1,234.5", "1234.5"},
      {"1,234,567*2", "1234567*2"},
      {"(12,345)-1,000", "(12345)-1000"},
      {"1 , 000", "1000"},  // spaces go first
      // A "," that groups no digits stays, for the evaluation to refuse.
      {"1,5*2", "1,5*2"},
      {"1,0000", "1,0000"},
      {"1234,567", "1234,567"},
      {"1,000,5", "1,000,5"},
      {"12,34,567", "12,34,567"},
      {"1.234,567", "1.234,567"},  // a fraction's digits
      {"a1,000", "a1,000"},        // a name's
      {"1e1,000", "1e1,000"},      // an exponent's
      {"1,", "1,"},
  };
  for (const Case& c : cases) EXPECT_EQ(Normalised(c.text), c.normalised) << c.text;
}

// Formulas read the same in every locale: the regional separators play no part.
TEST(NormaliseText, IgnoresTheRegionalSeparators) {
  // With "." as the thousand separator, a clean-up that consulted the settings would turn 1.5 into
  // 15.
  for (const char* separator : {".", "\u00A0", "\u202F", ""}) {
    ResetSettings();
    Settings().ThousandSeparator = separator;
    Settings().DecimalSeparator = ",";
    EXPECT_EQ(Normalised("1.5*2"), "1.5*2") << separator;
    // The no-break space at the end stays: only the plain space is removed, even when the settings
    // name the other one as a separator.
    EXPECT_EQ(Normalised("1,000+1\u00A0"), "1000+1\u00A0") << separator;
  }
  // Puts the shared settings back, so that later tests do not inherit a decimal comma.
  ResetSettings();
}

TEST(NormaliseText, CutsAfter255CharactersFirst) {
  // 300 two-byte characters: the cut keeps 255 of them whole.
  std::string s;
  for (int i = 0; i < 300; ++i) s += "\u00E9";
  const std::string out = Normalised(s);
  EXPECT_EQ(out.size(), 510U);
  EXPECT_EQ(CutLength(out, 255), out.size());
  // Spaces beyond the 255th character do not bring later characters in.
  EXPECT_EQ(Normalised(std::string(255, '1') + " 2").size(), 255U);
  // The cut comes before the spaces are removed: 250 spaces and five digits fill the 255
  // characters, and 6789 is already gone.
  EXPECT_EQ(Normalised(std::string(250, ' ') + "123456789"), "12345");
}

TEST(IsBalanced, CountsAndOrder) {
  EXPECT_TRUE(IsBalanced(""));
  EXPECT_TRUE(IsBalanced("(())()"));
  EXPECT_FALSE(IsBalanced("(()"));
  EXPECT_FALSE(IsBalanced("())"));
  EXPECT_FALSE(IsBalanced(")("));  // a ")" before its "("
  // There is one of each, so comparing the totals would accept it; the running count drops below
  // zero at the ")".
  EXPECT_FALSE(IsBalanced("1)+(2"));
}

struct NumberCase {
  const char* Text;
  bool IsNumber;
  long double Value;  // the Real it rounds to
};

// Leading spaces are accepted, trailing ones and tabs are not. Too small a value is quietly 0:
// 1e-39 lies below the smallest positive Real, about 2.94e-39, while 3e-39 is kept. At the large
// end, 100e4931 is refused although its exponent is allowed, because the value itself, 1e4933,
// does not fit an Extended.
const NumberCase kNumbers[] = {
    {.Text = "12", .IsNumber = true, .Value = 12},
    {.Text = "-3.5", .IsNumber = true, .Value = -3.5},
    {.Text = "+4", .IsNumber = true, .Value = 4},
    {.Text = ".5", .IsNumber = true, .Value = 0.5},
    {.Text = "5.", .IsNumber = true, .Value = 5},
    {.Text = "007", .IsNumber = true, .Value = 7},
    {.Text = "  7", .IsNumber = true, .Value = 7},
    {.Text = "1e5", .IsNumber = true, .Value = 1e5},
    {.Text = "2.5E-3", .IsNumber = true, .Value = 2.5e-3L},
    {.Text = "1E+2", .IsNumber = true, .Value = 100},
    {.Text = "0.00", .IsNumber = true, .Value = 0},
    {.Text = "1e-39", .IsNumber = true, .Value = 0},  // below the Real range
    {.Text = "3e-39", .IsNumber = true, .Value = 3e-39L},
    {.Text = "1e-4998", .IsNumber = true, .Value = 0},
    {.Text = "0.0001e-4990", .IsNumber = true, .Value = 0},
    {.Text = "0.3333333333333333333333333", .IsNumber = true, .Value = 1.0L / 3},  // 25 digits
    {.Text = "12345678901234567890123", .IsNumber = true, .Value = 12345678901234567890123.0L},
    {.Text = "1.7014118346e38", .IsNumber = true, .Value = 1.7014118346e38L},
    {.Text = "", .IsNumber = false, .Value = 0},
    {.Text = "-", .IsNumber = false, .Value = 0},
    {.Text = ".", .IsNumber = false, .Value = 0},
    {.Text = "1e", .IsNumber = false, .Value = 0},
    {.Text = "1e+", .IsNumber = false, .Value = 0},
    {.Text = "e5", .IsNumber = false, .Value = 0},
    {.Text = "E5", .IsNumber = false, .Value = 0},
    {.Text = "1.2.3", .IsNumber = false, .Value = 0},
    {.Text = "3!", .IsNumber = false, .Value = 0},
    {.Text = "1,5", .IsNumber = false, .Value = 0},
    {.Text = "a1", .IsNumber = false, .Value = 0},
    {.Text = "5 ", .IsNumber = false, .Value = 0},
    {.Text = "\t5", .IsNumber = false, .Value = 0},
    {.Text = "1e4999", .IsNumber = false, .Value = 0},  // exponent beyond 4998
    {.Text = "1e4933", .IsNumber = false, .Value = 0},  // beyond the Extended range
    {.Text = "100e4931", .IsNumber = false, .Value = 0},
    {.Text = "2E-5+1", .IsNumber = false, .Value = 0},
};

TEST(TextToNumber, AcceptsNumbersOnly) {
  for (const NumberCase& c : kNumbers) {
    SCOPED_TRACE(c.Text);
    // Starts from a value that no row expects, so a refused text must really set the result to
    // zero and not just leave it alone.
    Real v(9);
    EXPECT_EQ(TextToNumber(c.Text, v), c.IsNumber);
    EXPECT_EQ(v, Real(c.Value));
  }
}

TEST(TextToNumber, BeyondTheRealRangeIsAPlatformError) {
  Real v;
  // These are well-formed and fit an Extended but not a Real, so they throw where 1e4933 merely
  // returns false. The third lies just above the limit of 2^127; the table's 1.7014118346e38 lies
  // just below it.
  for (const char* text : {"1e39", "-1e39", "1.70141183461e38", "1e4932"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(TextToNumber(text, v), EOverflow);
  }
}

struct WriteCase {
  long double Value;
  // The number of significant digits, not of decimals.
  int Precision;
  const char* Text;
};

// Plain notation is used while the integer part fits the precision: 2^59 has 18 digits and is
// written out at 18, but takes an exponent at 15, and so does the 19-digit 2^60. At the small end
// 2^-13 is still plain and 2^-14 is not. Trailing zeros of a fraction are dropped.
const WriteCase kWrites[] = {
    {.Value = 0, .Precision = 18, .Text = "0"},
    {.Value = 12, .Precision = 18, .Text = "12"},
    {.Value = 0.5, .Precision = 18, .Text = "0.5"},
    {.Value = -0.5, .Precision = 18, .Text = "-0.5"},
    {.Value = 1200, .Precision = 18, .Text = "1200"},
    {.Value = 0x1p-13L, .Precision = 18, .Text = "0.0001220703125"},
    {.Value = 0x1p-14L, .Precision = 18, .Text = "6.103515625E-5"},
    {.Value = 0x1p59L, .Precision = 18, .Text = "576460752303423488"},
    {.Value = 0x1p59L, .Precision = 15, .Text = "5.76460752303423E17"},
    {.Value = 0x1p60L, .Precision = 18, .Text = "1.15292150460684698E18"},
    {.Value = -0x1p60L, .Precision = 18, .Text = "-1.15292150460684698E18"},
    {.Value = 1.0L / 3, .Precision = 18, .Text = "0.333333333333484916"},
    {.Value = 1.0L / 3, .Precision = 15, .Text = "0.333333333333485"},
    {.Value = 1e-5L, .Precision = 18, .Text = "9.9999999999961231E-6"},
    {.Value = 1e16L, .Precision = 15, .Text = "1E16"},
    {.Value = 1e12L, .Precision = 18, .Text = "1000000000000"},
    {.Value = 0x1p-128L, .Precision = 18, .Text = "2.93873587705571877E-39"},
    {.Value = 0.001, .Precision = 15, .Text = "0.000999999999999446"},  // x = -2
};

TEST(NumberText, GeneralFormatWithPrecision) {
  for (const WriteCase& c : kWrites) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(TNumberText(Real(c.Value), c.Precision).View(), c.Text);
  }
}

TEST(NumberText, ReadsBackAsTheSameReal) {
  // Results travel through the text as 18 digits and names' values as 15: both must
  // come back exactly, over the whole range.
  std::mt19937_64 random(12345);
  // Together with the mantissa this spans every binary exponent of a Real, from 2^-128 up to just
  // under 2^127.
  std::uniform_int_distribution<int> exponent(-128, 126);
  // Supplies the 39 bits below the leading one.
  std::uniform_int_distribution<std::uint64_t> fraction(0, (1ULL << 39) - 1);
  for (int i = 0; i < 20000; ++i) {
    // The top bit is always set, so m is a full 40-bit mantissa between 2^39 and 2^40.
    const auto m = static_cast<long double>((1ULL << 39) | fraction(random));
    // Scaling by a power of two is exact, so v holds just these 40 bits and the conversion to Real
    // rounds nothing. The sign alternates from one round to the next.
    const Real v(std::ldexp(m, exponent(random) - 39) * (i % 2 ? -1 : 1));
    // A 40-bit mantissa needs at most 14 significant digits to be recovered exactly, so 15 are
    // enough.
    for (const int p : {18, 15}) {
      const TNumberText text(v, p);
      Real back;
      // Stops at the first failure, since one wrong digit rule could otherwise report thousands of
      // values.
      ASSERT_TRUE(TextToNumber(text.View(), back)) << text.View();
      ASSERT_EQ(back, v) << text.View();
    }
  }
}

TEST(HasOperator, OnlyFirstOccurrencesAndNoTrailingOperator) {
  // A sign in front of the number and the sign of an exponent do not count, nor does an operator
  // with nothing to work on, as in "5-".
  for (const char* text : {"-5", "5-", "a1", "7", "5!3", "", "-a1", "2E-5", "-2E-5", "+-5"}) {
    EXPECT_FALSE(HasOperator(text)) << text;
  }
  // "5!" counts although nothing follows it, since a factorial has no right operand. In "1E-5-2"
  // the exponent's minus is passed over and the second one found.
  for (const char* text : {"-5+", "2+3", "5!", "2<3", "1E-5-2", "2*-", "-2^2", "5-3-"}) {
    EXPECT_TRUE(HasOperator(text)) << text;
  }
}

TEST(ExponentSign, OnlyAfterTheEOfAMantissaAndBeforeADigit) {
  // The index is that of the sign itself, counted from 0.
  EXPECT_TRUE(IsExponentSign("2E-5", 2));
  EXPECT_TRUE(IsExponentSign("1.5e+3", 4));
  // The mantissa reaches back only to the "-" before the 1; what stands further left does not
  // matter.
  EXPECT_TRUE(IsExponentSign("3*-1e-2", 5));
  EXPECT_FALSE(IsExponentSign("a2e-1", 3));  // the "e" ends a name
  EXPECT_FALSE(IsExponentSign("2E-a", 2));
  EXPECT_FALSE(IsExponentSign("E-5", 1));
  // A point without a digit is no mantissa.
  EXPECT_FALSE(IsExponentSign(".E-5", 2));
  // The two tests exclude each other: a minus that belongs to an exponent is not an operator. In
  // "2E-a" no digit follows, so there it is one.
  EXPECT_FALSE(IsOperatorAt("2E-5", 2));
  EXPECT_TRUE(IsOperatorAt("2E-a", 2));
}

TEST(CollapseSigns, MergesPairsUntilNoneIsLeft) {
  struct Case {
    const char* Text;
    const char* Expected;
  };
  // A merged sign can form a new pair with its neighbour, so merging repeats: 1-+-2 becomes 1--2
  // and then 1+2, and "---" becomes "+-" and then "-". A "*" is no sign, so the "*-" in the last
  // long text stays.
  for (const Case& c : {Case{"1-+-2", "1+2"}, Case{"3-+2", "3-2"}, Case{"2--3", "2+3"},
                        Case{"---", "-"}, Case{"2*+-+3", "2*-3"}, Case{"7", "7"}}) {
    TExprText t(c.Text);
    CollapseSigns(t);
    EXPECT_EQ(t.View(), c.Expected) << c.Text;
  }
}

TEST(ExprText, CutsEveryChangeAfter255Characters) {
  TExprText t(std::string(300, 'x'));
  EXPECT_EQ(t.Size(), 255U);
  // One character gives way to 20, which would make 274. The surplus is taken off the end, so the
  // inserted number stays whole.
  t.Replace(0, 1, "0.333333333333484916");
  EXPECT_EQ(t.Size(), 255U);
  EXPECT_EQ(t.View().substr(0, 21), "0.333333333333484916x");
  t.Append('y');
  // The text is already full, so the appended character is dropped without an error.
  EXPECT_EQ(t.View().back(), 'x');
  // Stray continuation bytes (not UTF-8) are one character each.
  TExprText bytes(std::string(5000, '\x80'));
  EXPECT_EQ(bytes.Size(), 255U);
  // Replacing nothing at position 0 is an insertion: the new bytes push as many old ones out at
  // the end.
  bytes.Replace(0, 0, std::string(60, '\x80'));
  EXPECT_EQ(bytes.Size(), 255U);
}

struct OperationCase {
  long double Left;
  // "!" works on Left alone; its rows give Right as 0.
  char Op;
  long double Right;
  long double Expected;
};

// "%" first rounds both sides to whole numbers, ties to even. The power keeps the low 16 bits of
// its exponent: 65539 - 65536 = 3, so 2^3 = 8. A factorial with nothing to multiply returns its
// operand, as for 0.3 and for 40000, whose count wraps to -25536; only an exact 0 gives 1.
const OperationCase kOperations[] = {
    {.Left = 7, .Op = '%', .Right = 3, .Expected = 1},
    {.Left = -7, .Op = '%', .Right = 3, .Expected = -1},
    {.Left = 7.5, .Op = '%', .Right = 4, .Expected = 0},   // 7.5 rounds to 8
    {.Left = 6.5, .Op = '%', .Right = 4, .Expected = 2},   // 6.5 rounds to 6
    {.Left = -2147483648.0L, .Op = '%', .Right = -1, .Expected = 0},
    {.Left = 2, .Op = '^', .Right = 65536, .Expected = 1},  // low 16 bits of the exponent: 0
    {.Left = 2, .Op = '^', .Right = 65539, .Expected = 8},
    {.Left = -2, .Op = '^', .Right = 3, .Expected = -8},
    {.Left = 1, .Op = '^', .Right = -32768, .Expected = 1},
    {.Left = 0, .Op = '!', .Right = 0, .Expected = 1},
    {.Left = 0.3L, .Op = '!', .Right = 0, .Expected = 0.3L},
    {.Left = 5, .Op = '!', .Right = 0, .Expected = 120},
    {.Left = -5, .Op = '!', .Right = 0, .Expected = -120},
    {.Left = 40000, .Op = '!', .Right = 0, .Expected = 40000},  // the 16-bit count is negative
    {.Left = 2, .Op = '=', .Right = 2, .Expected = 1},
    {.Left = 2, .Op = '<', .Right = 2, .Expected = 0},
};

TEST(EvaluateOperation, Arithmetic) {
  for (const OperationCase& c : kOperations) {
    SCOPED_TRACE(::testing::Message() << c.Left << c.Op << c.Right);
    const TOperationResult r = EvaluateOperation(Real(c.Left), c.Op, Real(c.Right));
    // 0 means that the operation reported no error.
    EXPECT_EQ(Number(r.Error), 0);
    EXPECT_EQ(r.Value, Real(c.Expected));
  }
  // Division by zero and a factorial that grows too large come back as error codes in the result,
  // not as exceptions.
  EXPECT_EQ(Number(EvaluateOperation(Real(1), '/', Real()).Error), 1);
  EXPECT_EQ(Number(EvaluateOperation(Real(70000), '!', Real()).Error), 5);  // 4464 factors
}

TEST(RoundToLongint, HalfToEvenWithin32Bits) {
  EXPECT_EQ(RoundToLongint(2.5L), 2);
  EXPECT_EQ(RoundToLongint(3.5L), 4);
  EXPECT_EQ(RoundToLongint(-2.5L), -2);
  EXPECT_EQ(RoundToLongint(-2.6L), -3);
  // The range is checked after rounding, so a value slightly beyond the limit is accepted when it
  // rounds back into it.
  EXPECT_EQ(RoundToLongint(2147483647.4L), 2147483647);
  // A tie that goes to the even -2147483648, which is still in range.
  EXPECT_EQ(RoundToLongint(-2147483648.5L), -2147483648);
  // Also a tie, but here the even neighbour is 2147483648, one more than 32 bits can hold.
  EXPECT_THROW(RoundToLongint(2147483647.5L), EInvalidOp);
  EXPECT_THROW(RoundToLongint(-2147483649.0L), EInvalidOp);
}

}  // namespace
}  // namespace calcora::detail
