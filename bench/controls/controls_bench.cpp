// One scroll step as a person feels it — the view moves one row down (or back up)
// and the window repaints what changed — for sheets with and without cell controls:
//   - 1000 × 1000 without controls against 20 × 50 without controls (the step must
//     not grow with the sheet);
//   - 1000 × 1000 with 1,000 controls spread over the sheet, 50 of them in view,
//     against a QTableWidget of the same size holding the same kinds of widget in the
//     same cells through setCellWidget.
// Both sides sit in a 1200 × 800 window on the offscreen platform; a step is the
// scroll, then the event loop's turn that paints. Each step runs with the scroll bars
// shown (bars:1, what a user sees) and never shown (bars:0, the view's own work: the
// bar's paint is much of a step, and more on a small sheet); the sheet sizes are
// compared with the bars off. The ratio lines (medians over the
// repetitions) are printed after the runs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/qt_peers.h"
#include "bench/support/ratio_line.h"
#include "bench/support/run_times.h"
#include "calcora/calcora.h"

namespace {

using calcora::Longint;
using calcora::TCalcora;

constexpr int kSide = 1000;
constexpr int kViewWidth = 1200;
constexpr int kViewHeight = 800;
constexpr int kControls = 1000;
constexpr int kInView = 50;

struct Spot {
  int col, row;  // counting the header row and column
};

// 50 cells in the first screen (rows 2..26, columns 1..10), the rest spread over
// the sheet below it.
std::vector<Spot> ControlSpots() {
  std::vector<Spot> spots;
  for (int i = 0; i < kInView; ++i) spots.push_back({1 + (i % 10) * 1, 2 + (i / 10) * 5});
  for (int i = kInView; i < kControls; ++i) spots.push_back({1 + (i * 37) % (kSide - 1), 60 + (i * 7919) % (kSide - 60)});
  return spots;
}

// Alternates the view between its first row and the next, each a scroll step, and
// lets the event loop paint after it.
void ScrollSteps(benchmark::State& state, QWidget& window, const std::function<void(bool)>& scroll) {
  window.resize(kViewWidth, kViewHeight);
  window.show();
  QApplication::processEvents();
  bool down = true;
  for (auto _ : state) {
    scroll(down);
    QApplication::processEvents();
    down = !down;
  }
}

struct CalcoraWindow {
  QWidget window;
  TCalcora* grid;
  CalcoraWindow(Longint cols, Longint rows, bool bars) : grid(new TCalcora(&window)) {
    calcora::bench::ShowScrollBars(*grid, bars);
    grid->SetColCount(cols);
    grid->SetRowCount(rows);
    grid->setGeometry(0, 0, kViewWidth, kViewHeight);
    grid->HandleNeeded();
  }
};

void CalcoraSteps(benchmark::State& state, CalcoraWindow& w) {
  ScrollSteps(state, w.window, [&](bool down) { w.grid->SetTopRow(down ? 2 : 1); });
}

// Scroll bars on and off.
void Bars(benchmark::internal::Benchmark* b) {
  b->ArgName("bars")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->Repetitions(5);
}

void BM_Scroll_Calcora_1000x1000(benchmark::State& state) {
  CalcoraWindow w(kSide, kSide, state.range(0) != 0);
  CalcoraSteps(state, w);
}
BENCHMARK(BM_Scroll_Calcora_1000x1000)->Apply(Bars);

void BM_Scroll_Calcora_20x50(benchmark::State& state) {
  CalcoraWindow w(20, 50, state.range(0) != 0);
  CalcoraSteps(state, w);
}
BENCHMARK(BM_Scroll_Calcora_20x50)->Apply(Bars);

void BM_Scroll_Calcora_1000x1000_Controls(benchmark::State& state) {
  CalcoraWindow w(kSide, kSide, state.range(0) != 0);
  int i = 0;
  for (const Spot& s : ControlSpots()) {
    switch (i++ % 4) {
      case 0: w.grid->MakeButton(s.col, s.row, "Go", ""); break;
      case 1: w.grid->MakeCheckBox(s.col, s.row, "Tick", false, ""); break;
      case 2: w.grid->MakeComboBox(s.col, s.row, calcora::csDropDownList, ""); break;
      default: w.grid->MakeSpinEdit(s.col, s.row, 1, ""); break;
    }
  }
  CalcoraSteps(state, w);
}
BENCHMARK(BM_Scroll_Calcora_1000x1000_Controls)->Apply(Bars);

void BM_Scroll_QTableWidget_1000x1000_Widgets(benchmark::State& state) {
  QWidget window;
  auto* table = new QTableWidget(kSide - 1, kSide - 1, &window);  // its headers are outside
  table->setGeometry(0, 0, kViewWidth, kViewHeight);
  calcora::bench::UseOurSections(*table);
  calcora::bench::ShowScrollBars(*table, state.range(0) != 0);
  int i = 0;
  for (const Spot& s : ControlSpots()) {
    QWidget* widget = nullptr;
    switch (i++ % 4) {
      case 0: widget = new QPushButton("Go"); break;
      case 1: widget = new QCheckBox("Tick"); break;
      case 2: widget = new QComboBox; break;
      default: widget = new QSpinBox; break;
    }
    table->setCellWidget(s.row - 1, s.col - 1, widget);
  }
  QScrollBar* bar = table->verticalScrollBar();
  ScrollSteps(state, window, [&](bool down) { bar->setValue(down ? 1 : 0); });
}
BENCHMARK(BM_Scroll_QTableWidget_1000x1000_Widgets)->Apply(Bars);

// The medians of a step with the scroll bars on (bars:1) or off (bars:0), in seconds.
double Step(const calcora::bench::TRunTimes& times, const std::string& name, bool bars) {
  return times.Median(name + "/bars:" + (bars ? "1" : "0"));
}

void PrintScrollLines(const calcora::bench::TRunTimes& times) {
  using calcora::bench::PrintRatioLine;
  std::printf("\n");
  for (const bool bars : {true, false}) {
    std::printf("scroll step, scroll bars %s, median per step: 1000 x 1000 %.1f us, 20 x 50 %.1f us; with 1,000"
                " controls %.1f us, QTableWidget with 1,000 widgets %.1f us\n",
                bars ? "on" : "off", Step(times, "BM_Scroll_Calcora_1000x1000", bars) * 1e6,
                Step(times, "BM_Scroll_Calcora_20x50", bars) * 1e6,
                Step(times, "BM_Scroll_Calcora_1000x1000_Controls", bars) * 1e6,
                Step(times, "BM_Scroll_QTableWidget_1000x1000_Widgets", bars) * 1e6);
  }
  std::printf("\n");
  PrintRatioLine("scroll step of the 1000 x 1000 sheet without controls, scroll bars off, theirs our 20 x 50 sheet",
                 Step(times, "BM_Scroll_Calcora_1000x1000", false), Step(times, "BM_Scroll_Calcora_20x50", false),
                 1.1);
  for (const bool bars : {true, false})
    PrintRatioLine(std::string("scroll step with 1,000 cell controls (50 in view), scroll bars ") +
                       (bars ? "on" : "off") + ", theirs QTableWidget with setCellWidget",
                   Step(times, "BM_Scroll_Calcora_1000x1000_Controls", bars),
                   Step(times, "BM_Scroll_QTableWidget_1000x1000_Widgets", bars), 1.0);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  calcora::bench::TRunTimes times;
  benchmark::RunSpecifiedBenchmarks(&times);
  benchmark::Shutdown();

  PrintScrollLines(times);
  return 0;
}
