#include "dsp/AutoGain.h"

#include <algorithm>
#include <cmath>

#include "dsp/Decibels.h"

namespace {

constexpr double kVuBoost = 1.566751070108135;  // +3.9 dB
constexpr double kMaxBoostDb = 30.0;

// Followers left running through a long silence decay towards zero and would
// reach subnormal numbers after some tens of seconds; at this depth (about
// -600 dB) they are simply silent.
void SettleFollower(EnvelopeFollower& f) {
  if (std::fabs(f.GetState()) < 1e-30) f.Reset();
}

}  // namespace

void AutoGainBase::Prepare(int rate) {
  samplingRate = rate;
  gainSmoother.SetSamplingRate(rate);
  const double coefficient = 1.0 - std::exp(-1.0 / (0.6 * rate));
  gainSmoother.SetCoefficients(coefficient, coefficient);
  SetSamplingRate(rate);
  RestartGainSearch();
}

void AutoGainBase::RestartGainSearch() {
  gain = 1.0;
  referenceDb = -100.0;
  gainSmoother.Reset();
  Reset();
}

void AutoGainBase::Process(double* const* channels, int nFrames) {
  Measure(channels, nFrames);
  const double level = GetLevel();

  bool takeReference;
  const double ratio = level / referenceDb;
  if (lockOnReference && 0.8 < ratio && ratio < 1.2) {
    if (!referenceHit) {
      referenceHit = true;
      return;
    }
    takeReference = true;
  } else {
    takeReference = level > referenceDb || lockOnReference;
  }

  // A level of minus infinity (an empty block) or not a number fails the floor
  // test and never becomes the reference.
  if (takeReference && level >= floorDb) {
    referenceDb = level;
    // Capped upwards only: a loud reference may ask for any cut.
    gain = std::exp(std::min(kMaxBoostDb, targetDb - level) * kDbToNeper);
  }

  if (applyGain && nFrames != 0) {
    const double target = std::fabs(gain);
    for (int i = 0; i < nFrames; ++i) {
      const double g = gainSmoother.Step(target);
      for (int c = 0; c < numChannels; ++c) channels[c][i] *= g;
    }
  }
}

double AutoGainVU::Measure(double* const* channels, int nFrames) {
  double peak = 0.0;
  if (follower1.GetRiseCoefficient() == follower1.GetFallCoefficient() &&
      follower2.GetRiseCoefficient() == follower2.GetFallCoefficient()) {
    // Equal weights up and down (as SetSamplingRate makes them): the step is the same either way,
    // so the comparison that picks the weight can go, and with it a third of each follower's
    // chain from one frame to the next. The same products and sums as Step, bit for bit.
    const double c1 = follower1.GetRiseCoefficient(), keep1 = 1.0 - c1;
    const double c2 = follower2.GetRiseCoefficient(), keep2 = 1.0 - c2;
    double s1 = follower1.GetState(), s2 = follower2.GetState();
    const int n = GetNumChannels();
    for (int i = 0; i < nFrames; ++i) {
      double loudest = 0.0;
      for (int c = 0; c < n; ++c) {
        const double m = std::fabs(channels[c][i]);
        loudest = m > loudest ? m : loudest;
      }
      s1 = c1 * (loudest * kVuBoost) + keep1 * s1;
      s2 = c2 * std::fabs(s1) + keep2 * s2;
      peak = std::max(peak, s2);
    }
    follower1.SetState(s1);
    follower2.SetState(s2);
  } else {
    for (int i = 0; i < nFrames; ++i) {
      double loudest = 0.0;
      for (int c = 0; c < GetNumChannels(); ++c) {
        const double m = std::fabs(channels[c][i]);
        if (m > loudest) loudest = m;
      }
      const double d = loudest * kVuBoost;
      follower1.Step(d);
      follower2.Step(std::fabs(follower1.GetState()));
      peak = std::max(peak, follower2.GetState());
    }
  }
  SettleFollower(follower1);
  SettleFollower(follower2);

  // An empty block, or silence from the start, gives minus infinity.
  const double level = std::log(std::fabs(peak)) * kNeperToDb + offsetDb;
  StoreLevel(level);
  return level;
}

void AutoGainVU::SetSamplingRate(int rate) {
  follower1.SetSamplingRate(rate);
  follower2.SetSamplingRate(rate);
  // Each follower keeps 0.001^(1/(0.3 rate)) of its state per sample: a removed
  // input falls to a thousandth in 300 ms. A rate of 0 means no smoothing; a
  // negative one (never sent) would make the followers diverge, so it is
  // treated the same way.
  const double c = rate > 0 ? 1.0 - std::pow(0.001, 1.0 / (0.3 * static_cast<double>(rate))) : 1.0;
  follower1.SetCoefficients(c, c);
  follower2.SetCoefficients(c, c);
}

void AutoGainVU::Reset() {
  follower1.Reset();
  follower2.Reset();
}
