// A console reporter that also keeps the time of every run, for the ratio lines a
// benchmark prints after its runs.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace calcora::bench {

class TRunTimes : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;

  // Seconds per iteration of the benchmark function `name` (its name, with its named
  // arguments when it has any, "BM_Step/bars:0", without repetition suffixes): the median
  // over its repetitions; 0 when it did not run or failed.
  double Median(const std::string& name) const;

 private:
  std::map<std::string, std::vector<double>> seconds_;
};

}  // namespace calcora::bench
