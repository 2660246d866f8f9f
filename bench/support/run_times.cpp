/*
 * Shows the runs on the console as usual and files each run's seconds per iteration under its
 * function name and arguments, for Median to answer from afterwards.
 */
#include "bench/support/run_times.h"

#include <algorithm>

namespace calcora::bench {

void TRunTimes::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    // With repetitions the library also reports aggregates such as the mean; they are no runs and
    // would distort the median.
    if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
    const std::string& args = run.run_name.args;
    seconds_[run.run_name.function_name + (args.empty() ? "" : "/" + args)].push_back(run.real_accumulated_time /
                                                    static_cast<double>(run.iterations));
  }
}

double TRunTimes::Median(const std::string& name) const {
  const auto it = seconds_.find(name);
  if (it == seconds_.end() || it->second.empty()) return 0;
  std::vector<double> s = it->second;
  std::sort(s.begin(), s.end());
  const std::size_t n = s.size();
  return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
}

}  // namespace calcora::bench
