// libFuzzer target: the input's bytes choose grid operations, handlers and their
// arguments (fuzz/grid_run.h); a failed check after an operation, a sanitizer report
// or a hang is a finding. Runs on Qt's offscreen platform.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "grid_run.h"
#include "calcora/ui/application.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "fuzz_grid";
  static char* argv[] = {name, nullptr};
  // Lives as long as the process: every input runs inside it.
  static auto* app = new calcora::TApplication(argc, argv);
  calcora::gridrun::InstallErrorCounter(*app);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  calcora::gridrun::TByteChoices choices(data, size);
  calcora::gridrun::TGridRun run(choices);
  while (run.Step()) {
  }
  if (!run.Fault().empty()) {
    std::fprintf(stderr, "grid run: %s\n", run.Fault().c_str());
    __builtin_trap();
  }
  return 0;
}
