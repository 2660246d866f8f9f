// TCalcora beside a QTableWidget holding one short text item per cell:
//   - building a 1000 × 1000 sheet with one short text in every cell: our records built
//     (window creation) and the texts set, against the table made with items of the
//     same texts; each build in a fresh process of its own after the same warm-up, the
//     sides taking turns, with the heap the build keeps per cell;
//   - one 1200 × 800 viewport paint of the 1000 × 1000 sheet, for both, and of a
//     20 × 50 sheet of the same size;
//   - one scroll step of the 1000 × 1000 sheet (the walk for cell controls).
// Both figures and the ratio lines (medians) are printed after the runs.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTableWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/ratio_line.h"
#include "bench/support/run_times.h"
#include "calcora/calcora.h"

namespace {

using calcora::Longint;
using calcora::TCalcora;

constexpr int kSide = 1000;
constexpr int kViewWidth = 1200;
constexpr int kViewHeight = 800;

std::string ShortText(int c, int r) { return "r" + std::to_string(r) + "c" + std::to_string(c); }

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
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      table->setItem(r, c, new QTableWidgetItem(QString::fromStdString(ShortText(c, r))));
  return table;
}

// --- painting ---

// Paints the whole 1200 × 800 widget once into an image, as a repaint of a shown
// window would: cells, headers (QTableWidget draws its headers outside its viewport,
// ours are fixed cells inside it), frame and scroll bars.
template <typename Widget>
void PaintViewport(benchmark::State& state, Widget& widget) {
  widget.resize(kViewWidth, kViewHeight);
  widget.show();
  QApplication::processEvents();
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  widget.render(&image);  // warm caches once
  for (auto _ : state) {
    widget.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["widget_w"] = widget.width();
  state.counters["widget_h"] = widget.height();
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

// --- building, each in a fresh process ---

constexpr int kBuildRuns = 5;  // processes per side
constexpr char kSideOption[] = "--build-side=";

struct BuildFigure {
  double Seconds = 0;
  double BytesPerCell = 0;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Makes the sheet from texts prepared beforehand in the side's own text type; the
// time covers the making alone. The texts are freed before the caller reads the heap,
// so it counts what the sheet keeps of them.
template <typename Text, typename Sheet>
Sheet Build(Text (*prepare)(int c, int r), Sheet (*make)(), void (*set)(Sheet&, int, int, const Text&),
            double& seconds) {
  std::vector<Text> texts;
  texts.reserve(std::size_t{kSide} * kSide);
  for (int r = 0; r < kSide; ++r)
    for (int c = 0; c < kSide; ++c) texts.push_back(prepare(c, r));
  const auto start = std::chrono::steady_clock::now();
  Sheet sheet = make();
  for (int r = 0, i = 0; r < kSide; ++r)
    for (int c = 0; c < kSide; ++c) set(sheet, c, r, texts[i++]);
  seconds = SecondsSince(start);
  return sheet;
}

std::unique_ptr<TCalcora> MakeOurs() {
  auto grid = SizedGrid(kSide, kSide);
  grid->HandleNeeded();  // window creation builds the records
  return grid;
}
void SetOurs(std::unique_ptr<TCalcora>& grid, int c, int r, const std::string& text) {
  grid->SetCells(c, r, text);
}
QString TheirText(int c, int r) { return QString::fromStdString(ShortText(c, r)); }
std::unique_ptr<QTableWidget> MakeTheirs() { return std::make_unique<QTableWidget>(kSide, kSide); }
void SetTheirs(std::unique_ptr<QTableWidget>& table, int c, int r, const QString& text) {
  table->setItem(r, c, new QTableWidgetItem(text));
}

// One build in this process, after the same warm-up on both sides: one small sheet of
// each kind, so that one-time set-up (fonts, style) is no side's cost.
BuildFigure BuildOnce(bool ours) {
  SizedGrid(2, 2)->HandleNeeded();
  FilledTable(2, 2);
  BuildFigure f;
  const std::size_t before = HeapInUse();
  std::unique_ptr<TCalcora> grid;
  std::unique_ptr<QTableWidget> table;
  if (ours) {
    grid = Build(&ShortText, &MakeOurs, &SetOurs, f.Seconds);
    benchmark::DoNotOptimize(grid->CellCount());
  } else {
    table = Build(&TheirText, &MakeTheirs, &SetTheirs, f.Seconds);
  }
  f.BytesPerCell = static_cast<double>(HeapInUse() - before) / (double{kSide} * kSide);
  return f;
}

// One build in a fresh process running this program; zeros when it failed.
BuildFigure BuildInFreshProcess(bool ours) {
  QProcess process;
  process.start(QCoreApplication::applicationFilePath(),
                {QString(kSideOption) + (ours ? "ours" : "theirs")});
  BuildFigure f;
  if (!process.waitForFinished(-1) || process.exitCode() != 0 ||
      std::sscanf(process.readAllStandardOutput().constData(), "%lf %lf", &f.Seconds,
                  &f.BytesPerCell) != 2) {
    std::fprintf(stderr, "a build process failed: %s\n",
                 process.readAllStandardError().constData());
    return {};
  }
  return f;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The medians of kBuildRuns fresh processes per side, the sides taking turns.
struct BuildComparison {
  BuildFigure Ours, Theirs;
};
BuildComparison CompareBuilds() {
  std::vector<double> seconds[2], bytes[2];
  for (int run = 0; run < kBuildRuns; ++run) {
    for (const bool ours : {true, false}) {
      const BuildFigure f = BuildInFreshProcess(ours);
      seconds[ours].push_back(f.Seconds);
      bytes[ours].push_back(f.BytesPerCell);
    }
  }
  return {.Ours = {Median(seconds[1]), Median(bytes[1])},
          .Theirs = {Median(seconds[0]), Median(bytes[0])}};
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc == 2 && std::strncmp(argv[1], kSideOption, std::strlen(kSideOption)) == 0) {
    const BuildFigure f = BuildOnce(std::strcmp(argv[1] + std::strlen(kSideOption), "ours") == 0);
    std::printf("%.9g %.9g\n", f.Seconds, f.BytesPerCell);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  const BuildComparison build = CompareBuilds();
  calcora::bench::TRunTimes times;
  benchmark::RunSpecifiedBenchmarks(&times);
  benchmark::Shutdown();

  using calcora::bench::PrintRatioLine;
  std::printf("\nbuild of a %d x %d sheet with a text in every cell, median of %d fresh processes"
              " each:\n  TCalcora %.1f ms, QTableWidget %.1f ms\n",
              kSide, kSide, kBuildRuns, build.Ours.Seconds * 1e3, build.Theirs.Seconds * 1e3);
  std::printf("heap per cell after it: TCalcora %.1f bytes (records and texts), QTableWidget "
              "%.1f bytes (items); sizeof(TCell) %zu\n",
              build.Ours.BytesPerCell, build.Theirs.BytesPerCell, sizeof(calcora::TCell));
  std::printf("paint 1200 x 800, median per paint: TCalcora 1000 x 1000 %.1f us, 20 x 50 %.1f us;"
              " QTableWidget 1000 x 1000 %.1f us\n\n",
              times.Median("BM_Paint_Calcora_1000x1000") * 1e6,
              times.Median("BM_Paint_Calcora_20x50") * 1e6,
              times.Median("BM_Paint_QTableWidget_1000x1000") * 1e6);
  PrintRatioLine("build 1000 x 1000 sheet with texts, theirs QTableWidget", build.Ours.Seconds,
                 build.Theirs.Seconds, 1.0);
  PrintRatioLine("heap per cell of that sheet, theirs QTableWidget", build.Ours.BytesPerCell,
                 build.Theirs.BytesPerCell, 0.75);
  PrintRatioLine("paint 1200 x 800 of the 1000 x 1000 sheet, theirs QTableWidget",
                 times.Median("BM_Paint_Calcora_1000x1000"),
                 times.Median("BM_Paint_QTableWidget_1000x1000"), 1.0);
  PrintRatioLine("paint of the 1000 x 1000 sheet, theirs our 20 x 50 sheet",
                 times.Median("BM_Paint_Calcora_1000x1000"),
                 times.Median("BM_Paint_Calcora_20x50"), 1.2);
  return 0;
}
