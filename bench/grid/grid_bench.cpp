// TCalcora beside a QTableWidget, and beside a QTableView over a flat model holding one
// QString per cell (the anchor: what a Qt engineer writes for a big table); every Qt peer
// has our 64 × 24 sections, so the same cells are in view:
//   - sheets made and shown, each in a fresh process of its own after the same warm-up,
//     the sides taking turns (medians of kRuns rounds):
//       empty 300², 1000², 3000²: the time to create and show, and the heap kept per cell;
//       filled 1000², 3000², 10 × 1,000,000 with a short number text per cell, set as a
//       program enters it (ours SetCellText, theirs setItem of a new item, the model its
//       texts), the texts prepared beforehand in each side's own text type: the time to
//       create, fill and show, and the heap kept per cell;
//     the heap is glibc's mallinfo2 (bytes in use, arena chunks and mapped blocks) read
//     the same way on every side: before the sheet and its texts are made, and after it
//     is made, filled and its window created (ours builds what it builds for a window
//     then) and the texts handed over are dropped, before it is shown, so the window's
//     backing store (the same size on every side) is left out; "shown" is after the
//     first paint of its viewport;
//   - one 1200 × 800 paint of a 1000 × 1000 sheet with a text in every cell, for all
//     three, and of our 20 × 50 sheet of the same size;
//   - one scroll step of the 1000 × 1000 sheet (the walk for cell controls).
// The figures and the ratio lines (medians) are printed after the runs. With a
// --benchmark_filter the sheets are made only when the filter names "Sheets".
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QTableView>
#include <QTableWidget>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/fresh_process.h"
#include "bench/support/qt_peers.h"
#include "bench/support/ratio_line.h"
#include "bench/support/run_times.h"
#include "calcora/calcora.h"

namespace {

using calcora::Longint;
using calcora::TCalcora;
using calcora::bench::TFigures;
using calcora::bench::TFlatTextModel;
using calcora::bench::UseOurSections;

constexpr int kSide = 1000;
constexpr int kViewWidth = 1200;
constexpr int kViewHeight = 800;
constexpr int kRuns = 5;  // fresh processes per side and sheet

std::string ShortText(int c, int r) { return "r" + std::to_string(r) + "c" + std::to_string(c); }
std::string ShortNumber(int c, int r) { return std::to_string((r * 31 + c * 7) % 100000); }

std::size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

std::unique_ptr<TCalcora> SizedGrid(Longint cols, Longint rows) {
  auto grid = std::make_unique<TCalcora>();
  grid->SetColCount(cols);
  grid->SetRowCount(rows);
  return grid;
}

void FillGrid(TCalcora& grid) {
  for (Longint r = 0; r < grid.RowCount(); ++r)
    for (Longint c = 0; c < grid.ColCount(); ++c) grid.SetCells(c, r, ShortText(c, r));
}

std::unique_ptr<QTableWidget> FilledTable(int cols, int rows) {
  auto table = std::make_unique<QTableWidget>(rows, cols);
  UseOurSections(*table);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      table->setItem(r, c, new QTableWidgetItem(QString::fromStdString(ShortText(c, r))));
  return table;
}

// A view over its own flat model.
struct TModelView {
  TFlatTextModel model;
  QTableView view;
  TModelView(int cols, int rows) : model(rows, cols) {
    UseOurSections(view);
    view.setModel(&model);
  }
};

std::unique_ptr<TModelView> FilledModelView(int cols, int rows) {
  auto mv = std::make_unique<TModelView>(cols, rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) mv->model.SetText(r, c, QString::fromStdString(ShortText(c, r)));
  return mv;
}

// --- painting ---

// Paints the whole 1200 × 800 widget once into an image, as a repaint of a shown
// window would: cells, headers (Qt's views draw their headers outside their viewport,
// ours are fixed cells inside it), frame and scroll bars.
void PaintViewport(benchmark::State& state, QWidget& widget) {
  widget.resize(kViewWidth, kViewHeight);
  widget.show();
  QApplication::processEvents();
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  widget.render(&image);  // warm caches once
  for (auto _ : state) {
    widget.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}

void BM_Paint_Calcora_1000x1000(benchmark::State& state) {
  auto grid = SizedGrid(kSide, kSide);
  FillGrid(*grid);
  PaintViewport(state, *grid);
}
BENCHMARK(BM_Paint_Calcora_1000x1000)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BM_Paint_Calcora_20x50(benchmark::State& state) {
  auto grid = SizedGrid(20, 50);
  FillGrid(*grid);
  PaintViewport(state, *grid);
}
BENCHMARK(BM_Paint_Calcora_20x50)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BM_Paint_QTableWidget_1000x1000(benchmark::State& state) {
  auto table = FilledTable(kSide, kSide);
  PaintViewport(state, *table);
}
BENCHMARK(BM_Paint_QTableWidget_1000x1000)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BM_Paint_QTableView_1000x1000(benchmark::State& state) {
  auto mv = FilledModelView(kSide, kSide);
  PaintViewport(state, mv->view);
}
BENCHMARK(BM_Paint_QTableView_1000x1000)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// --- scrolling: every scroll step walks the cells for their controls ---

void BM_ScrollStep_Calcora_1000x1000(benchmark::State& state) {
  auto grid = SizedGrid(kSide, kSide);
  grid->resize(kViewWidth, kViewHeight);
  grid->HandleNeeded();
  Longint top = grid->FixedRows();
  for (auto _ : state) {
    top = top == grid->FixedRows() ? top + 1 : grid->FixedRows();
    grid->SetTopRow(top);
  }
}
BENCHMARK(BM_ScrollStep_Calcora_1000x1000)->Unit(benchmark::kMicrosecond)->Repetitions(3);

// --- sheets made and shown, each in a fresh process ---

const std::vector<std::string> kSides = {"TCalcora", "QTableWidget", "QTableView"};

struct TSheetSize {
  int Cols, Rows;
  double Cells() const { return double{1} * Cols * Rows; }
};
std::vector<TSheetSize> Sizes(bool filled) {
  if (filled) return {{1000, 1000}, {3000, 3000}, {10, 1'000'000}};
  return {{300, 300}, {1000, 1000}, {3000, 3000}};
}

std::string MeasureName(bool filled, TSheetSize s) {
  return std::string(filled ? "filled-" : "empty-") + std::to_string(s.Cols) + "x" + std::to_string(s.Rows);
}

using Clock = std::chrono::steady_clock;
double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Counts the paint events of a viewport.
class TPaintCount : public QObject {
 public:
  int Paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++Paints;
    return false;
  }
};

// Shows the view and runs the event loop until its viewport has painted once.
void ShowAndPaint(QAbstractScrollArea& view) {
  TPaintCount count;
  view.viewport()->installEventFilter(&count);
  view.resize(kViewWidth, kViewHeight);
  view.show();
  for (int round = 0; round < 1000 && count.Paints == 0; ++round) QApplication::processEvents();
  view.viewport()->removeEventFilter(&count);
}

// The same warm-up on every side: one small sheet of each kind made, filled, shown and
// painted, so that one-time set-up (fonts, style, the platform) is no side's cost.
void WarmUp() {
  auto grid = SizedGrid(4, 4);
  grid->HandleNeeded();
  grid->SetCellText(1, 1, "12");
  ShowAndPaint(*grid);
  auto table = FilledTable(4, 4);
  ShowAndPaint(*table);
  auto mv = FilledModelView(4, 4);
  ShowAndPaint(mv->view);
}

// Texts for the filled sheets in one side's text type, row by row.
template <typename Text>
std::vector<Text> Texts(TSheetSize s, Text (*convert)(const std::string&)) {
  std::vector<Text> texts;
  texts.reserve(static_cast<std::size_t>(s.Cells()));
  for (int r = 0; r < s.Rows; ++r)
    for (int c = 0; c < s.Cols; ++c) texts.push_back(convert(ShortNumber(c, r)));
  return texts;
}
std::string Same(const std::string& text) { return text; }
QString ToQString(const std::string& text) { return QString::fromStdString(text); }

// One sheet of one side in this process: {seconds to make (and fill) and show it, heap
// bytes it keeps per cell}. The heap reading is not timed.
TFigures MakeSheet(const std::string& side, bool filled, TSheetSize s) {
  WarmUp();
  // Read before the texts are made: a Qt side keeps the very texts it is given (shared),
  // ours copies them; either way what the sheet holds of them counts.
  const std::size_t before = HeapInUse();
  std::vector<std::string> ours;
  std::vector<QString> theirs;
  if (filled && side == "TCalcora") ours = Texts(s, &Same);
  if (filled && side != "TCalcora") theirs = Texts(s, &ToQString);
  std::unique_ptr<TCalcora> grid;
  std::unique_ptr<QTableWidget> table;
  std::unique_ptr<TModelView> mv;
  QAbstractScrollArea* view = nullptr;
  std::size_t i = 0;
  const auto start = Clock::now();
  if (side == "TCalcora") {
    grid = SizedGrid(s.Cols, s.Rows);
    grid->HandleNeeded();
    if (filled)
      for (int r = 0; r < s.Rows; ++r)
        for (int c = 0; c < s.Cols; ++c) grid->SetCellText(c, r, ours[i++]);
    view = grid.get();
  } else if (side == "QTableWidget") {
    table = std::make_unique<QTableWidget>(s.Rows, s.Cols);
    UseOurSections(*table);
    if (filled)
      for (int r = 0; r < s.Rows; ++r)
        for (int c = 0; c < s.Cols; ++c) table->setItem(r, c, new QTableWidgetItem(theirs[i++]));
    view = table.get();
  } else {
    mv = std::make_unique<TModelView>(s.Cols, s.Rows);
    if (filled)
      for (int r = 0; r < s.Rows; ++r)
        for (int c = 0; c < s.Cols; ++c) mv->model.SetText(r, c, theirs[i++]);
    view = &mv->view;
  }
  double seconds = SecondsSince(start);
  std::vector<std::string>().swap(ours);
  std::vector<QString>().swap(theirs);
  const double perCell = static_cast<double>(HeapInUse() - before) / s.Cells();
  const auto show = Clock::now();
  ShowAndPaint(*view);
  seconds += SecondsSince(show);
  // Every side holds what it was given.
  const int c = s.Cols - 1, r = s.Rows - 1;
  const std::string want = filled ? ShortNumber(c, r) : std::string();
  const std::string held = grid    ? grid->Cells(c, r)
                           : table ? (table->item(r, c) ? table->item(r, c)->text().toStdString() : "")
                                   : mv->model.data(mv->model.index(r, c), Qt::DisplayRole).toString().toStdString();
  if (held.empty() != want.empty()) {
    std::fprintf(stderr, "%s: cell (%d, %d) holds \"%s\"\n", side.c_str(), c, r, held.c_str());
    std::exit(1);
  }
  return {seconds, perCell};
}

calcora::bench::TFreshMeasures SheetMeasures() {
  calcora::bench::TFreshMeasures measures;
  for (const bool filled : {false, true})
    for (const TSheetSize s : Sizes(filled))
      measures[MeasureName(filled, s)] = [filled, s](const std::string& side) { return MakeSheet(side, filled, s); };
  return measures;
}

// The medians per side of one sheet: {seconds, bytes per cell}.
using TSheetFigures = std::map<std::string, TFigures>;

double Figure(const TSheetFigures& f, const std::string& side, std::size_t index) {
  const auto it = f.find(side);
  return it == f.end() || it->second.size() <= index ? 0 : it->second[index];
}

void PrintSheetFigures(const char* what, const TSheetFigures& f) {
  std::printf("  %-22s", what);
  for (const std::string& side : kSides)
    std::printf("  %s %8.1f ms %7.1f B/cell", side.c_str(), Figure(f, side, 0) * 1e3, Figure(f, side, 1));
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (const auto code = calcora::bench::RunFreshChild(argc, argv, SheetMeasures())) return *code;
  bool makeSheets = true;
  for (int i = 1; i < argc; ++i)
    if (std::string_view arg = argv[i]; arg.starts_with("--benchmark_filter="))
      makeSheets = arg.find("Sheets") != std::string_view::npos;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  std::map<std::string, TSheetFigures> sheets;
  for (const bool filled : {false, true})
    for (const TSheetSize s : makeSheets ? Sizes(filled) : std::vector<TSheetSize>{})
      sheets[MeasureName(filled, s)] = calcora::bench::FreshMedians(MeasureName(filled, s), kSides, kRuns);
  calcora::bench::TRunTimes times;
  benchmark::RunSpecifiedBenchmarks(&times);
  benchmark::Shutdown();

  if (makeSheets)
    std::printf("\nsheets made and shown, medians of %d fresh processes per side (time to create"
                " [and fill] and show; heap kept per cell, mallinfo2 before and after):\n", kRuns);
  for (const auto& [name, figures] : sheets) PrintSheetFigures(name.c_str(), figures);
  std::printf("sizeof(TCell) %zu\n", sizeof(calcora::TCell));
  std::printf("paint 1200 x 800, median per paint: TCalcora 1000 x 1000 %.1f us, 20 x 50 %.1f us;"
              " QTableWidget 1000 x 1000 %.1f us; QTableView over a flat model %.1f us\n\n",
              times.Median("BM_Paint_Calcora_1000x1000") * 1e6,
              times.Median("BM_Paint_Calcora_20x50") * 1e6,
              times.Median("BM_Paint_QTableWidget_1000x1000") * 1e6,
              times.Median("BM_Paint_QTableView_1000x1000") * 1e6);

  using calcora::bench::PrintRatioLine;
  const auto sheetLine = [&](const std::string& what, const std::string& sheet, std::size_t figure, double target) {
    const TSheetFigures& f = sheets[sheet];
    PrintRatioLine(what + ", theirs QTableWidget", Figure(f, "TCalcora", figure), Figure(f, "QTableWidget", figure),
                   target);
  };
  sheetLine("heap per empty cell, 1000 x 1000", "empty-1000x1000", 1, 1.0);
  sheetLine("heap per empty cell, 3000 x 3000", "empty-3000x3000", 1, 1.0);
  sheetLine("heap per filled cell (SetCellText of a short number), 1000 x 1000", "filled-1000x1000", 1, 0.75);
  sheetLine("create + show, empty 3000 x 3000", "empty-3000x3000", 0, 0.5);
  sheetLine("create + fill (SetCellText) + show, 1000 x 1000", "filled-1000x1000", 0, 1.0);
  sheetLine("create + fill (SetCellText) + show, 3000 x 3000", "filled-3000x3000", 0, 1.0);
  sheetLine("create + fill (SetCellText) + show, 1,000,000 x 10", "filled-10x1000000", 0, 1.0);
  // Ours may grow with the rows and columns (3× from 1000² to 3000²) and the part in view
  // (the same), never with the cells (9×).
  std::printf("create + show empty, TCalcora: 300 x 300 %.1f ms, 1000 x 1000 %.1f ms, 3000 x 3000 %.1f ms\n",
              Figure(sheets["empty-300x300"], "TCalcora", 0) * 1e3,
              Figure(sheets["empty-1000x1000"], "TCalcora", 0) * 1e3,
              Figure(sheets["empty-3000x3000"], "TCalcora", 0) * 1e3);
  PrintRatioLine("create + show empty 3000 x 3000, theirs our 1000 x 1000",
                 Figure(sheets["empty-3000x3000"], "TCalcora", 0),
                 Figure(sheets["empty-1000x1000"], "TCalcora", 0), 3.0);
  PrintRatioLine("paint 1200 x 800 of the 1000 x 1000 sheet, theirs QTableWidget",
                 times.Median("BM_Paint_Calcora_1000x1000"),
                 times.Median("BM_Paint_QTableWidget_1000x1000"), 1.0);
  PrintRatioLine("paint 1200 x 800 of the 1000 x 1000 sheet, theirs QTableView over a flat QString model",
                 times.Median("BM_Paint_Calcora_1000x1000"),
                 times.Median("BM_Paint_QTableView_1000x1000"), 1.0);
  PrintRatioLine("paint of the 1000 x 1000 sheet, theirs our 20 x 50 sheet",
                 times.Median("BM_Paint_Calcora_1000x1000"),
                 times.Median("BM_Paint_Calcora_20x50"), 1.2);
  return 0;
}
