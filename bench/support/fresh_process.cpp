/*
 * Measures in child processes of this same executable and reduces their figures to medians.
 * FreshMedians calls RunOnce, which starts the program again with the measure and the side as
 * options; in that child RunFreshChild finds the options, runs the measure and prints its figures,
 * which RunOnce reads back. Standard output is thus the channel between the two: reading stops at
 * the first word that is no number.
 */
#include "bench/support/fresh_process.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace calcora::bench {
namespace {

constexpr char kMeasureOption[] = "--fresh-measure=";
constexpr char kSideOption[] = "--fresh-side=";

// The rest of the first argument that starts with `option`, pointing into argv; null when there is
// none. "--fresh-side=TCalcora" gives "TCalcora".
const char* OptionValue(int argc, char** argv, const char* option) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], option, std::strlen(option)) == 0) return argv[i] + std::strlen(option);
  return nullptr;
}

// One run in a fresh process; nullopt when it failed.
std::optional<TFigures> RunOnce(const std::string& measure, const std::string& side) {
  QProcess process;
  process.start(QCoreApplication::applicationFilePath(),
                {QString::fromStdString(kMeasureOption + measure),
                 QString::fromStdString(kSideOption + side)});
  // -1 lifts the 30-second default, which a long measure could exceed.
  const bool finished = process.waitForFinished(-1);
  const QByteArray out = process.readAllStandardOutput();
  if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    std::fprintf(stderr, "%s (%s): the process failed: %s\n", measure.c_str(), side.c_str(),
                 process.readAllStandardError().constData());
    return std::nullopt;
  }
  TFigures figures;
  std::istringstream in(out.toStdString());
  for (double value; in >> value;) figures.push_back(value);
  if (figures.empty()) {
    std::fprintf(stderr, "%s (%s): no figures\n", measure.c_str(), side.c_str());
    return std::nullopt;
  }
  return figures;
}

}  // namespace

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::optional<int> RunFreshChild(int argc, char** argv, const TFreshMeasures& measures) {
  const char* measure = OptionValue(argc, argv, kMeasureOption);
  if (!measure) return std::nullopt;
  const char* side = OptionValue(argc, argv, kSideOption);
  const auto it = measures.find(measure);
  if (!side || it == measures.end()) {
    std::fprintf(stderr, "no measure %s for side %s\n", measure, side ? side : "(none)");
    // A status other than 0 makes RunOnce in the parent count this run as failed.
    return 2;
  }
  for (const double value : it->second(side)) std::printf("%.9g\n", value);
  return 0;
}

std::map<std::string, TFigures> FreshMedians(const std::string& measure,
                                             const std::vector<std::string>& sides, int runs) {
  std::map<std::string, std::vector<TFigures>> seen;
  std::map<std::string, bool> failed;
  for (int run = 0; run < runs; ++run) {
    for (std::size_t i = 0; i < sides.size(); ++i) {
      // Each round starts one side later, so that no side always runs first: with sides A and B,
      // run 0 takes A, B and run 1 takes B, A.
      const std::string& side = sides[(i + static_cast<std::size_t>(run)) % sides.size()];
      if (failed[side]) continue;
      if (auto figures = RunOnce(measure, side)) {
        seen[side].push_back(std::move(*figures));
      } else {
        failed[side] = true;
      }
    }
  }
  std::map<std::string, TFigures> medians;
  for (const std::string& side : sides) {
    // The entry is made before the check, so a failed side is still in the map, with an empty
    // list.
    TFigures& m = medians[side];
    if (failed[side] || seen[side].empty()) continue;
    const std::size_t count = seen[side].front().size();
    for (std::size_t f = 0; f < count; ++f) {
      std::vector<double> values;
      for (const TFigures& figures : seen[side])
        if (f < figures.size()) values.push_back(figures[f]);
      m.push_back(Median(values));
    }
  }
  return medians;
}

}  // namespace calcora::bench
