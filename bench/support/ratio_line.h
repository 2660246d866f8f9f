// The one form in which every benchmark reports a comparison, so that a reader and a
// script find the figures the same way:
//   <what>: ours / theirs = <ratio> (target <= <target>)
#pragma once

#include <string>
#include <string_view>

namespace calcora::bench {

// The line for `ours` against `theirs` (the same unit; the ratio with three decimals).
std::string RatioLine(std::string_view what, double ours, double theirs, double target);

// Prints RatioLine to standard output and answers true. A figure that is missing or not
// positive gives "<what>: not measured" on standard error instead, and false.
bool PrintRatioLine(std::string_view what, double ours, double theirs, double target);

}  // namespace calcora::bench
