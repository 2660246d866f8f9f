// Figures measured in fresh processes of the running benchmark program, the sides taking
// turns, so that no side finds the heap, the caches or the allocator's free lists that an
// earlier measure left behind.
//
// A program names its measures and lets main hand a child run to them, after the
// application object exists and before benchmark::Initialize:
//   if (const auto code = RunFreshChild(argc, argv, measures)) return *code;
// The parent asks FreshMedians(measure, sides, runs): `runs` rounds, each running every
// side once in a process of its own (the order turning by one each round), and the
// median of each figure per side.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace calcora::bench {

using TFigures = std::vector<double>;
// One run of a measure for one side in this process: its figures (always as many).
using TFreshMeasure = std::function<TFigures(const std::string& side)>;
using TFreshMeasures = std::map<std::string, TFreshMeasure>;

// The median of `values`; 0 for none.
double Median(std::vector<double> values);

// In a child started by FreshMedians: runs the measure named on the command line, prints
// its figures and answers the exit status; nullopt in the parent.
std::optional<int> RunFreshChild(int argc, char** argv, const TFreshMeasures& measures);

// The medians per side, figure by figure; a side of which any run failed answers an empty
// list (and the failure is reported on standard error).
std::map<std::string, TFigures> FreshMedians(const std::string& measure,
                                             const std::vector<std::string>& sides, int runs);

}  // namespace calcora::bench
