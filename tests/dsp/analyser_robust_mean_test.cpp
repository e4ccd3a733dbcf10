/*
 * Checks RobustMean on a table of small inputs: the mean of the values left after those outside a
 * two-sigma band around the plain mean are dropped, with 0 for an empty input; each case also runs
 * through a std::deque, which must give the very same double.
 */
#include "dsp/RobustMean.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace {

struct Case {
  const char* name;
  std::vector<double> values;
  double expected;
};

std::vector<double> Repeat(size_t n, double v) { return std::vector<double>(n, v); }

// Nine ones and a far outlier: the mean is 10.9 and the spread about 30, so 100 lies 89 from the
// mean, beyond two spreads, and only the ones are averaged.
std::vector<double> NineOnesAndAHundred() {
  auto v = Repeat(9, 1.0);
  v.push_back(100.0);
  return v;
}

double ThreeFramesAccumulated() {
  double t = 0.0;
  for (int i = 0; i < 3; ++i) t += 1.0 / 48000.0;
  return t;
}

TEST(AnalyserRobustMean, Table) {
  const Case cases[] = {
      {"empty", {}, 0.0},
      {"three equal", {0.3, 0.3, 0.3}, 0.3},
      {"10 within two sigma", {1, 1, 1, 10}, 3.25},
      {"outlier dropped", NineOnesAndAHundred(), 1.0},
      {"single", {0.002}, 0.002},
      // Equal values whose variance rounds to slightly below zero: the
      // two-sigma band would keep nothing and give 0.
      {"forty equal frames", Repeat(40, 3.0 / 48000.0), 3.0 / 48000.0},
      {"forty accumulated frames", Repeat(40, ThreeFramesAccumulated()), ThreeFramesAccumulated()},
      {"hundred equal", Repeat(100, 1.0 / 44100.0), 1.0 / 44100.0},
      {"thousand equal", Repeat(1000, 0.3), 0.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double got = RobustMean(c.values);
    EXPECT_NEAR(got, c.expected, 1e-12 * std::max(1.0, c.expected));
    const std::deque<double> asDeque(c.values.begin(), c.values.end());
    EXPECT_EQ(RobustMean(asDeque), got);
  }
}

}  // namespace
