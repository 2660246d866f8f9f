/*
 * Formats a comparison of two figures and prints it; PrintRatioLine checks both first, since
 * RatioLine divides without a check.
 */
#include "bench/support/ratio_line.h"

#include <cmath>
#include <cstdio>

namespace calcora::bench {

std::string RatioLine(std::string_view what, double ours, double theirs, double target) {
  char figures[96];
  std::snprintf(figures, sizeof figures, ": ours / theirs = %.3f (target <= %g)", ours / theirs,
                target);
  return std::string(what) + figures;
}

bool PrintRatioLine(std::string_view what, double ours, double theirs, double target) {
  // Written as !(x > 0) because that also holds for NaN, which x <= 0 would let through.
  if (!(ours > 0) || !(theirs > 0) || !std::isfinite(ours) || !std::isfinite(theirs)) {
    std::fprintf(stderr, "%.*s: not measured\n", static_cast<int>(what.size()), what.data());
    return false;
  }
  std::printf("%s\n", RatioLine(what, ours, theirs, target).c_str());
  std::fflush(stdout);
  return true;
}

}  // namespace calcora::bench
