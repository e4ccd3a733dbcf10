#pragma once

#include <algorithm>
#include <climits>

namespace iplug {

// A size or position in whole pixels from a floating-point value: the fraction cut toward zero, held
// at the ends of the int range beyond them, and 0 for NaN. The plain conversion of a value the int
// range does not hold is undefined, and editor sizes reach the web view as floats (an int near
// INT_MAX becomes 2^31 there).
constexpr int SaturatedInt(double v) {
  return v == v ? static_cast<int>(std::clamp(v, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX))) : 0;
}

}  // namespace iplug
