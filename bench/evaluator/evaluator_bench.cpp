// TFigura against muparser on one mix of expressions, each set as fresh text on every
// iteration: Expression := text, Evaluate, read Value; muparser parses the same text
// each time (SetExpr, Eval). muparser evaluating parsed expressions is the reference
// for the cost of the arithmetic alone. Prints ns per expression and the ratio.
#include <benchmark/benchmark.h>

#include <muParser.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/ratio_line.h"
#include "bench/support/run_times.h"
#include "calcora/evaluator/detail/compiled.h"
#include "calcora/evaluator/evaluator.h"

namespace {

// Times four ways of evaluating the same twelve expressions and checks first that they agree. The
// list feeds TFigura as text and, after translation, as compiled programs; ForMuparser rewrites it
// for the muparser runs. These derived lists keep its order, so one index names the same
// expression in each, which SameResults relies on. main runs that check before any timing and
// stops with exit code 1 on a mismatch. Names used in an entry must be known to MakeFigura,
// TMixReader and TMuparser alike.
const std::array<std::string, 12> kMix = {
    "2+3*4",     "(1+2)^2", "-3+4", "a1*2+b1/3", "(a1+b1)/2", "a1>b1", "1/3", "((1+2)*(3+4))/(5-6)",
    "a1+a2+a3+a4+a5+a6+a7+a8+a9+a10", "3!+2", "7%3",     "2^-2",
};
constexpr double kMixSize = static_cast<double>(kMix.size());

// A TFigura whose names resolve to fixed values: an = n (n = 1..10), b1 = 4.
calcora::TFigura MakeFigura() {
  calcora::TFigura fig;
  std::array<calcora::Real, 11> values;
  for (int i = 0; i <= 10; ++i) values[i] = calcora::Real(i);
  // The table is captured by value because the handler outlives this function inside the returned
  // figure; a reference would dangle.
  fig.OnGetVariable = [values](const std::string& name, calcora::Real& value, bool& accept) {
    if (name == "b1") {
      value = values[4];
    } else if (name.size() >= 2 && name.size() <= 3 && name[0] == 'a') {
      const int n = std::atoi(name.c_str() + 1);
      // Leaves accept untouched for a number outside the table: a10 yields 10, while a0 and a11
      // are not answered here.
      if (n < 1 || n > 10) return;
      value = values[n];
    } else {
      return;
    }
    accept = true;
  };
  return fig;
}

void BM_Calcora(benchmark::State& state) {
  calcora::TFigura fig = MakeFigura();
  double sum = 0;
  for (auto _ : state) {
    for (const std::string& text : kMix) {
      fig.Expression = text;
      fig.Evaluate();
      sum += static_cast<double>(fig.Value);
    }
  }
  // Keeps the sum observable, so the compiler cannot discard the evaluations that feed it.
  benchmark::DoNotOptimize(sum);
  // One iteration covers the whole mix, so it counts as 12 items and the reported rate is per
  // expression.
  state.SetItemsProcessed(state.iterations() * kMix.size());
}

// The mix translated once (as the grid keeps its formulas), then evaluated. Names are
// answered as MakeFigura's handler answers them, read straight from the name (as the
// grid reads a cell name's offsets), where muparser binds each to its variable.
class TMixReader final : public calcora::detail::TCompiledReader {
 public:
  explicit TMixReader(calcora::TFigura&) {
    // Each slot holds its own index, which lets b1 share slot 4 with a4.
    for (int i = 0; i <= 10; ++i) FValues[i] = calcora::Real(i);
  }
  bool Read(std::string_view name, calcora::Real& value) override {
    if (name == "b1") {
      value = FValues[4];
      return true;
    }
    if (name.size() < 2 || name.size() > 3 || name[0] != 'a') return false;
    int n = 0;
    // Builds the number digit by digit: for "a10", n goes 1, then 10. The length check above
    // allows two digits at most, so n cannot pass 99 before the range test.
    for (const char c : name.substr(1)) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + (c - '0');
    }
    if (n < 1 || n > 10) return false;
    value = FValues[n];
    return true;
  }

 private:
  std::array<calcora::Real, 11> FValues;
};

// Programs[i] and Texts[i] come from kMix[i] and must stay paired, because RunCompiled is given
// both.
struct TCompiledMix {
  std::vector<std::unique_ptr<calcora::detail::TCompiled>> Programs;
  std::vector<std::string> Texts;  // normalised
  bool Complete = true;            // every expression of the mix has a compiled form
};

TCompiledMix CompileMix() {
  TCompiledMix mix;
  for (const std::string& text : kMix) {
    calcora::detail::TExprText normalised;
    calcora::detail::NormaliseExpression(text, normalised);
    // Stores a string of its own, since the normalised buffer ends with this pass of the loop.
    mix.Texts.emplace_back(normalised.View());
    mix.Programs.push_back(calcora::detail::Compile(normalised.View(), normalised.Size()));
    // One null program makes this false for good. The null stays in the list, so later indexes
    // still match kMix.
    mix.Complete = mix.Complete && mix.Programs.back() != nullptr;
  }
  return mix;
}

void BM_CalcoraCompiled(benchmark::State& state) {
  calcora::TFigura fig = MakeFigura();
  TMixReader reader(fig);
  const TCompiledMix mix = CompileMix();
  // Must come before the loop, which dereferences every program without a test.
  if (!mix.Complete) {
    state.SkipWithError("an expression of the mix has no compiled form");
    return;
  }
  double sum = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < mix.Programs.size(); ++i) {
      calcora::detail::RunCompiled(*mix.Programs[i], fig, mix.Texts[i], reader);
      sum += static_cast<double>(fig.Value);
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kMix.size());
}

// muparser's syntax for the same expressions: "=" is its "==".
std::string ForMuparser(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char prev = i > 0 ? text[i - 1] : ' ';
    out += text[i];
    // Doubles a lone "=", so "a1=b1" becomes "a1==b1", while "<=" and ">=" pass unchanged.
    if (text[i] == '=' && prev != '<' && prev != '>' && prev != '=') out += '=';
  }
  return out;
}

double Remainder(double a, double b) {
  const auto x = static_cast<long long>(std::nearbyint(a));
  const auto y = static_cast<long long>(std::nearbyint(b));
  // Both operands are already rounded to whole numbers. A zero divisor gives NAN, as integer
  // division by zero is undefined; otherwise the sign follows the dividend, so 7 and 3 give 1, and
  // -7 and 3 give -1.
  return y == 0 ? NAN : static_cast<double>(x % y);
}

double Factorial(double a) {
  double v = 1;
  // Multiplies down from the rounded magnitude: 3 gives 3*2 = 6. For 0 and 1 the loop does not run
  // and the result stays 1.
  for (long long k = std::llround(std::fabs(a)); k > 1; --k) v *= static_cast<double>(k);
  return a < 0 ? -v : v;
}

// Parser keeps pointers into Vars, so an object must stay where it was built: a copy or move would
// leave its parser reading the old object's variables.
struct TMuparser {
  std::array<double, 11> Vars{};
  mu::Parser Parser;

  TMuparser() {
    for (int i = 0; i < 10; ++i) {
      // Slots are zero-based here, unlike the tables above: Vars[0] is a1, Vars[9] is a10 and
      // Vars[10] is b1.
      Vars[i] = i + 1;
      Parser.DefineVar("a" + std::to_string(i + 1), &Vars[i]);
    }
    Vars[10] = 4;
    Parser.DefineVar("b1", &Vars[10]);
    // Gives % the precedence of * and /, grouping from the left.
    Parser.DefineOprt("%", Remainder, mu::prMUL_DIV, mu::oaLEFT);
    Parser.DefinePostfixOprt("!", Factorial);
  }
};

std::vector<std::string> MuparserMix() {
  std::vector<std::string> mix;
  for (const std::string& text : kMix) mix.push_back(ForMuparser(text));
  return mix;
}

void BM_MuparserParseAndEvaluate(benchmark::State& state) {
  TMuparser mu;
  const std::vector<std::string> mix = MuparserMix();
  double sum = 0;
  for (auto _ : state) {
    for (const std::string& text : mix) {
      // Setting the text drops the previous parse, so the Eval that follows has to parse again,
      // even for a repeated expression.
      mu.Parser.SetExpr(text);
      sum += mu.Parser.Eval();
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * mix.size());
}

void BM_MuparserEvaluateParsed(benchmark::State& state) {
  std::vector<std::unique_ptr<TMuparser>> parsers;
  for (const std::string& text : MuparserMix()) {
    // A parser holds one expression, so each gets its own. The unique_ptr keeps its address fixed
    // while the vector grows, which the variable pointers need.
    parsers.push_back(std::make_unique<TMuparser>());
    parsers.back()->Parser.SetExpr(text);
    parsers.back()->Parser.Eval();  // parses once
  }
  double sum = 0;
  for (auto _ : state) {
    for (const auto& p : parsers) sum += p->Parser.Eval();
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * parsers.size());
}

// The two must agree on every expression of the mix, or the comparison means nothing.
bool SameResults() {
  calcora::TFigura fig = MakeFigura();
  TMuparser mu;
  const std::vector<std::string> mix = MuparserMix();
  bool same = true;
  for (std::size_t i = 0; i < kMix.size(); ++i) {
    fig.Expression = kMix[i];
    fig.Evaluate();
    mu.Parser.SetExpr(mix[i]);
    const double theirs = mu.Parser.Eval();
    const auto ours = static_cast<double>(fig.Value);
    // The tolerance is relative for large results and absolute below 1: the sum a1 to a10 is 55
    // and may differ by 5.5e-8, 1/3 by 1e-9.
    if (fig.ErrorFlag || std::fabs(ours - theirs) > 1e-9 * std::max(1.0, std::fabs(theirs))) {
      std::fprintf(stderr, "%s: TFigura %.17g, muparser %.17g\n", kMix[i].c_str(), ours, theirs);
      same = false;
    }
  }
  // The translated mix gives the text evaluator's values exactly.
  calcora::TFigura compiledFig = MakeFigura();
  TMixReader reader(compiledFig);
  const TCompiledMix compiled = CompileMix();
  // Runs only when every program exists; otherwise a null would be dereferenced. The return below
  // then reports failure.
  for (std::size_t i = 0; i < kMix.size() && compiled.Complete; ++i) {
    fig.Expression = kMix[i];
    fig.Evaluate();
    calcora::detail::RunCompiled(*compiled.Programs[i], compiledFig, compiled.Texts[i], reader);
    // Compares exactly, without tolerance, and uses a second figure so that neither evaluation
    // overwrites the other's Value.
    if (!(compiledFig.Value == fig.Value) || compiledFig.ErrorFlag) {
      std::fprintf(stderr, "%s: translated %.17g, text %.17g\n", kMix[i].c_str(),
                   static_cast<double>(compiledFig.Value), static_cast<double>(fig.Value));
      same = false;
    }
  }
  return same && compiled.Complete;
}

BENCHMARK(BM_Calcora)->Unit(benchmark::kNanosecond)->Repetitions(3);
BENCHMARK(BM_CalcoraCompiled)->Unit(benchmark::kNanosecond)->Repetitions(5);
BENCHMARK(BM_MuparserParseAndEvaluate)->Unit(benchmark::kNanosecond)->Repetitions(3);
BENCHMARK(BM_MuparserEvaluateParsed)->Unit(benchmark::kNanosecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has taken out the flags it knows, so whatever remains is an error.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!SameResults()) return 1;
  calcora::bench::TRunTimes times;
  benchmark::RunSpecifiedBenchmarks(&times);
  benchmark::Shutdown();

  // ns per expression of the mix, the median over the repetitions.
  const auto perExpression = [&](const char* name) { return times.Median(name) * 1e9 / kMixSize; };
  // Medians are in seconds for a whole pass over the mix: 1.2 us becomes 1200 ns, divided by 12
  // gives 100 ns per expression.
  const double ours = perExpression("BM_Calcora");
  const double parse = perExpression("BM_MuparserParseAndEvaluate");
  std::printf("\nns per expression of the mix (%zu expressions):\n", kMix.size());
  std::printf("  TFigura, fresh text:                %10.1f\n", ours);
  std::printf("  muparser, parse and evaluate:       %10.1f\n", parse);
  std::printf("  muparser, evaluate parsed:          %10.1f\n",
              perExpression("BM_MuparserEvaluateParsed"));
  const double compiled = perExpression("BM_CalcoraCompiled");
  const double parsed = perExpression("BM_MuparserEvaluateParsed");
  std::printf("  TFigura, translated once:           %10.1f\n", compiled);
  calcora::bench::PrintRatioLine(
      "evaluate the mix from fresh text, theirs muparser parse and evaluate", ours, parse, 0.1);
  calcora::bench::PrintRatioLine(
      "evaluate the mix translated once, theirs muparser evaluating parsed", compiled, parsed, 10.0);
  return 0;
}
