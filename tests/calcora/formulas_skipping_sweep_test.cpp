// The skipping sweep against the plain one: two grids receive the same seeded
// random edits; one recalculates by passing over what cannot change, the other
// computes every cell. After each edit both must show the same sheet (every cell's
// text, Formula, CellValue, Modified and type) and have fired the same events.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "calcora/calcora.h"
#include "calcora/grid/grid_p.h"
#include "calcora/runtime/convert.h"
#include "calcora/runtime/errors.h"
#include "calcora/runtime/format_settings.h"
#include "calcora/runtime/message_loop.h"

namespace calcora {

namespace testing {
namespace {

// A grid whose editor's store step (a protected override) the edits can call.
struct TEditedGrid : TCalcora {
  using TCalcora::SetEditText;
};

constexpr Longint kCols = 7;  // a..f after the fixed column
constexpr Longint kRows = 11;  // 1..10 after the fixed row

// A grid with event handlers whose answers follow from what they are told, so two
// grids that behave alike answer alike. Every event goes into the log.
struct LoggedGrid {
  std::unique_ptr<TEditedGrid> grid = std::make_unique<TEditedGrid>();
  std::vector<std::string> log;

  // plain: every sweep computes every cell; text: formulas skip their compiled forms.
  LoggedGrid(bool plain, bool textFormulas) {
    grid->SetColCount(kCols);
    grid->SetRowCount(kRows);
    grid->HandleNeeded();
    if (plain) TCalcoraPrivate::Of(*grid).FPlainSweeps = true;
    if (textFormulas) TCalcoraPrivate::Of(*grid).FTextFormulas = true;
    grid->OnCellEntryError = [this](Longint c, Longint r, Tctype type, const std::string& text,
                                    std::string& reply) {
      log.push_back("error " + Where(c, r) + " " + std::to_string(type) + " " + text);
      const unsigned h = Hash(c, r, text);
      if (h % 5 == 0) reply = "fixed";
      // A handler that writes another cell in the middle of a sweep.
      if (h % 7 == 0) grid->SetCells(1 + static_cast<Longint>(h % (kCols - 1)), 1 + (h / 7) % (kRows - 1), "7");
    };
    grid->OnCellTypeViol = [this](Longint c, Longint r, Tctype type, Tctype entry,
                                  const std::string& text, std::string& reply, bool& change) {
      log.push_back("viol " + Where(c, r) + " " + std::to_string(type) + " " +
                    std::to_string(entry) + " " + text);
      const unsigned h = Hash(c, r, text);
      change = h % 3 != 0;
      if (h % 4 == 0) reply = "kept";
    };
  }
  static std::string Where(Longint c, Longint r) {
    return std::to_string(c) + "," + std::to_string(r);
  }
  static unsigned Hash(Longint c, Longint r, const std::string& text) {
    return static_cast<unsigned>(std::hash<std::string>{}(text) + 31 * c + 7 * r);
  }

  // Runs one step; a platform error leaving it is logged as the grid's application
  // would show it.
  template <typename Step>
  void Run(Step step) {
    try {
      step(*grid);
    } catch (const EPlatformError& e) {
      log.push_back(std::string("raised ") + e.what());
    }
    log.push_back("refused " + std::to_string(EntryRefused));
    EntryRefused = false;
  }

  std::string Sheet() const {
    std::ostringstream out;
    for (Longint r = 0; r < kRows; ++r) {
      for (Longint c = 0; c < kCols; ++c) {
        const TCell& cell = *grid->Cell(c, r);
        out << c << ',' << r << " [" << grid->Cells(c, r) << "] [" << cell.Formula << "] ["
            << cell.CellValue << "] " << cell.Modified << ' ' << cell.CellType << ' '
            << cell.Format << '\n';
      }
    }
    out << "current " << grid->Col() << ',' << grid->Row() << '\n';
    return out.str();
  }
  // What the evaluator was left with by the last formula computed.
  std::string EvaluatorState() {
    const TFigura& f = grid->Evaluator();
    std::ostringstream out;
    out << '[' << f.Expression << "] " << static_cast<double>(f.Value) << ' ' << f.ErrorFlag << ' '
        << f.ErrorNumber << " [" << f.ErrorText << "] " << static_cast<double>(f.VariableValue);
    return out.str();
  }
};

// Random entries: numbers, texts, formulas reading earlier and later cells (and
// cells outside the grid), column and row sums, failing entries, dates and times.
class EntryMaker {
 public:
  explicit EntryMaker(unsigned seed) : rng_(seed) {}
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  Longint Col() { return 1 + Pick(kCols - 1); }
  Longint Row() { return 1 + Pick(kRows - 1); }
  std::string Name() {
    if (Pick(40) == 0) return "z99";  // outside the grid
    return std::string(1, static_cast<char>('a' + Pick(kCols - 1))) + std::to_string(Row() - 0);
  }
  std::string Entry() {
    switch (Pick(16)) {
      case 0: return std::to_string(Pick(200) - 50);
      case 1: return "1,234.5";
      case 2: return Pick(3) == 0 ? "0" : Pick(2) ? "$7.25" : "1'234";
      case 3: return Pick(2) ? "abc" : "Hello, world";
      case 4:
      case 5:
      case 6: return "=" + Name() + Op() + Name();
      case 7: return "=" + Name() + Op() + std::to_string(1 + Pick(9));
      case 8: {  // a column sum or a row sum
        const char col = static_cast<char>('a' + Pick(kCols - 1));
        if (Pick(2)) return "@sum(" + std::string(1, col) + "1." + std::string(1, col) + "5)";
        const std::string row = std::to_string(Row());
        return "@sum(a" + row + ".c" + row + ")";
      }
      case 9: return Pick(2) ? "=1/0" : "=2*-";
      case 10: return Pick(2) ? "@sum(a1a3)" : "@xyz";
      case 11: return Pick(3) == 0 ? "1e39" : "=a1b";  // platform errors
      case 12: return Pick(2) ? "@date(12,31,1995)" : "12/31/95";
      case 13:
      case 14: return "=" + Formula(3);
      default: return "";
    }
  }

 private:
  // A formula of every operator, with groups, signs, names of other spellings (A3,
  // a03) and numbers at the limits.
  std::string Formula(int depth) {
    static const char* const kLeaves[] = {"2", "0", "0.5", "1e38", "2147483648", "3"};
    static const char* const kSigns[] = {"", "", "", "-", "+", "--"};
    static const char* const kOps[] = {"+", "-", "*", "/", "^", "%", "<", ">", "="};
    std::string leaf = Pick(3) ? Name() : kLeaves[Pick(6)];
    if (Pick(10) == 0) leaf = Pick(2) ? "A" + std::to_string(Row()) : "a0" + std::to_string(Row());
    if (depth == 0 || Pick(3) == 0) return kSigns[Pick(6)] + leaf;
    std::string text = Formula(depth - 1) + (Pick(10) == 0 ? "!" : "") + kOps[Pick(9)] + Formula(depth - 1);
    if (Pick(3) == 0) text = kSigns[Pick(6)] + std::string("(") + text + ")";
    return text;
  }
  std::string Op() {
    static const char* ops[] = {"+", "-", "*", "/"};
    return ops[Pick(4)];
  }
  std::mt19937 rng_;
};

// One random edit, applied the same way to a grid.
struct Edit {
  int Kind = 0;
  Longint C = 1, R = 1, C2 = 1, R2 = 1;
  std::string Text;
  int Number = 0;

  void Apply(TEditedGrid& g) const {
    switch (Kind) {
      case 0:  // typed and left: the commit that recalculates with CalcOnChange
        g.MoveCurrent(C, R);
        g.SetEditText(C, R, Text);
        g.MoveCurrent(C2, R2);
        break;
      case 1: g.SetCellText(C, R, Text); break;
      case 2: g.SetCellFormat(C, R, static_cast<TFloatFormat>(Number % 5), static_cast<std::int16_t>(Number % 3)); break;
      case 3: g.SetCellType(C, R, static_cast<Tctype>(Number % 5)); break;
      case 4: g.SetShowZeros(!g.ShowZeros()); break;
      case 5: g.SetCalcOrder(g.CalcOrder() == coRows ? coCols : coRows); break;
      case 6: g.SetCells(C, R, Text); break;  // host code writing a shown text
      case 8:  // structure changes that keep the counts
        if (Number % 4 == 0) g.MoveRow(R, R2);
        if (Number % 4 == 1) g.MoveColumn(C, C2);
        if (Number % 4 == 2) g.InsertRow(R), g.DeleteRow(R2);
        if (Number % 4 == 3) g.InsertCol(C), g.DeleteCol(C2);
        break;
      case 9: Settings().ThousandSeparator = Number % 2 ? "," : "'"; break;  // program-wide
      default: g.Recalculate(); break;
    }
  }
};

Edit RandomEdit(EntryMaker& m) {
  Edit e;
  const int roll = m.Pick(21);
  e.Kind = roll < 8 ? 0 : roll < 12 ? 1 : roll < 13 ? 2 : roll < 14 ? 3 : roll < 15 ? 4 : roll < 16 ? 5 : roll < 17 ? 6 : roll < 18 ? 8 : roll < 19 ? 9 : 7;
  e.C = m.Col();
  e.R = m.Row();
  e.C2 = m.Col();
  e.R2 = m.Row();
  e.Text = m.Entry();
  e.Number = m.Pick(1000);
  return e;
}

// The two logs from the first event where they part.
std::string Divergence(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  std::string out = "first difference at event " + std::to_string(i) + "\n";
  for (std::size_t k = i; k < std::min(a.size(), i + 6); ++k) out += "  skipping: " + a[k] + "\n";
  for (std::size_t k = i; k < std::min(b.size(), i + 6); ++k) out += "  plain:    " + b[k] + "\n";
  return out;
}

class SkippingSweep : public ::testing::TestWithParam<unsigned> {
 protected:
  void SetUp() override {
    ResetSettings();
    SetCurrentYearForTesting(2026);
    EntryRefused = EvalFailed = Recalculating = DeletingColumn = false;
  }
  void TearDown() override {
    SetCurrentYearForTesting(0);
    ResetSettings();
  }
};

// Runs 120 random edits on both grids; after each, their logs and sheets must agree
// (and, with `sameWork`, what their evaluators were left with and their turns).
void RunAlike(LoggedGrid& fast, LoggedGrid& plain, unsigned seed, bool sameWork);

TEST_P(SkippingSweep, GivesThePlainSweepsResultsAndEvents) {
  // The skipping sweep with compiled formulas against the plain sweep with the text
  // evaluator: the whole of what a sweep may change.
  LoggedGrid fast(false, false), plain(true, true);
  RunAlike(fast, plain, GetParam(), false);
}

TEST_P(SkippingSweep, CompiledFormulasGiveTheTextEvaluatorsResults) {
  // Both plain: every formula is computed in both, so the evaluator's own state (the
  // last formula's Expression, Value, error and variable value) and the message-loop
  // turns must agree too.
  LoggedGrid compiled(true, false), text(true, true);
  RunAlike(compiled, text, GetParam(), true);
}

int g_sweepTurns = 0;
void CountSweepTurn() { ++g_sweepTurns; }

void RunAlike(LoggedGrid& fast, LoggedGrid& plain, unsigned seed, bool sameWork) {
  const MessageLoopHook saved = GetMessageLoopHook();
  SetMessageLoopHook(&CountSweepTurn);
  struct Restore {
    MessageLoopHook Hook;
    ~Restore() { SetMessageLoopHook(Hook); }
  } restore{saved};
  EntryMaker maker(seed);
  for (LoggedGrid* g : {&fast, &plain}) {
    g->grid->SetCalcOnChange(true);
    g->grid->SetCalcOrder(seed % 2 ? coCols : coRows);
  }
  std::vector<std::string> done;
  for (int step = 0; step < 120; ++step) {
    const Edit edit = RandomEdit(maker);
    done.push_back(std::to_string(edit.Kind) + " " + std::to_string(edit.C) + "," +
                   std::to_string(edit.R) + " -> " + std::to_string(edit.C2) + "," +
                   std::to_string(edit.R2) + " [" + edit.Text + "] " + std::to_string(edit.Number));
    g_sweepTurns = 0;
    fast.Run([&](TEditedGrid& g) { edit.Apply(g); });
    const int fastTurns = g_sweepTurns;
    g_sweepTurns = 0;
    plain.Run([&](TEditedGrid& g) { edit.Apply(g); });
    if (sameWork) {
      ASSERT_EQ(fastTurns, g_sweepTurns) << edit.Text;
      ASSERT_EQ(fast.EvaluatorState(), plain.EvaluatorState()) << edit.Text;
    }
    auto history = [&] {
      std::string h;
      for (const std::string& d : done) h += d + "\n";
      return h;
    };
    ASSERT_EQ(fast.log, plain.log) << "after edits:\n" << history() << Divergence(fast.log, plain.log);
    ASSERT_EQ(fast.Sheet(), plain.Sheet()) << "after edits:\n" << history();
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SkippingSweep, ::testing::Range(1u, 41u),
                         [](const ::testing::TestParamInfo<unsigned>& seed) {
                           return "Seed" + std::to_string(seed.param);
                         });

// The evaluator gives the message loop a turn after each evaluation: counting turns
// counts the formulas a sweep computes.
int g_turns = 0;
void CountTurn() { ++g_turns; }

class SweepWork : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettings();
    EntryRefused = EvalFailed = Recalculating = DeletingColumn = false;
    saved = GetMessageLoopHook();
    grid->SetColCount(3);
    grid->SetRowCount(kFormulas + 1);
    grid->HandleNeeded();
    for (Longint r = 1; r <= kFormulas; ++r) {
      grid->SetCellText(1, r, std::to_string(r));
      grid->SetCellText(2, r, "=a" + std::to_string(r) + "*2");
    }
    grid->Recalculate();
    SetMessageLoopHook(&CountTurn);
    g_turns = 0;
  }
  void TearDown() override { SetMessageLoopHook(saved); }
  static constexpr Longint kFormulas = 640;
  MessageLoopHook saved = nullptr;
  std::unique_ptr<TCalcora> grid = std::make_unique<TCalcora>();
};

TEST_F(SweepWork, ASweepComputesWhatAChangeReachesAndStillTurnsTheLoop) {
  grid->SetCellText(1, 300, "1000");
  grid->Recalculate();
  EXPECT_EQ(grid->Cells(2, 300), "2,000.00");
  // One formula computed; the 639 passed over still give the loop a turn now and then.
  EXPECT_GE(g_turns, 1 + 639 / 64);
  EXPECT_LT(g_turns, 1 + 639 / 64 + 4);

  g_turns = 0;
  grid->RecalculateAll();
  EXPECT_EQ(g_turns, kFormulas);
}

// A handler that runs a sweep of its own and changes a cell that a later formula
// reads: the outer sweep goes on, and the later formula sees the change.
TEST_F(SweepWork, AHandlersChangeMidSweepReachesTheFormulasAfterIt) {
  grid->SetCellText(1, 5, "=1/0");  // fails in every sweep
  grid->SetCellText(1, 400, "");    // no entry: a sweep leaves its shown text alone
  int calls = 0;
  grid->OnCellEntryError = [&](Longint, Longint, Tctype, const std::string&, std::string&) {
    if (++calls > 1) return;
    grid->Recalculate();
    grid->SetCells(1, 400, "3");
  };
  grid->Recalculate();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(grid->Cells(2, 400), "6.00");
  EXPECT_FALSE(Recalculating);
}

// Every row's =a{r}*2 is one shape: one compiled form serves the whole column, and
// an edited text finds its own.
TEST_F(SweepWork, RowsOfOneShapeShareOneCompiledForm) {
  grid->RecalculateAll();
  const recalc_detail::TCompiledFormulas& forms = TCalcoraPrivate::Of(*grid).FRecalc->Formulas();
  EXPECT_EQ(forms.Count(), 1u);
  grid->SetCellText(2, 7, "=a7*3");
  EXPECT_EQ(grid->Cells(2, 7), "21.00");
  EXPECT_EQ(forms.Count(), 2u);
  grid->SetCellText(1, 7, "5");
  grid->RecalculateAll();
  EXPECT_EQ(grid->Cells(2, 7), "15.00");
  EXPECT_EQ(grid->Cells(2, 8), "16.00");
}

// A host that replaces the variable handler sees every name asked for: its formulas
// go to the text evaluator, which asks it.
TEST_F(SweepWork, AHostsOwnVariableHandlerIsAskedForEveryName) {
  std::vector<std::string> asked;
  grid->Evaluator().OnGetVariable = [&](const std::string& name, Real& value, bool& accept) {
    asked.push_back(name);
    value = Real(1);
    accept = true;
  };
  grid->RecalculateAll();
  ASSERT_EQ(asked.size(), static_cast<std::size_t>(kFormulas));
  EXPECT_EQ(asked[9], "a10");
  EXPECT_EQ(grid->Cells(2, 10), "2.00");
}

// A cell name outside the grid is reported with its own spelling, rebuilt from the
// compiled form's offsets.
TEST_F(SweepWork, ACompiledNameOutsideTheGridIsReportedAsWritten) {
  // The grid's own handlers stay: the error is read from the evaluator.
  const TFigura& evaluator = grid->Evaluator();
  grid->SetCellText(2, 3, "=-AB9999+1");
  EXPECT_EQ(evaluator.ErrorText, "Unrecognized Variable AB9999");
  grid->SetCellText(2, 4, "=-ab9999");
  EXPECT_EQ(evaluator.ErrorText, "Unrecognized Variable -ab9999");
  EXPECT_EQ(evaluator.ErrorNumber, 3);
  EXPECT_EQ(TCalcoraPrivate::Of(*grid).FRecalc->Formulas().Count(), 3u);
}

// A message-loop turn inside a formula (after its group) that changes the fixed
// columns and moves rows, which forgets every compiled form: the formula goes on as
// the text evaluator does, reading b1 by what b1 means after the turn.
TCalcora* g_reshaped = nullptr;
void ReshapeOnce() {
  TCalcora* grid = std::exchange(g_reshaped, nullptr);
  if (grid == nullptr) return;
  grid->SetFixedCols(2);
  grid->MoveRow(3, 4);
}

TEST(CompiledFormulaTurns, ATurnThatReshapesTheSheetMidFormulaGivesTheTextEvaluatorsResult) {
  ResetSettings();
  const MessageLoopHook saved = GetMessageLoopHook();
  std::vector<std::string> shown;
  for (const bool textFormulas : {false, true}) {
    TCalcora grid;
    grid.SetColCount(5);
    grid.SetRowCount(5);
    grid.HandleNeeded();
    TCalcoraPrivate::Of(grid).FTextFormulas = textFormulas;
    grid.SetCellText(2, 1, "30");   // b1 while one column is fixed
    grid.SetCellText(3, 1, "400");  // b1 once two are
    g_reshaped = &grid;
    SetMessageLoopHook(&ReshapeOnce);
    grid.SetCellText(3, 2, "=(b1*1)+b1");
    SetMessageLoopHook(saved);
    shown.push_back(grid.Cells(3, 2) + " " + grid.Evaluator().Expression);
  }
  EXPECT_EQ(shown[1], "430.00 (b1*1)+b1");
  EXPECT_EQ(shown[0], shown[1]);
}

}  // namespace
}  // namespace testing
}  // namespace calcora
