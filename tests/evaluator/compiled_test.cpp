// The compiled form against the text evaluator: every text either stays with the text
// evaluator (Compile answers nullptr) or gives exactly what it gives: Value to the bit,
// Expression, ErrorFlag, ErrorNumber and ErrorText, VariableValue, the names asked for
// in order, OnError, the message-loop turns and any platform error with its message.
//
// The texts: the fuzz corpus, random trees of every operator over names and numbers at
// the limits of Real, long texts near the cut, sign runs and malformed texts.
// CALCORA_COMPILED_CASES sets how many random texts (100000 by default).
#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "calcora/evaluator/detail/compiled.h"
#include "calcora/evaluator/detail/text_buffer.h"
#include "calcora/evaluator/detail/text_tools.h"
#include "calcora/evaluator/evaluator.h"
#include "calcora/runtime/errors.h"
#include "calcora/runtime/format_settings.h"
#include "calcora/runtime/message_loop.h"

namespace calcora::testing {
namespace {

int gTurns = 0;
void CountTurn() { ++gTurns; }

// Names and their values; "zz" and every name not listed is refused.
const std::map<std::string, long double, std::less<>>& Names() {
  static const std::map<std::string, long double, std::less<>> names{
      {"a1", -5},       {"b1", 4},        {"c1", 0},        {"d1", 1.5},
      {"e1", 0.1},      {"f1", 1.7e38L},  {"g1", 3e-39L},   {"h1", -2.5},
      {"k1", 2147483648.0L}, {"-a1", 5}, {"-b1", -4}, {"m1", 33}, {"n1", -1e-5L}};
  return names;
}

struct TOutcome {
  std::uint64_t Value = 0;
  bool ErrorFlag = false;
  int ErrorNumber = 0;
  std::string ErrorText, Expression, Thrown;
  std::uint64_t VariableValue = 0;
  std::vector<std::string> Asked;
  std::vector<std::string> Errors;
  int Turns = 0;
  friend bool operator==(const TOutcome&, const TOutcome&) = default;
};

std::string Describe(const TOutcome& o) {
  std::ostringstream s;
  s << "value " << std::bit_cast<double>(o.Value) << " flag " << o.ErrorFlag << " error "
    << o.ErrorNumber << " '" << o.ErrorText << "' expr '" << o.Expression << "' thrown '"
    << o.Thrown << "' var " << std::bit_cast<double>(o.VariableValue) << " turns " << o.Turns
    << " asked";
  for (const auto& a : o.Asked) s << " " << a;
  s << " errors";
  for (const auto& e : o.Errors) s << " " << e;
  return s.str();
}

// A component in a fixed state before each run: a previous error and variable value,
// so that keeping or replacing them shows.
void Prime(TFigura& fig) {
  fig.ErrorNumber = 9;
  fig.ErrorText = "before";
  fig.VariableValue = Real(7);
  fig.Value = Real(3);
  fig.ErrorFlag = true;
}

void Handler(TOutcome& o, const std::string& name, Real& value, bool& accept) {
  o.Asked.push_back(name);
  const auto it = Names().find(name);
  if (it == Names().end()) return;
  value = Real(it->second);
  accept = true;
}

template <typename Run>
TOutcome Capture(TFigura& fig, TOutcome& o, Run run) {
  gTurns = 0;
  try {
    run();
  } catch (const EPlatformError& e) {
    o.Thrown = std::string(typeid(e).name()) + e.what();
  }
  o.Value = std::bit_cast<std::uint64_t>(static_cast<double>(fig.Value));
  o.ErrorFlag = fig.ErrorFlag;
  o.ErrorNumber = fig.ErrorNumber;
  o.ErrorText = fig.ErrorText;
  o.Expression = fig.Expression;
  o.VariableValue = std::bit_cast<std::uint64_t>(static_cast<double>(fig.VariableValue));
  o.Turns = gTurns;
  return o;
}

TOutcome ByText(const std::string& text) {
  TFigura fig;
  TOutcome o;
  Prime(fig);
  fig.OnGetVariable = [&](const std::string& n, Real& v, bool& a) { Handler(o, n, v, a); };
  fig.OnError = [&](std::int16_t n, const std::string& t) { o.Errors.push_back(std::to_string(n) + t); };
  return Capture(fig, o, [&] {
    fig.Expression = text;
    fig.Evaluate();
  });
}

class TReader final : public detail::TCompiledReader {
 public:
  explicit TReader(TOutcome& o) : O(o) {}
  bool Read(std::string_view name, Real& value) override {
    bool accept = false;
    Handler(O, std::string(name), value, accept);
    return accept;
  }
  TOutcome& O;
};

// Compiles the text's normalised form; nullopt when it is left to the text evaluator.
std::optional<TOutcome> ByCompiled(const std::string& text) {
  detail::TExprText normalised;
  detail::NormaliseText(text, normalised);
  const std::unique_ptr<detail::TCompiled> program =
      detail::Compile(normalised.View(), normalised.Size());
  if (!program) return std::nullopt;
  TFigura fig;
  TOutcome o;
  Prime(fig);
  fig.OnError = [&](std::int16_t n, const std::string& t) { o.Errors.push_back(std::to_string(n) + t); };
  TReader reader(o);
  return Capture(fig, o, [&] { detail::RunCompiled(*program, fig, normalised.View(), reader); });
}

// ---- generated texts ----------------------------------------------------------------

class TGenerator {
 public:
  explicit TGenerator(std::uint64_t seed) : FRng(seed) {}

  std::string Next() {
    switch (Pick(10)) {
      case 0: return Soup();
      case 1: return Long();
      default: return Tree(Pick(5) + 1);
    }
  }

 private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(FRng); }

  std::string Number() {
    static const char* const kNumbers[] = {
        "0", "1", "2", "3", "7", "10", "0.5", ".5", "5.", "007", "33", "34", "127", "126",
        "2147483647", "2147483648", "1.7E38", "1.70141183460E38", "1.8e38", "2.9E-39", "3e-39",
        "1e-40", "1e39", "1e4999", "0.1", "1/3", "9.9999999999961231E-6", "1E-5", "2.5", "65536",
        "65537", "-0", "1e5", "2.5E-3", "123456789012345678901"};
    return kNumbers[Pick(static_cast<int>(std::size(kNumbers)))];
  }
  std::string Name() {
    static const char* const kNames[] = {"a1", "b1", "c1", "d1", "e1", "f1", "g1",
                                         "h1", "k1", "m1", "n1", "zz", "A1", "x"};
    return kNames[Pick(static_cast<int>(std::size(kNames)))];
  }
  std::string Signs() {
    static const char* const kSigns[] = {"", "", "", "", "-", "+", "--", "-+", "+-", "---", "-+-"};
    return kSigns[Pick(static_cast<int>(std::size(kSigns)))];
  }
  std::string Leaf() { return Signs() + (Pick(2) ? Number() : Name()); }

  std::string Tree(int depth) {
    if (depth == 0 || Pick(4) == 0) return Leaf();
    static const char kOps[] = "+-*/^%=<>";
    std::string left = Tree(depth - 1);
    if (Pick(8) == 0) left += "!";
    std::string text = left + kOps[Pick(9)] + Tree(depth - 1);
    if (Pick(3) == 0) text = Signs() + "(" + text + ")";
    if (Pick(12) == 0) text += "!";
    return text;
  }

  // Sums and products near 255 characters, sometimes with spaces that normalise away.
  std::string Long() {
    std::string text = Tree(2);
    const std::size_t target = 200 + static_cast<std::size_t>(Pick(80));
    while (text.size() < target) text += std::string(Pick(2) ? "+" : "*") + (Pick(3) ? "(1/3)" : Leaf());
    if (Pick(4) == 0) text.insert(static_cast<std::size_t>(Pick(static_cast<int>(text.size()))), "  ");
    return text;
  }

  std::string Soup() {
    static const char kChars[] = "0123456789.eE+-*/^%!=<>()ab1 ";
    std::string text;
    const int n = Pick(14) + 1;
    for (int i = 0; i < n; ++i) text += kChars[Pick(static_cast<int>(sizeof kChars - 1))];
    return text;
  }

  std::mt19937_64 FRng;
};

class CompiledTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    SetMessageLoopHook(&CountTurn);
  }
  void TearDown() override {
    SetMessageLoopHook(nullptr);
    ResetSettings();
  }

  // Checks one text; answers whether it was compiled.
  bool Same(const std::string& text) {
    const std::optional<TOutcome> compiled = ByCompiled(text);
    if (!compiled) return false;
    const TOutcome byText = ByText(text);
    EXPECT_EQ(*compiled, byText) << "text '" << text << "'\n compiled: " << Describe(*compiled)
                                 << "\n text:     " << Describe(byText);
    return true;
  }
};

TEST_F(CompiledTest, FixedTextsMatchTheTextEvaluator) {
  // Each with the reason it is here: the course of the text, not a grammar's.
  const char* const kTexts[] = {
      "2+3*4", "(1+2)^2", "-3+4", "a1*2+b1/3", "(a1+b1)/2", "a1>b1", "1/3", "((1+2)*(3+4))/(5-6)",
      "a1+a2+a3", "3!+2", "7%3", "2^-2", "-2^2", "0-2^2", "2^3^2", "2<-3", "-a1*2", "a1", "-a1",
      "+a1", "zz*2", "zz", "2*3!", "2+3!", "3!", "(3!+2)", "-(2+3)", "2-(a1*1)", "2*(a1*1)",
      "1-2*a1", "2*a1*3", "a1^3", "0-a1^3", "1e38*10", "7%0", "0^-1", "34!", "33!", "2^127",
      "1<2<3", "2=2.0", "(2-5)*3", "-(a1*1)+1", "2-(-(a1*1))", "f1*f1", "g1/f1", "1/0",
      "k1%2", "e1+e1+e1", "(a1)*2", "(-a1)-1", "--a1", "1---2", "n1*1e5", "2E-5*3",
      "1/100000*2", "a1-b1-c1", "c1/c1", "b1^0.5", "h1!", "(h1)!+1", "-3!+1"};
  int compiled = 0;
  for (const char* text : kTexts) compiled += Same(text) ? 1 : 0;
  // Nearly all of these are the compiled form's to compute.
  EXPECT_GE(compiled, 45);
}

TEST_F(CompiledTest, TextsWhoseCourseDependsOnValuesAreLeftToTheText) {
  // A negative result whose sign the text takes apart: 1<a1*1+3 compares with -(5+3)
  // when a1*1 is negative; a result written after a sign that stands alone; a number
  // made by a value written after "e-"; a text the cut may reach.
  const char* const kLeft[] = {"1<a1*1+3", "2*-a1^2", "2<-a1*3", "2+3*", "3-(a1*1)^2", "1e-(1+1)",
                               "2(3)", "(2)(3)", "5.", "2*()", "(1+2"};
  for (const char* text : kLeft) {
    detail::TExprText n;
    detail::NormaliseText(text, n);
    EXPECT_EQ(detail::Compile(n.View(), n.Size()), nullptr) << text;
  }
  std::string near(250, '1');
  near = "1+" + near.substr(0, 240);
  EXPECT_EQ(detail::Compile(near, near.size()), nullptr);
}

TEST_F(CompiledTest, CorpusMatchesTheTextEvaluator) {
  const std::filesystem::path corpus = std::filesystem::path(CALCORA_SOURCE_DIR) / "fuzz" / "corpus";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Same(text);
    ++files;
  }
  EXPECT_GT(files, 20);
}

TEST_F(CompiledTest, GeneratedTextsMatchTheTextEvaluator) {
  long cases = 100000;
  if (const char* env = std::getenv("CALCORA_COMPILED_CASES")) cases = std::atol(env);
  std::uint64_t seed = 22;
  if (const char* env = std::getenv("CALCORA_COMPILED_SEED")) seed = std::strtoull(env, nullptr, 10);
  TGenerator gen(seed);
  long compiled = 0;
  int failures = 0;
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < cases && failures < 20; ++i) {
    const std::string text = gen.Next();
    const int before = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    compiled += Same(text) ? 1 : 0;
    if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != before) ++failures;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << cases << " texts, " << compiled << " compiled, " << seconds << " s\n";
  // The comparison means something only when a good part is compiled.
  EXPECT_GT(compiled * 4, cases);
}

}  // namespace
}  // namespace calcora::testing
