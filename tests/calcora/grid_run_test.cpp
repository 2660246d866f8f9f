// The grid-operation run (fuzz/grid_run.h) from a seed: grids made one after another,
// each taking a few hundred operations, until CALCORA_GRIDRUN_STEPS operations are
// done (default 70000); CALCORA_GRIDRUN_SEED sets the seed (default 1) and
// CALCORA_GRIDRUN_AVOID steps around known faults (see TOptions). Prints the number of
// operations performed; a failure lists the operations that led to it, the last
// CALCORA_GRIDRUN_TRACE ones (default 12).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "grid_run.h"
#include "calcora/ui/application.h"

namespace calcora::gridrun {
namespace {

long EnvOr(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

TEST(GridRun, OperationsAndHandlersThatChangeTheSheetKeepTheGridSound) {
  InstallErrorCounter(*TApplication::Instance());
  const long steps = EnvOr("CALCORA_GRIDRUN_STEPS", 70000);
  const long seed = EnvOr("CALCORA_GRIDRUN_SEED", 1);
  const auto shown = static_cast<std::size_t>(EnvOr("CALCORA_GRIDRUN_TRACE", 12));
  constexpr long PerGrid = 300;
  TSeededChoices choices(static_cast<std::uint64_t>(seed));
  const TOptions options = OptionsFromEnvironment();
  const auto start = std::chrono::steady_clock::now();
  long done = 0, caught = 0, grids = 0;
  while (done < steps) {
    TGridRun run(choices, options);
    ++grids;
    const std::string grid = run.Last();
    std::deque<std::string> recent;
    for (long i = 0; i < PerGrid && done < steps; ++i) {
      run.Step();
      ++done;
      recent.push_back(std::to_string(run.Steps()) + " " + run.Last());
      if (recent.size() > shown) recent.pop_front();
      if (run.Fault().empty()) continue;
      std::string trace;
      for (const std::string& line : recent) trace += "\n  " + line;
      FAIL() << run.Fault() << "\nseed " << seed << ", grid " << grids << " (" << grid << "), operation "
             << done << "; the last operations:" << trace;
    }
    caught += run.CaughtErrors();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("grid run: %ld operations on %ld grids in %.1f s (seed %ld); handlers' errors: %ld caught "
              "by the caller, %ld shown by the application\n",
              done, grids, seconds, seed, caught, ShownErrors());
}

}  // namespace
}  // namespace calcora::gridrun
