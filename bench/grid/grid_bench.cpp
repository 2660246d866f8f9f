// TCalcora beside a QTableWidget holding one short text item per cell:
//   - building the records of a 1000 × 1000 sheet (window creation) against filling
//     a 1000 × 1000 QTableWidget;
//   - heap bytes per cell (records and texts against items), from mallinfo2 deltas;
//   - one 1200 × 800 viewport paint of the 1000 × 1000 sheet, for both, and of a
//     20 × 50 sheet of the same size;
//   - one scroll step of the 1000 × 1000 sheet (the walk for cell controls).
// The ratios (of the best repetition of each) are printed after the runs.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTableWidget>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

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

// --- building ---

void BM_BuildRecords_Calcora(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto grid = SizedGrid(kSide, kSide);
    state.ResumeTiming();
    grid->HandleNeeded();  // window creation builds the records
    benchmark::DoNotOptimize(grid->CellCount());
    state.PauseTiming();
    grid.reset();
    state.ResumeTiming();
  }
  state.counters["cells"] = kSide * kSide;
}
BENCHMARK(BM_BuildRecords_Calcora)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

void BM_Fill_QTableWidget(benchmark::State& state) {
  for (auto _ : state) {
    auto table = FilledTable(kSide, kSide);
    benchmark::DoNotOptimize(table.get());
    state.PauseTiming();
    table.reset();
    state.ResumeTiming();
  }
  state.counters["cells"] = kSide * kSide;
}
BENCHMARK(BM_Fill_QTableWidget)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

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

// --- memory ---

struct Memory {
  double calcora = 0;  // bytes per cell: records and texts
  double table = 0;    // bytes per cell: items
};

Memory MeasureMemory() {
  Memory m;
  const double cells = double{kSide} * kSide;
  {
    const std::size_t before = HeapInUse();
    auto grid = SizedGrid(kSide, kSide);
    grid->HandleNeeded();
    FillGrid(*grid);
    m.calcora = static_cast<double>(HeapInUse() - before) / cells;
  }
  {
    const std::size_t before = HeapInUse();
    auto table = FilledTable(kSide, kSide);
    m.table = static_cast<double>(HeapInUse() - before) / cells;
  }
  return m;
}

// Keeps the best time per iteration of each benchmark over its repetitions (the
// least disturbed by other work on the machine) for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      const double perIteration = run.real_accumulated_time / static_cast<double>(run.iterations);
      auto [it, fresh] = seconds.try_emplace(run.run_name.function_name, perIteration);
      if (!fresh && perIteration < it->second) it->second = perIteration;
    }
  }
  std::map<std::string, double> seconds;
};

void PrintRatio(const RatioReporter& r, const char* label, const std::string& ours,
                const std::string& theirs, double target) {
  const auto a = r.seconds.find(ours);
  const auto b = r.seconds.find(theirs);
  if (a == r.seconds.end() || b == r.seconds.end() || b->second <= 0) return;
  const double ratio = a->second / b->second;
  std::printf("%-44s %8.3f  (target <= %.2f: %s)\n", label, ratio, target,
              ratio <= target ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);

  const Memory memory = MeasureMemory();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\nsizeof(TCell)                                %8zu bytes\n", sizeof(calcora::TCell));
  std::printf("heap per cell, TCalcora (records + texts)    %8.1f bytes\n", memory.calcora);
  std::printf("heap per cell, QTableWidget (items)          %8.1f bytes\n", memory.table);
  std::printf("%-44s %8.3f  (target <= 0.75: %s)\n", "memory per cell, ours / QTableWidget",
              memory.calcora / memory.table, memory.calcora <= 0.75 * memory.table ? "met" : "MISSED");
  PrintRatio(reporter, "build records / QTableWidget fill", "BM_BuildRecords_Calcora",
             "BM_Fill_QTableWidget", 1.0);
  PrintRatio(reporter, "paint 1000x1000, ours / QTableWidget", "BM_Paint_Calcora_1000x1000",
             "BM_Paint_QTableWidget_1000x1000", 1.0);
  PrintRatio(reporter, "paint 1000x1000 / paint 20x50 (ours)", "BM_Paint_Calcora_1000x1000",
             "BM_Paint_Calcora_20x50", 1.2);
  return 0;
}
