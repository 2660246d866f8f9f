// The ratio line for scripts that gather their figures elsewhere:
//   bench_ratio WHAT OURS THEIRS TARGET
// prints "WHAT: ours / theirs = OURS/THEIRS (target <= TARGET)"; exit status 1 when a
// figure is missing or is no positive number.
#include <cstdio>
#include <cstdlib>

#include "bench/support/ratio_line.h"

namespace {

bool Number(const char* text, double& value) {
  char* end = nullptr;
  value = std::strtod(text, &end);
  return end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  double ours = 0, theirs = 0, target = 0;
  if (argc != 5 || !Number(argv[2], ours) || !Number(argv[3], theirs) ||
      !Number(argv[4], target)) {
    std::fprintf(stderr, "usage: bench_ratio WHAT OURS THEIRS TARGET\n");
    return 2;
  }
  return calcora::bench::PrintRatioLine(argv[1], ours, theirs, target) ? 0 : 1;
}
