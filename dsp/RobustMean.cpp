#include "dsp/RobustMean.h"

#include <cmath>

namespace {

template <typename Range>
double RobustMeanOf(const Range& values) {
  const size_t n = values.size();
  if (n == 0) return 0.0;

  double sum = 0.0;
  double sumSquares = 0.0;
  for (double v : values) {
    sum += v;
    sumSquares += v * v;
  }
  const double count = static_cast<double>(n);
  const double mean = sum / count;
  const double variance = sumSquares / count - mean * mean;

  // Equal values (durations are whole multiples of one frame, so this is
  // common) give a variance of zero or, after rounding, slightly below. The
  // two-sigma band then shrinks to nothing and would keep no value at all.
  if (!(variance > 0.0)) return mean;

  const double band = 2.0 * std::sqrt(variance);
  double keptSum = 0.0;
  size_t kept = 0;
  for (double v : values) {
    if (std::fabs(v - mean) <= band) {
      keptSum += v;
      ++kept;
    }
  }
  // Exactly, some value always lies within two standard deviations; only a
  // variance at the edge of rounding can leave the band empty.
  if (kept == 0) return mean;
  return keptSum / static_cast<double>(kept);
}

}  // namespace

double RobustMean(std::span<const double> values) { return RobustMeanOf(values); }

double RobustMean(const std::deque<double>& values) { return RobustMeanOf(values); }
