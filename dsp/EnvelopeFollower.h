#pragma once

#include <cmath>
#include <cstdint>

// One-pole smoother with separate weights for rising and falling input. It
// computes no coefficients itself: its owner sets them for the rate it also
// keeps here. A coefficient of 1 follows the input at once, 0 holds the state.
class EnvelopeFollower {
 public:
  // The rate the owner computes the weights for; the follower only keeps it.
  void SetSamplingRate(std::int32_t rate) { samplingRate = rate; }
  // Weights per sample, each 0..1.
  void SetCoefficients(double rise, double fall) {
    riseCoefficient = rise;
    fallCoefficient = fall;
  }
  // Clears the state; the rate and the weights stay.
  void Reset() { state = 0.0; }
  // Carries on from `value`. For owners that run the recursion themselves
  // (several followers side by side in the lanes of a vector) and hand the
  // result back after a block.
  void SetState(double value) { state = value; }

  // A NaN input or state takes the fall weight (the comparison is false).
  double Step(double x) {
    const double c = x > state ? riseCoefficient : fallCoefficient;
    state = c * x + (1.0 - c) * state;
    return state;
  }

  double GetState() const { return state; }
  std::int32_t GetSamplingRate() const { return samplingRate; }
  double GetRiseCoefficient() const { return riseCoefficient; }
  double GetFallCoefficient() const { return fallCoefficient; }

 private:
  double state = 0.0;
  std::int32_t samplingRate = 0;
  // Zero until the owner sets them, so an unconfigured follower holds its
  // state instead of reading an undefined value.
  double riseCoefficient = 0.0;
  double fallCoefficient = 0.0;
};

// Weight that lets a follower at `rate` Hz cover 1 - 1/e of a step in
// `seconds`. A rate of 0 (not yet prepared) gives 1, so the follower tracks its
// input exactly. A negative time or rate would give a weight outside 0..1 and an
// unstable follower; it is treated like 0.
inline double FollowerCoefficient(double seconds, std::int32_t rate) {
  const double samples = static_cast<double>(rate) * seconds;
  if (!(samples > 0.0)) return 1.0;
  return 1.0 - std::exp(-1.0 / samples);
}
