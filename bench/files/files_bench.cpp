// Saving and loading a 1000 × 1000 sheet of numbers and formulas (every other column
// a formula on the column before it):
//   - the Calcora sheet saved and loaded, against SetCellText of the same cells (what
//     building the sheet by hand costs);
//   - XLSX saved, against libxlsxwriter writing the same values and formulas alone;
//   - an XLSX made by LibreOffice loaded, against LibreOffice's own headless conversion
//     of that file to CSV (its start-up included: a user waits for it too).
// All in memory but the XLSX writers' and LibreOffice's own files. The figures and the
// ratio lines (medians) are printed after the runs.
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/support/ratio_line.h"
#include "bench/support/run_times.h"
#include "calcora/calcora.h"

namespace {

using calcora::Longint;
using calcora::TCalcora;
using calcora::TFileFormat;

constexpr int kSide = 1000;

// Formulas in the even columns up to z (each on the cell to its left: cell names count
// from the first scrollable cell), numbers elsewhere.
bool IsFormula(Longint c) { return c % 2 == 0 && c <= 26; }
std::string CellEntry(Longint c, Longint r) {
  std::string entry;
  if (IsFormula(c)) {
    entry = "=";
    entry += char('a' + c - 2);
    entry += std::to_string(r);
    entry += "*2";
  } else {
    entry = std::to_string(r * 1000 + c);
    entry += ".25";
  }
  return entry;
}

std::unique_ptr<TCalcora> EmptyGrid() {
  auto grid = std::make_unique<TCalcora>();
  grid->SetColCount(kSide);
  grid->SetRowCount(kSide);
  grid->resize(1200, 800);
  grid->show();
  grid->HandleNeeded();
  return grid;
}

void Fill(TCalcora& grid) {
  for (Longint r = 1; r < kSide; ++r)
    for (Longint c = 1; c < kSide; ++c) grid.SetCellText(c, r, CellEntry(c, r));
}

// Released before the application object goes.
std::unique_ptr<TCalcora> theSheet;
TCalcora& Sheet() {
  if (!theSheet) {
    theSheet = EmptyGrid();
    Fill(*theSheet);
  }
  return *theSheet;
}

QByteArray Saved(TFileFormat format) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  Sheet().SaveToFile(buffer, format);
  return buffer.data();
}

QTemporaryDir& Folder() {
  static QTemporaryDir dir;
  return dir;
}

void BM_SetCellText(benchmark::State& s) {
  for (auto _ : s) {
    s.PauseTiming();
    auto grid = EmptyGrid();
    s.ResumeTiming();
    Fill(*grid);
    s.PauseTiming();
    grid.reset();
    s.ResumeTiming();
  }
}

void BM_SaveCalcora(benchmark::State& s) {
  for (auto _ : s) benchmark::DoNotOptimize(Saved(TFileFormat::CalcoraSheet));
}

void BM_LoadCalcora(benchmark::State& s) {
  static const QByteArray bytes = Saved(TFileFormat::CalcoraSheet);
  auto grid = EmptyGrid();
  for (auto _ : s) {
    QBuffer in;
    in.setData(bytes);
    grid->LoadFromFile(in, TFileFormat::CalcoraSheet, "bench");
  }
}

void BM_SaveXlsx(benchmark::State& s) {
  for (auto _ : s) benchmark::DoNotOptimize(Saved(TFileFormat::Xlsx));
}

// The same cells through libxlsxwriter alone: numbers with the grid's number format,
// formulas with their values, into a file read back whole (as ours is).
void BM_Libxlsxwriter(benchmark::State& s) {
  const QByteArray path = QFile::encodeName(Folder().filePath("plain.xlsx"));
  for (auto _ : s) {
    lxw_workbook* book = workbook_new(path.constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* fixed = workbook_add_format(book);
    format_set_num_format(fixed, "0.00");
    for (Longint r = 1; r < kSide; ++r)
      for (Longint c = 1; c < kSide; ++c) {
        const double value = r * 1000 + c + 0.25;
        if (IsFormula(c)) {
          std::string formula(1, char('A' + c - 2));
          formula += std::to_string(r);
          formula += "*2";
          worksheet_write_formula_num(sheet, r - 1, c - 1, formula.c_str(), fixed, (value - 1) * 2);
        } else {
          worksheet_write_number(sheet, r - 1, c - 1, value, fixed);
        }
      }
    workbook_close(book);
    QFile file(QString::fromLocal8Bit(path));
    file.open(QIODevice::ReadOnly);
    benchmark::DoNotOptimize(file.readAll());
  }
}

// LibreOffice converting `file` to `to` in `outDir`, with a profile of its own.
bool Soffice(const QString& file, const QString& to, const QString& outDir) {
  static QTemporaryDir profile;
  QProcess soffice;
  soffice.start(QStandardPaths::findExecutable("soffice"),
                {"-env:UserInstallation=file://" + profile.path(), "--headless", "--norestore",
                 "--convert-to", to, "--outdir", outDir, file});
  return soffice.waitForFinished(600000) && soffice.exitCode() == 0;
}

// An XLSX LibreOffice made from the sheet (from our own XLSX of it).
const QString& PeerXlsx() {
  static const QString path = [] {
    const QString ours = Folder().filePath("ours.xlsx");
    Sheet().SaveToFile(ours);
    QDir(Folder().path()).mkpath("peer");
    const QString peerDir = Folder().filePath("peer");
    if (!Soffice(ours, "xlsx", peerDir)) return QString();
    return QDir(peerDir).filePath("ours.xlsx");
  }();
  return path;
}

void BM_LoadPeerXlsx(benchmark::State& s) {
  if (PeerXlsx().isEmpty()) {
    s.SkipWithError("soffice could not make the file");
    return;
  }
  auto grid = EmptyGrid();
  for (auto _ : s) grid->LoadFromFile(PeerXlsx());
}

void BM_SofficeToCsv(benchmark::State& s) {
  if (PeerXlsx().isEmpty()) {
    s.SkipWithError("soffice could not make the file");
    return;
  }
  QDir(Folder().path()).mkpath("csv");
  for (auto _ : s)
    if (!Soffice(PeerXlsx(), "csv", Folder().filePath("csv"))) s.SkipWithError("soffice failed");
}

#define FILES_BENCH(name, reps) \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(reps)
FILES_BENCH(BM_SetCellText, 3);
FILES_BENCH(BM_SaveCalcora, 3);
FILES_BENCH(BM_LoadCalcora, 3);
FILES_BENCH(BM_SaveXlsx, 3);
FILES_BENCH(BM_Libxlsxwriter, 3);
FILES_BENCH(BM_LoadPeerXlsx, 3);
FILES_BENCH(BM_SofficeToCsv, 3);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Sheet();  // built before anything is measured
  calcora::bench::TRunTimes times;
  benchmark::RunSpecifiedBenchmarks(&times);
  benchmark::Shutdown();
  std::printf("\n");
  using calcora::bench::PrintRatioLine;
  const auto t = [&](const char* name) { return times.Median(name); };
  const double set = t("BM_SetCellText");
  PrintRatioLine("save a 1000 x 1000 sheet of numbers and formulas as a Calcora sheet, theirs SetCellText of its cells",
                 t("BM_SaveCalcora"), set, 0.5);
  PrintRatioLine("load that Calcora sheet, theirs SetCellText of its cells", t("BM_LoadCalcora"), set, 0.5);
  PrintRatioLine("save that sheet as XLSX, theirs libxlsxwriter writing the same values alone",
                 t("BM_SaveXlsx"), t("BM_Libxlsxwriter"), 1.5);
  PrintRatioLine("load an XLSX of that sheet made by LibreOffice, theirs LibreOffice converting it to CSV",
                 t("BM_LoadPeerXlsx"), t("BM_SofficeToCsv"), 0.2);
  theSheet.reset();
  return 0;
}
