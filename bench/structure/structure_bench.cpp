// TCalcora beside a QTableWidget, each holding a 1000 × 1000 sheet of number cells:
//   - insert and delete of row 1 and of column 1 (theirs: insertRow, removeRow,
//     insertColumn, removeColumn);
//   - the move a drag of row 1 onto row 900 ends in (ours: MoveRow, what the header
//     drag calls; theirs: the vertical header's moveSection);
//   - insert of row 1 on a 300 × 300 sheet, to see the cost grow with the sheet;
//   - the peak memory each operation takes beyond the sheet it works on, and the first
//     column insert on a fresh sheet (its rows grow then, by an eighth, once);
//   - delete and insert of row 1 on a 3000 × 3000 sheet, full and with every tenth cell
//     filled, each side in fresh processes of its own taking turns (the row deleted is a
//     filled one: row 1 is filled again, untimed, after each pair).
// The QTableWidget has our 64 × 24 sections, so both show the same cells.
// Every timed step includes what it causes on screen (the event loop runs until the
// view has painted, see Settle); the step that undoes it is not timed. The
// figures and the ratio lines (medians) are printed after the runs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QTableWidget>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/fresh_process.h"
#include "bench/support/qt_peers.h"
#include "bench/support/ratio_line.h"
#include "bench/support/run_times.h"
#include "calcora/calcora.h"

namespace {

using calcora::Longint;
using calcora::TCalcora;

constexpr int kSide = 1000;
constexpr int kSmallSide = 300;

std::string Number(int c, int r) { return std::to_string(r * 1000 + c) + ".25"; }

// Which cells hold a number: all, or every `every`-th along the rows (a tenth: every
// row and column holds some).
bool Filled(int c, int r, int every) { return (c + r) % every == 0; }

// Row r's cells of a grid hold computed-looking numbers: the record's Formula and
// CellValue and its shown text.
void FillGridRow(TCalcora& grid, Longint r, int every) {
  for (Longint c = 1; c < grid.ColCount(); ++c) {
    if (!Filled(static_cast<int>(c), static_cast<int>(r), every)) continue;
    const std::string text = Number(static_cast<int>(c), static_cast<int>(r));
    calcora::TCell* cell = grid.Cell(c, r);
    cell->Formula = cell->CellValue = text;
    grid.SetCells(c, r, text);
  }
}

// A shown grid whose scrollable cells hold numbers (all of them by default).
std::unique_ptr<TCalcora> NumberGrid(int side, int every = 1) {
  auto grid = std::make_unique<TCalcora>();
  grid->SetColCount(side);
  grid->SetRowCount(side);
  grid->resize(1200, 800);
  grid->show();
  grid->HandleNeeded();
  for (Longint r = 1; r < side; ++r) FillGridRow(*grid, r, every);
  QApplication::processEvents();
  return grid;
}

void FillTableRow(QTableWidget& table, int r, int every) {
  for (int c = 0; c < table.columnCount(); ++c)
    if (Filled(c + 1, r + 1, every))
      table.setItem(r, c, new QTableWidgetItem(QString::fromStdString(Number(c + 1, r + 1))));
}

// The same numbers in a table (its headers are outside its cells: one row and column
// fewer hold the same cells).
std::unique_ptr<QTableWidget> NumberTable(int side, int every = 1) {
  auto table = std::make_unique<QTableWidget>(side - 1, side - 1);
  calcora::bench::UseOurSections(*table);
  for (int r = 0; r < side - 1; ++r) FillTableRow(*table, r, every);
  table->resize(1200, 800);
  table->show();
  QApplication::processEvents();
  return table;
}

// The sheets, made once and dropped before the application object goes.
std::unique_ptr<TCalcora> bigGrid, smallGrid;
std::unique_ptr<QTableWidget> table;

TCalcora& Grid(int side) {
  auto& grid = side == kSide ? bigGrid : smallGrid;
  if (!grid) grid = NumberGrid(side);
  return *grid;
}

QTableWidget& Table() {
  if (!table) table = NumberTable(kSide);
  return *table;
}

// Counts the paint events of a view's viewport.
class TPaintCount : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// What a step causes on screen, as a person sees it: the event loop runs until the view
// has painted and a further round paints no more (the screen is final then), so each
// side pays all its pending work (a table view lays itself out first) and the paint it
// asks for itself (one paint of the whole view on both sides; the table view leaves its
// unchanged first row out on a move). A forced repaint
// after one round of the loop instead painted ours twice (it paints from that round)
// and the table view once; asking for an update before the loop makes the table view
// paint twice (before and after its layout).
void Settle(TPaintCount& count) {
  count.paints = 0;
  for (int round = 0, before = -1; round < 20 && count.paints != before; ++round) {
    before = count.paints > 0 ? count.paints : -1;
    QApplication::processEvents();
  }
}

// Times `step` with what follows it on screen; `undo` restores the sheet, untimed. The
// paints per step are reported beside the times.
void Timed(benchmark::State& state, QAbstractScrollArea& view, const std::function<void()>& step,
           const std::function<void()>& undo) {
  TPaintCount count;
  view.viewport()->installEventFilter(&count);
  int paints = 0;
  for (auto _ : state) {
    step();
    Settle(count);
    state.PauseTiming();
    paints += count.paints;
    undo();
    Settle(count);
    state.ResumeTiming();
  }
  view.viewport()->removeEventFilter(&count);
  state.counters["paints"] = benchmark::Counter(paints, benchmark::Counter::kAvgIterations);
}

void BM_InsertRow_Calcora(benchmark::State& s) {
  Timed(s, Grid(kSide), [] { Grid(kSide).InsertRow(1); }, [] { Grid(kSide).DeleteRow(1); });
}
void BM_InsertRow_QTableWidget(benchmark::State& s) {
  Timed(s, Table(), [] { Table().insertRow(1); }, [] { Table().removeRow(1); });
}
void BM_DeleteRow_Calcora(benchmark::State& s) {
  Timed(s, Grid(kSide), [] { Grid(kSide).DeleteRow(1); }, [] { Grid(kSide).InsertRow(1); });
}
void BM_DeleteRow_QTableWidget(benchmark::State& s) {
  Timed(s, Table(), [] { Table().removeRow(1); }, [] { Table().insertRow(1); });
}
void BM_InsertCol_Calcora(benchmark::State& s) {
  Timed(s, Grid(kSide), [] { Grid(kSide).InsertCol(1); }, [] { Grid(kSide).DeleteCol(1); });
}
void BM_InsertCol_QTableWidget(benchmark::State& s) {
  Timed(s, Table(), [] { Table().insertColumn(1); }, [] { Table().removeColumn(1); });
}
void BM_DeleteCol_Calcora(benchmark::State& s) {
  Timed(s, Grid(kSide), [] { Grid(kSide).DeleteCol(1); }, [] { Grid(kSide).InsertCol(1); });
}
void BM_DeleteCol_QTableWidget(benchmark::State& s) {
  Timed(s, Table(), [] { Table().removeColumn(1); }, [] { Table().insertColumn(1); });
}
void BM_MoveRow_Calcora(benchmark::State& s) {
  Timed(s, Grid(kSide), [] { Grid(kSide).MoveRow(1, 900); }, [] { Grid(kSide).MoveRow(900, 1); });
}
void BM_MoveRow_QTableWidget(benchmark::State& s) {
  Timed(s, Table(), [] { Table().verticalHeader()->moveSection(1, 900); },
        [] { Table().verticalHeader()->moveSection(900, 1); });
}
void BM_InsertRow_Calcora_300(benchmark::State& s) {
  Timed(s, Grid(kSmallSide), [] { Grid(kSmallSide).InsertRow(1); }, [] { Grid(kSmallSide).DeleteRow(1); });
}

#define STRUCTURE_BENCH(name, reps) \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)->Iterations(reps)->Repetitions(5)
STRUCTURE_BENCH(BM_InsertRow_Calcora, 4);
STRUCTURE_BENCH(BM_InsertRow_QTableWidget, 4);
STRUCTURE_BENCH(BM_DeleteRow_Calcora, 4);
STRUCTURE_BENCH(BM_DeleteRow_QTableWidget, 4);
STRUCTURE_BENCH(BM_InsertCol_Calcora, 2);
STRUCTURE_BENCH(BM_InsertCol_QTableWidget, 2);
STRUCTURE_BENCH(BM_DeleteCol_Calcora, 2);
STRUCTURE_BENCH(BM_DeleteCol_QTableWidget, 2);
STRUCTURE_BENCH(BM_MoveRow_Calcora, 4);
STRUCTURE_BENCH(BM_MoveRow_QTableWidget, 4);
STRUCTURE_BENCH(BM_InsertRow_Calcora_300, 20);

// The resident set's growth at its peak while `step` runs (Linux: the peak is reset
// through /proc/self/clear_refs), in megabytes; -1 where that cannot be read.
long ResidentKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  return -1;
}
double PeakMegabytes(const std::function<void()>& step) {
  QApplication::processEvents();
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = ResidentKb("VmRSS:");
  step();
  QApplication::processEvents();
  const long peak = ResidentKb("VmHWM:");
  return before < 0 || peak < 0 ? -1 : (peak - before) / 1024.0;
}

void PrintPeaks() {
  struct Step {
    const char* what;
    std::function<void()> ours, theirs, undoOurs, undoTheirs;
  };
  const Step steps[] = {
      {"insert row 1", [] { Grid(kSide).InsertRow(1); }, [] { Table().insertRow(1); },
       [] { Grid(kSide).DeleteRow(1); }, [] { Table().removeRow(1); }},
      {"delete row 1", [] { Grid(kSide).DeleteRow(1); }, [] { Table().removeRow(1); },
       [] { Grid(kSide).InsertRow(1); }, [] { Table().insertRow(1); }},
      {"insert column 1", [] { Grid(kSide).InsertCol(1); }, [] { Table().insertColumn(1); },
       [] { Grid(kSide).DeleteCol(1); }, [] { Table().removeColumn(1); }},
      {"delete column 1", [] { Grid(kSide).DeleteCol(1); }, [] { Table().removeColumn(1); },
       [] { Grid(kSide).InsertCol(1); }, [] { Table().insertColumn(1); }},
      {"move row 1 to 900", [] { Grid(kSide).MoveRow(1, 900); },
       [] { Table().verticalHeader()->moveSection(1, 900); }, [] { Grid(kSide).MoveRow(900, 1); },
       [] { Table().verticalHeader()->moveSection(900, 1); }},
  };
  std::printf("peak memory beyond the sheet while each step runs (resident set, MB):\n");
  // The measure itself: 64 MB written and freed shows as about 64.
  const double probe = PeakMegabytes([] { std::vector<char> buffer(64 << 20, 1); });
  std::printf("  %-18s %6.1f\n", "64 MB probe", probe);
  for (const Step& s : steps) {
    const double ours = PeakMegabytes(s.ours);
    s.undoOurs();
    const double theirs = PeakMegabytes(s.theirs);
    s.undoTheirs();
    std::printf("  %-18s TCalcora %6.1f, QTableWidget %6.1f\n", s.what, ours, theirs);
  }
  // The measured runs above found the rows grown already.
  auto fresh = NumberGrid(kSide);
  const auto start = std::chrono::steady_clock::now();
  const double peak = PeakMegabytes([&] { fresh->InsertCol(1); });
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("  %-18s TCalcora %6.1f MB, %.1f ms (a fresh sheet's rows grow)\n", "first insert col 1", peak, ms);
}

// --- row 1 of a 3000 × 3000 sheet, each side in fresh processes ---

constexpr int kBigSide = 3000;
constexpr int kRowRuns = 5;   // fresh processes per side and sheet
constexpr int kRowSteps = 5;  // delete and insert pairs per process
const std::vector<std::string> kRowSides = {"TCalcora", "QTableWidget"};

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// In this process: {delete row 1, insert row 1}, each with what it causes on screen, the
// medians of kRowSteps pairs, in milliseconds. Row 1 is filled again after each pair.
calcora::bench::TFigures RowSteps(const std::string& side, int every) {
  std::unique_ptr<TCalcora> grid;
  std::unique_ptr<QTableWidget> sheet;
  QAbstractScrollArea* view = nullptr;
  std::function<void()> remove, insert, refill;
  if (side == "TCalcora") {
    grid = NumberGrid(kBigSide, every);
    view = grid.get();
    remove = [&] { grid->DeleteRow(1); };
    insert = [&] { grid->InsertRow(1); };
    refill = [&] { FillGridRow(*grid, 1, every); };
  } else {
    sheet = NumberTable(kBigSide, every);
    view = sheet.get();
    remove = [&] { sheet->removeRow(0); };
    insert = [&] { sheet->insertRow(0); };
    refill = [&] { FillTableRow(*sheet, 0, every); };
  }
  TPaintCount count;
  view->viewport()->installEventFilter(&count);
  Settle(count);
  std::vector<double> removes, inserts;
  for (int i = 0; i < kRowSteps; ++i) {
    auto start = std::chrono::steady_clock::now();
    remove();
    Settle(count);
    removes.push_back(MillisecondsSince(start));
    start = std::chrono::steady_clock::now();
    insert();
    Settle(count);
    inserts.push_back(MillisecondsSince(start));
    refill();
    Settle(count);
  }
  view->viewport()->removeEventFilter(&count);
  return {calcora::bench::Median(removes), calcora::bench::Median(inserts)};
}

calcora::bench::TFreshMeasures RowMeasures() {
  return {{"rows-full", [](const std::string& side) { return RowSteps(side, 1); }},
          {"rows-tenth", [](const std::string& side) { return RowSteps(side, 10); }}};
}

void PrintRowLines() {
  using calcora::bench::PrintRatioLine;
  for (const auto& [measure, label] : {std::pair{"rows-full", "full"}, std::pair{"rows-tenth", "10 % filled"}}) {
    auto m = calcora::bench::FreshMedians(measure, kRowSides, kRowRuns);
    const auto figure = [&](const std::string& side, std::size_t i) {
      return m[side].size() > i ? m[side][i] : 0.0;
    };
    std::printf("row 1 of the 3000 x 3000 sheet, %s, medians of %d fresh processes (%d steps each):\n"
                "  delete TCalcora %.1f ms, QTableWidget %.1f ms; insert TCalcora %.1f ms, QTableWidget %.1f ms\n",
                label, kRowRuns, kRowSteps, figure("TCalcora", 0), figure("QTableWidget", 0),
                figure("TCalcora", 1), figure("QTableWidget", 1));
    const std::string sheet = std::string(" of a 3000 x 3000 sheet, ") + label + ", theirs QTableWidget";
    PrintRatioLine("delete row 1" + sheet, figure("TCalcora", 0), figure("QTableWidget", 0), 1.0);
    PrintRatioLine("insert row 1" + sheet, figure("TCalcora", 1), figure("QTableWidget", 1), 1.0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (const auto code = calcora::bench::RunFreshChild(argc, argv, RowMeasures())) return *code;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Both sheets exist before anything is measured.
  Grid(kSide);
  Grid(kSmallSide);
  Table();
  calcora::bench::TRunTimes times;
  benchmark::RunSpecifiedBenchmarks(&times);
  benchmark::Shutdown();
  std::printf("\n");
  PrintPeaks();
  std::printf("\n");

  using calcora::bench::PrintRatioLine;
  auto compare = [&](const char* what, const std::string& name, double target) {
    PrintRatioLine(what, times.Median("BM_" + name + "_Calcora"),
                   times.Median("BM_" + name + "_QTableWidget"), target);
  };
  compare("insert row 1 of a 1000 x 1000 sheet, theirs QTableWidget", "InsertRow", 1.0);
  compare("delete row 1 of a 1000 x 1000 sheet, theirs QTableWidget", "DeleteRow", 1.0);
  compare("insert column 1 of a 1000 x 1000 sheet, theirs QTableWidget", "InsertCol", 1.0);
  compare("delete column 1 of a 1000 x 1000 sheet, theirs QTableWidget", "DeleteCol", 1.0);
  compare("move row 1 to row 900 of a 1000 x 1000 sheet, theirs QTableWidget", "MoveRow", 1.0);
  PrintRatioLine("insert row 1 of a 1000 x 1000 sheet, theirs our 300 x 300 sheet",
                 times.Median("BM_InsertRow_Calcora"), times.Median("BM_InsertRow_Calcora_300"),
                 12.0);
  bigGrid.reset();
  smallGrid.reset();
  table.reset();
  std::printf("\n");
  PrintRowLines();
  return 0;
}
