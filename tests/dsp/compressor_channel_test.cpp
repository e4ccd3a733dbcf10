/*
 * Tests the compressor channel and its envelope followers against a plain per-sample reference
 * written here. The reference copies a configured channel's settings and follower states. For each
 * sample it feeds the input, times the previous gain and the detector gain, to a fast and a slow
 * follower, averages the two, and raises a curve gain to the mode's integer exponent; the
 * channel's own loop must stay within 1e-12 of it. Other tests pin the mode table, the timing
 * derived from attack, release, mode and rate, setter order, paired runs, resets, behaviour on
 * silence and on non-finite or extreme input, and the loop's exp2 against the library.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "dsp/CompressorChannel.h"
#include "dsp/EnvelopeFollower.h"
#include "dsp/PairMath.h"
#include "tools/signal/DrumSignal.h"

namespace {

// ---------------------------------------------------------------------------
// A plain reference of the channel, written operation by operation as the
// compressor is meant to work (exponential, then integer power; division in
// the knee), to hold the optimised loop against.
struct Reference {
  // One-pole follower: the rise weight applies only when the input is strictly above the state,
  // otherwise the fall weight, and the state moves that fraction of the way to the input; from 0
  // with rise 0.5, an input of 1 gives 0.5.
  struct Follower {
    double state = 0, rise = 0, fall = 0;
    void Step(double x) {
      const double c = x > state ? rise : fall;
      state = c * x + (1.0 - c) * state;
    }
  };

  // gain is the last computed gain and scales the detector input of the next sample, so it starts
  // from the channel's current value rather than 1.
  double detectorGain, gain;
  int exponent;
  double threshold, kneeLow, kneeHigh, knee, slope;
  Follower fast, slow;

  // Copies the channel as it stands, curve bounds and follower states included, so a reference
  // built part way through a signal continues from the same point.
  explicit Reference(const CompressorChannel& c)
      : detectorGain(c.GetDetectorGain()),
        gain(c.GetGain()),
        exponent(c.GetExponent()),
        threshold(c.GetCurve().GetPositiveThreshold()),
        kneeLow(c.GetCurve().GetPositiveKneeLow()),
        kneeHigh(c.GetCurve().GetPositiveKneeHigh()),
        knee(c.GetCurve().GetPositiveKnee()),
        slope(c.GetCurve().GetSlope()) {
    fast = {c.GetFastFollower().GetState(), c.GetFastFollower().GetRiseCoefficient(),
            c.GetFastFollower().GetFallCoefficient()};
    slow = {c.GetSlowFollower().GetState(), c.GetSlowFollower().GetRiseCoefficient(),
            c.GetSlowFollower().GetFallCoefficient()};
  }

  // Decibels from the bit pattern: e is the unbiased exponent and m the mantissa in [1, 2), so m -
  // 1 + e is a piecewise-linear log2, scaled by log10(2) times 20. Level 1 gives 0 dB, 2 gives
  // 6.02, and 3 gives 1.5 × 6.02, about 9.03 where the exact value is 9.54.
  static double FastDb(double level) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(level);
    const int e = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
    const double m = 1.0 + static_cast<double>(bits & 0xFFFFFFFFFFFFFull) / 4503599627370496.0;
    return (m - 1 + e) * 0.3010299956639812 * 20;
  }

  // Inside the knee (strictly between its bounds, with a positive width) the reduction is the
  // quadratic (kneeLow - L) × (L - kneeLow) / knee × slope / 2; otherwise above the threshold it
  // is (threshold - L) × slope, never positive; elsewhere 0 dB. With knee 8.7, slope 0.95 and L
  // two above kneeLow: -2 × 0.1092 = -0.218 dB, a gain of about 0.975. The last line turns dB into
  // a linear factor as e^(dB × ln 10 / 20).
  double CurveGain(double level) const {
    const double L = FastDb(level);
    double dB = 0.0;
    if (L < kneeHigh && knee > 0 && L > kneeLow)
      dB = (kneeLow - L) * ((L - kneeLow) / knee * 0.5 * slope);
    else if (L > threshold)
      dB = std::min((threshold - L) * slope, 0.0);
    return std::exp(dB * 0.1151292546497);
  }

  // The detector uses the gain from the previous sample, so the order matters: detect, step both
  // followers, average them equally, then form the new gain as the curve gain to the mode's
  // exponent and apply it to the same sample.
  void Process(double* x, int n) {
    for (int i = 0; i < n; ++i) {
      const double d = std::fabs(x[i] * gain * detectorGain);
      fast.Step(d);
      slow.Step(d);
      const double level = 0.5 * slow.state + 0.5 * fast.state;
      gain = std::pow(CurveGain(level), static_cast<double>(exponent));
      x[i] = x[i] * gain;
    }
  }
};

// The rate is set first because a rate change alone leaves the follower weights as they were; set
// last, the weights would still belong to the default rate of 0.
CompressorChannel MakeChannel(int rate, int mode, double attack = 0.5, double release = 0.5) {
  CompressorChannel c;
  c.SetSamplingRate(rate);
  c.SetRatioMode(mode);
  c.SetAttack(attack);
  c.SetRelease(release);
  return c;
}

// The project's drum signal in four stretches of equal length with peaks of 1,
// 0.05, 0.3 and 3, each ending in silence: every mode swings from silence
// through its knee to far beyond it.
std::vector<double> DrumSignal(int rate, double seconds, std::uint64_t seed = 7) {
  constexpr double kLevels[4] = {1.0, 0.05, 0.3, 3.0};
  // The product is truncated, so a fractional frame count loses its remainder.
  const int frames = static_cast<int>(rate * seconds);
  std::vector<double> s;
  s.reserve(static_cast<size_t>(frames));
  for (int k = 0; k < 4; ++k) {
    // Cut points k × frames / 4 make the four lengths add up to frames exactly: for 48001 they are
    // 12000, 12000, 12000 and 12001.
    const int n = (k + 1) * frames / 4 - k * frames / 4;
    // seed × 4 + k gives each stretch of each seed used here its own generator seed, so no two
    // stretches repeat.
    const auto stretch =
        vorlak::signal::MakeDrumSignal(1, n, rate, kLevels[k], seed * 4 + static_cast<std::uint64_t>(k));
    s.insert(s.end(), stretch[0].begin(), stretch[0].end());
  }
  return s;
}

// Zero classifies as FP_ZERO, so silent samples and states pass this check.
bool IsSubnormal(double v) { return std::fpclassify(v) == FP_SUBNORMAL; }

// ---------------------------------------------------------------------------

TEST(CompressorFollower, StepUsesRiseAboveAndFallOtherwise) {
  EnvelopeFollower f;
  f.SetCoefficients(0.5, 0.25);
  // Step returns the new state: 0.5 × 1 + 0.5 × 0.
  EXPECT_DOUBLE_EQ(f.Step(1.0), 0.5);
  EXPECT_DOUBLE_EQ(f.Step(0.5), 0.5);    // equal: fall weight, no change
  EXPECT_DOUBLE_EQ(f.Step(0.0), 0.375);  // below: fall weight
  // 2.375 is above 0.375, so the rise weight applies: 0.5 × 2.375 + 0.5 × 0.375 = 1.375.
  EXPECT_DOUBLE_EQ(f.Step(2.375), 1.375);
  f.SetCoefficients(1.0, 0.25);
  // A rise weight of 1 jumps straight to the input.
  EXPECT_DOUBLE_EQ(f.Step(9.0), 9.0);
  f.SetCoefficients(1.0, 0.0);
  // 1 is below 9, and a fall weight of 0 holds the state.
  EXPECT_DOUBLE_EQ(f.Step(1.0), 9.0);
}

TEST(CompressorFollower, ResetClearsTheStateOnly) {
  EnvelopeFollower f;
  f.SetSamplingRate(48000);
  f.SetCoefficients(0.5, 0.25);
  f.Step(1.0);
  ASSERT_EQ(f.GetState(), 0.5);
  f.Reset();
  EXPECT_EQ(f.GetState(), 0.0);
  EXPECT_EQ(f.GetSamplingRate(), 48000);
  EXPECT_EQ(f.GetRiseCoefficient(), 0.5);
  EXPECT_EQ(f.GetFallCoefficient(), 0.25);
  // Reset cleared only the state, so the weights set before still govern the next step.
  f.SetState(2.0);
  EXPECT_DOUBLE_EQ(f.Step(0.0), 1.5);  // carries on from the state it was given
}

TEST(CompressorFollower, CoefficientForRateAndTime) {
  // The weight is 1 - e^(-1 / (rate × seconds)); a rate or time of zero or below gives 1, which
  // makes a follower copy its input.
  EXPECT_DOUBLE_EQ(FollowerCoefficient(0.044, 48000), 1.0 - std::exp(-1.0 / (48000 * 0.044)));
  EXPECT_EQ(FollowerCoefficient(0.044, 0), 1.0);
  EXPECT_EQ(FollowerCoefficient(0.0, 48000), 1.0);
  EXPECT_EQ(FollowerCoefficient(0.1, -44100), 1.0);  // never a weight outside 0..1
}

TEST(CompressorChannel, ConstructionValues) {
  const CompressorChannel c;
  EXPECT_EQ(c.GetInputGain(), 1.0);
  EXPECT_EQ(c.GetOutputGain(), 1.0);
  EXPECT_EQ(c.GetRatioMode(), 0);
  EXPECT_EQ(c.GetAttackMs(), 0.8);
  EXPECT_EQ(c.GetReleaseMs(), 50.0);
  EXPECT_EQ(c.GetExponent(), 1);
  EXPECT_EQ(c.GetDetectorGain(), 1.0);
  EXPECT_EQ(c.GetGain(), 1.0);
  EXPECT_EQ(c.GetThresholdDb(), -29.0);
  EXPECT_EQ(c.GetFastFollower().GetState(), 0.0);
  EXPECT_EQ(c.GetSlowFollower().GetSamplingRate(), 0);
  EXPECT_EQ(c.GetSamplingRate(), 0);
  EXPECT_EQ(c.GetCurve().GetRatio(), 1.0);
}

struct ModeRow {
  int mode;
  double thresholdDb;
  double detectorGain;
  int exponent;
  double curveThreshold;
  double knee;
};

TEST(CompressorChannel, RatioModeTable) {
  // Each mode fixes its own threshold, detector gain, exponent and knee width, while the ratio of
  // 20 and slope of 0.95 are the same in every row; the negative side of the curve mirrors the
  // positive one.
  const ModeRow rows[] = {
      {0, -29.0, 17.78279410038821, 6, 0.0354813389233599, 8.7},
      {1, -26.0, 13.335214321632558, 10, 0.05011872336273021, 5.2},
      {2, -25.0, 10.964781961431331, 25, 0.056234132519038124, 3.0},
      {3, -24.0, 8.91250938133707, 50, 0.0630957344480228, 0.7},
      {4, -26.4, 17.78279410038821, 25, 0.04786300923226673, 0.7},
  };
  for (const ModeRow& r : rows) {
    CompressorChannel c;
    c.SetRatioMode(r.mode);
    SCOPED_TRACE(r.mode);
    EXPECT_EQ(c.GetRatioMode(), r.mode);
    EXPECT_EQ(c.GetThresholdDb(), r.thresholdDb);
    EXPECT_EQ(c.GetDetectorGain(), r.detectorGain);
    EXPECT_EQ(c.GetExponent(), r.exponent);
    EXPECT_EQ(c.GetCurve().GetRatio(), 20.0);
    EXPECT_DOUBLE_EQ(c.GetCurve().GetSlope(), 0.95);
    EXPECT_EQ(c.GetCurve().GetPositiveThreshold(), r.curveThreshold);
    EXPECT_EQ(c.GetCurve().GetNegativeThreshold(), -r.curveThreshold);
    EXPECT_EQ(c.GetCurve().GetPositiveKnee(), r.knee);
    EXPECT_EQ(c.GetCurve().GetNegativeKnee(), r.knee);
    // Knee low is threshold minus half the knee: for mode 3, 0.0631 - 0.35 = -0.2869.
    EXPECT_DOUBLE_EQ(c.GetCurve().GetPositiveKneeLow(), r.curveThreshold - r.knee / 2);
    EXPECT_DOUBLE_EQ(c.GetCurve().GetNegativeKneeHigh(), -r.curveThreshold + r.knee / 2);
    // The curve threshold is the dB threshold's linear value, used as is.
    EXPECT_NEAR(r.curveThreshold, std::pow(10.0, r.thresholdDb / 20.0), 1e-13);
  }
}

// Modes outside 0 to 4 are stored and nothing else follows from them: detector gain, exponent,
// threshold, curve and follower weights stay as mode 4 left them.
TEST(CompressorChannel, ModesOutsideTheTableOnlyStoreTheMode) {
  for (const int bad : {5, 7, -1, 1 << 30}) {
    // Starting from mode 4 with zero attack and release gives weights that differ from the other
    // modes' timing, so the later checks can tell the two rules apart.
    CompressorChannel c = MakeChannel(48000, 4, 0.0, 0.0);
    const CompressorChannel before = c;
    c.SetRatioMode(bad);
    EXPECT_EQ(c.GetRatioMode(), bad);
    EXPECT_EQ(c.GetDetectorGain(), before.GetDetectorGain());
    EXPECT_EQ(c.GetExponent(), before.GetExponent());
    EXPECT_EQ(c.GetThresholdDb(), before.GetThresholdDb());
    EXPECT_EQ(c.GetCurve().GetPositiveThreshold(), before.GetCurve().GetPositiveThreshold());
    EXPECT_EQ(c.GetSlowFollower().GetRiseCoefficient(), before.GetSlowFollower().GetRiseCoefficient());
    EXPECT_EQ(c.GetFastFollower().GetFallCoefficient(), before.GetFastFollower().GetFallCoefficient());
    // From now on attack and release follow the rules of the modes other than "All".
    c.SetRelease(0.0);
    c.SetAttack(0.0);
    // Outside All a release of 0 falls over 1.1 s and the slow follower rises over 44 ms, as in
    // mode 0.
    EXPECT_DOUBLE_EQ(c.GetFastFollower().GetFallCoefficient(), FollowerCoefficient(1.1, 48000));
    EXPECT_DOUBLE_EQ(c.GetSlowFollower().GetRiseCoefficient(), FollowerCoefficient(0.044, 48000));
  }
}

// One row per setting: the two setter arguments, the times they map to, and the expected weights
// of the fast rise, the slow rise and the fall both followers share.
struct TimingRow {
  int rate;
  int mode;
  double attack, release;  // setter arguments
  double attackMs, releaseMs;
  double fastRise, slowRise, fall;
};

TEST(CompressorChannel, FollowerCoefficientsPerModeRateAttackAndRelease) {
  // Attack maps to 0.2 + 0.6 × attack ms (0.7 gives 0.62) and release to 1100 + 4400 × release ms
  // (0.3 gives 2420). The fast rise uses the attack time, the slow rise 44 ms outside All and 100
  // ms in it, and All halves the release for the fall: 1100 ms at 48000 Hz gives 3.79e-5 there
  // against 1.89e-5 in mode 0. The last row shows arguments outside 0..1 held at 0 and 1.
  const TimingRow rows[] = {
      {48000, 0, 0.0, 0.0, 0.2, 1100, 0.098924894278709424, 0.00047337277222347796, 1.8939214590204799e-5},
      {48000, 4, 0.0, 0.0, 0.2, 1100, 0.098924894278709424, 0.00020831163345140684, 3.7878070486560304e-5},
      {192000, 2, 1.0, 1.0, 0.8, 5500, 0.0064892698205599449, 0.00011836420652570561, 9.4696924859403501e-7},
      {192000, 4, 0.5, 0.5, 0.5, 3300, 0.010362601085003375, 5.2081977020074982e-5, 3.1565606746175266e-6},
      {44100, 3, 0.7, 0.3, 0.62, 2420, 0.035913028740912762, 0.00051522488426653065, 9.3700953406515349e-6},
      {0, 1, 0.3, 0.6, 0.38, 3740, 1.0, 1.0, 1.0},  // no rate yet: followers track their input
      {48000, 0, -2.0, 9.0, 0.2, 5500, 0.098924894278709424, 0.00047337277222347796, FollowerCoefficient(5.5, 48000)},
  };
  for (const TimingRow& r : rows) {
    SCOPED_TRACE(testing::Message() << r.rate << " Hz, mode " << r.mode);
    // Every order of the three setters ends in the same timing.
    for (int order = 0; order < 3; ++order) {
      CompressorChannel c;
      // The rate comes first in every order, since only the timing setters and the mode switch
      // recompute the weights.
      c.SetSamplingRate(r.rate);
      if (order == 0) {
        c.SetRatioMode(r.mode);
        c.SetAttack(r.attack);
        c.SetRelease(r.release);
      } else if (order == 1) {
        c.SetAttack(r.attack);
        c.SetRelease(r.release);
        c.SetRatioMode(r.mode);
      } else {
        c.SetRelease(r.release);
        c.SetRatioMode(r.mode);
        c.SetAttack(r.attack);
      }
      EXPECT_DOUBLE_EQ(c.GetAttackMs(), r.attackMs);
      EXPECT_DOUBLE_EQ(c.GetReleaseMs(), r.releaseMs);
      // 1 - e^-x loses digits to cancellation for small weights: about
      // 1e-16 absolute, so relative to a weight of 1e-6 some 1e-10.
      EXPECT_NEAR(c.GetFastFollower().GetRiseCoefficient(), r.fastRise, 1e-10 * r.fastRise);
      EXPECT_NEAR(c.GetSlowFollower().GetRiseCoefficient(), r.slowRise, 1e-10 * r.slowRise);
      EXPECT_NEAR(c.GetFastFollower().GetFallCoefficient(), r.fall, 1e-10 * r.fall);
      EXPECT_NEAR(c.GetSlowFollower().GetFallCoefficient(), r.fall, 1e-10 * r.fall);
    }
  }
}

// Switching into or out of All recomputes the weights at once from the stored attack and release
// with no setter call: 0.55 s fall and 0.1 s slow rise in All, 1.1 s and 44 ms in mode 0.
TEST(CompressorChannel, SwitchingIntoAndOutOfAllChangesTimingAtOnce) {
  CompressorChannel c = MakeChannel(48000, 4, 0.0, 0.0);
  EXPECT_DOUBLE_EQ(c.GetFastFollower().GetFallCoefficient(), FollowerCoefficient(0.55, 48000));
  EXPECT_DOUBLE_EQ(c.GetSlowFollower().GetRiseCoefficient(), FollowerCoefficient(0.1, 48000));
  c.SetRatioMode(0);
  EXPECT_DOUBLE_EQ(c.GetFastFollower().GetFallCoefficient(), FollowerCoefficient(1.1, 48000));
  EXPECT_DOUBLE_EQ(c.GetSlowFollower().GetFallCoefficient(), FollowerCoefficient(1.1, 48000));
  EXPECT_DOUBLE_EQ(c.GetSlowFollower().GetRiseCoefficient(), FollowerCoefficient(0.044, 48000));
  c.SetRatioMode(4);
  EXPECT_DOUBLE_EQ(c.GetSlowFollower().GetFallCoefficient(), FollowerCoefficient(0.55, 48000));
}

// A rate change stores the rate only; each weight is recomputed by its own setter, so after
// SetAttack the rise weights follow 176400 Hz while the fall weight keeps its 44100 Hz value.
TEST(CompressorChannel, RateChangeAloneKeepsCoefficientsUntilTheNextSetter) {
  CompressorChannel c = MakeChannel(44100, 0, 0.5, 0.5);
  const double fastRise = c.GetFastFollower().GetRiseCoefficient();
  const double fall = c.GetSlowFollower().GetFallCoefficient();
  c.SetSamplingRate(176400);
  EXPECT_EQ(c.GetSamplingRate(), 176400);
  EXPECT_EQ(c.GetFastFollower().GetSamplingRate(), 176400);
  EXPECT_EQ(c.GetSlowFollower().GetSamplingRate(), 176400);
  EXPECT_EQ(c.GetFastFollower().GetRiseCoefficient(), fastRise);
  EXPECT_EQ(c.GetSlowFollower().GetFallCoefficient(), fall);
  c.SetAttack(0.5);
  // Attack 0.5 maps to 0.5 ms, that is 0.0005 s.
  EXPECT_DOUBLE_EQ(c.GetFastFollower().GetRiseCoefficient(), FollowerCoefficient(0.0005, 176400));
  EXPECT_DOUBLE_EQ(c.GetSlowFollower().GetRiseCoefficient(), FollowerCoefficient(0.044, 176400));
  EXPECT_EQ(c.GetSlowFollower().GetFallCoefficient(), fall);  // release not yet recomputed
}

// The optimised loop against the plain reference, every mode, two rates and
// two timings, on a signal that swings from silence to far beyond the knee.
TEST(CompressorChannel, ProcessMatchesThePlainReference) {
  for (const int rate : {48000, 192000})
    for (int mode = 0; mode <= 4; ++mode)
      for (const double timing : {0.0, 1.0}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz, mode " << mode << ", timing " << timing);
        CompressorChannel c = MakeChannel(rate, mode, timing, timing);
        Reference ref(c);
        std::vector<double> x = DrumSignal(rate, 1.0);
        std::vector<double> expected = x;
        ref.Process(expected.data(), static_cast<int>(expected.size()));
        // Odd block sizes, as hosts and the oversampler deliver them.
        size_t pos = 0;
        // The block size runs 1, 4, 13, 40, 121, 364, 72 and on, from block × 3 mod 1021 + 1, so
        // it stays between 1 and 1021 and cuts the follower and gain state at many different
        // points.
        for (int block = 1; pos < x.size(); block = block * 3 % 1021 + 1) {
          const int n = static_cast<int>(std::min<size_t>(block, x.size() - pos));
          c.Process(x.data() + pos, n);
          pos += n;
        }
        double worst = 0.0;
        for (size_t i = 0; i < x.size(); ++i) worst = std::max(worst, std::fabs(x[i] - expected[i]));
        // A bound rather than equality: the reference uses std::exp and std::pow, while the loop's
        // own exponential is the one checked against the library at the end of the file.
        EXPECT_LT(worst, 1e-12);
        EXPECT_NEAR(c.GetGain(), ref.gain, 1e-12 * ref.gain);
        EXPECT_NEAR(c.GetFastFollower().GetState(), ref.fast.state, 1e-12 * ref.fast.state);
        EXPECT_NEAR(c.GetSlowFollower().GetState(), ref.slow.state, 1e-12 * ref.slow.state);
      }
}

// Weights put in through the test seam so that a follower falls faster than it
// rises (no mode does this): the loop must then compare and select as the rule
// says.
TEST(CompressorChannel, FollowersThatFallFasterThanTheyRiseFollowTheRule) {
  // Once with only the fast follower changed and once with both, so the slow follower is also run
  // with a fall weight above its rise.
  for (const bool fastOnly : {true, false}) {
    CompressorChannel c = MakeChannel(48000, 1);
    EnvelopeFollower fast = c.GetFastFollower();
    EnvelopeFollower slow = c.GetSlowFollower();
    fast.SetCoefficients(0.001, 0.3);
    if (!fastOnly) slow.SetCoefficients(1e-5, 0.01);
    // The edited followers are copies, so they reach the channel only through the test seam.
    c.ReplaceFollowersForTest(fast, slow);
    // Built after the swap so the reference reads the new weights.
    Reference ref(c);
    std::vector<double> x = DrumSignal(48000, 0.5);
    std::vector<double> expected = x;
    ref.Process(expected.data(), static_cast<int>(expected.size()));
    c.Process(x.data(), static_cast<int>(x.size()));
    for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(x[i], expected[i], 1e-12) << i;
    EXPECT_NEAR(c.GetSlowFollower().GetState(), ref.slow.state, 1e-12 * ref.slow.state);
  }
}

// The curve near its bounds through the whole channel: followers held at a
// chosen level (weights 0, through the test seam), one sample, and the gain
// compared.
TEST(CompressorChannel, GainAtLevelsAroundEveryBound) {
  for (int mode = 0; mode <= 4; ++mode) {
    CompressorChannel c = MakeChannel(48000, mode);
    const Reference ref(c);
    for (const double boundDb :
         {c.GetCurve().GetPositiveKneeLow(), c.GetCurve().GetPositiveThreshold(), c.GetCurve().GetPositiveKneeHigh()}) {
      // The level where fast decibels cross the bound (bisection on doubles).
      double lo = 1e-6, hi = 1e3;
      // Each step replaces one end with the geometric mean; 200 halvings of the log range from
      // 1e-6 to 1e3 bring lo and hi to adjacent doubles, lo being the largest level whose fast
      // decibels do not exceed the bound.
      for (int i = 0; i < 200; ++i) {
        const double mid = std::sqrt(lo * hi);
        (Reference::FastDb(mid) > boundDb ? hi : lo) = mid;
      }
      // Six consecutive doubles starting one below lo, so the held level steps across the bound:
      // lo and the one below on one side, hi and the three above on the other.
      for (double level = std::nextafter(lo, 0.0), k = 0; k < 6; ++k, level = std::nextafter(level, 1e9)) {
        CompressorChannel held = c;
        EnvelopeFollower hold;
        hold.SetSamplingRate(48000);
        // Weights of 0 make Step return the state untouched (0 × x + 1 × state), and using one
        // follower for both makes the averaged level exactly the held one.
        hold.SetCoefficients(0.0, 0.0);
        hold.SetState(level);
        held.ReplaceFollowersForTest(hold, hold);
        // An input of 0 keeps the output silent; only the gain formed from the held level is
        // checked.
        double x = 0.0;
        held.Process(&x, 1);
        const double expected = std::pow(ref.CurveGain(level), ref.exponent);
        EXPECT_NEAR(held.GetGain(), expected, 1e-13) << "mode " << mode << " level " << level;
        // The held state must survive the sample, which shows the gain came from the chosen level.
        EXPECT_EQ(held.GetFastFollower().GetState(), level);
      }
    }
  }
}

TEST(CompressorChannel, ProcessPairEqualsProcessOnEachChannel) {
  // Two channels with different modes and timings run as a pair must match each run alone bit for
  // bit: output, gain and follower state.
  CompressorChannel a = MakeChannel(96000, 4, 0.2, 0.9);
  CompressorChannel b = MakeChannel(96000, 1, 0.8, 0.1);  // the lanes need not agree
  CompressorChannel a2 = a, b2 = b;
  std::vector<double> l = DrumSignal(96000, 0.5, 1), r = DrumSignal(96000, 0.5, 2);
  std::vector<double> l2 = l, r2 = r;
  CompressorChannel::ProcessPair(a, l.data(), b, r.data(), static_cast<int>(l.size()));
  a2.Process(l2.data(), static_cast<int>(l2.size()));
  b2.Process(r2.data(), static_cast<int>(r2.size()));
  EXPECT_EQ(l, l2);
  EXPECT_EQ(r, r2);
  EXPECT_EQ(a.GetGain(), a2.GetGain());
  EXPECT_EQ(b.GetSlowFollower().GetState(), b2.GetSlowFollower().GetState());

  // The same channel twice runs the two buffers one after the other.
  CompressorChannel c = MakeChannel(96000, 0), c2 = c;
  std::vector<double> m = DrumSignal(96000, 0.1, 3), n = DrumSignal(96000, 0.1, 4);
  std::vector<double> m2 = m, n2 = n;
  // The second buffer must start from the state the first one left, exactly as two successive
  // Process calls.
  CompressorChannel::ProcessPair(c, m.data(), c, n.data(), static_cast<int>(m.size()));
  c2.Process(m2.data(), static_cast<int>(m2.size()));
  c2.Process(n2.data(), static_cast<int>(n2.size()));
  EXPECT_EQ(m, m2);
  EXPECT_EQ(n, n2);
}

TEST(CompressorChannel, EmptyOrNegativeFrameCountsChangeNothing) {
  CompressorChannel c = MakeChannel(48000, 0);
  std::vector<double> x = DrumSignal(48000, 0.05);
  c.Process(x.data(), static_cast<int>(x.size()));
  const CompressorChannel before = c;
  CompressorChannel other = c;
  double sample = 0.7;
  // Zero and negative counts must leave the sample, the gain and both follower states untouched in
  // single and paired calls alike, even with both lanes pointing at one sample.
  for (const int n : {0, -1, -512}) {
    c.Process(&sample, n);
    CompressorChannel::ProcessPair(c, &sample, other, &sample, n);
  }
  EXPECT_EQ(sample, 0.7);
  for (const CompressorChannel* k : {&c, &other}) {
    EXPECT_EQ(k->GetGain(), before.GetGain());
    EXPECT_EQ(k->GetFastFollower().GetState(), before.GetFastFollower().GetState());
    EXPECT_EQ(k->GetSlowFollower().GetState(), before.GetSlowFollower().GetState());
  }
}

// Reset returns the gain to 1 and both follower states to 0 and keeps mode, rate and weights.
TEST(CompressorChannel, ResetClearsTheRunningStateAndKeepsTheSettings) {
  CompressorChannel used = MakeChannel(48000, 3, 0.3, 0.7);
  std::vector<double> x = DrumSignal(48000, 0.2);
  used.Process(x.data(), static_cast<int>(x.size()));
  // Makes sure the run compressed, so the reset has something to undo.
  ASSERT_LT(used.GetGain(), 1.0);
  used.Reset();
  EXPECT_EQ(used.GetGain(), 1.0);
  EXPECT_EQ(used.GetFastFollower().GetState(), 0.0);
  EXPECT_EQ(used.GetSlowFollower().GetState(), 0.0);
  EXPECT_EQ(used.GetRatioMode(), 3);
  EXPECT_EQ(used.GetSamplingRate(), 48000);

  // From here on it sounds exactly like a fresh channel with the same settings.
  CompressorChannel fresh = MakeChannel(48000, 3, 0.3, 0.7);
  std::vector<double> a = DrumSignal(48000, 0.2, 11);
  std::vector<double> b = a;
  used.Process(a.data(), static_cast<int>(a.size()));
  fresh.Process(b.data(), static_cast<int>(b.size()));
  EXPECT_EQ(a, b);
}

TEST(CompressorChannel, FollowersAtRateZeroTrackTheDetectorExactly) {
  CompressorChannel c = MakeChannel(0, 0);
  double x[3] = {0.01, 0.002, 0.0};
  // Only the first of the three samples is processed, with the gain still 1 from construction.
  c.Process(x, 1);
  // d = |x * previous gain (1) * detector gain|, both followers equal to it.
  EXPECT_DOUBLE_EQ(c.GetFastFollower().GetState(), 0.01 * 17.78279410038821);
  EXPECT_DOUBLE_EQ(c.GetSlowFollower().GetState(), 0.01 * 17.78279410038821);
}

TEST(CompressorChannel, SilenceLetsTheGainReturnToOne) {
  // Short release ("All", x = 0: 0.55 s) at a low rate so the test is quick.
  CompressorChannel c = MakeChannel(8000, 4, 0.0, 0.0);
  // One second of a steady 0.9 at 8000 Hz must pull the gain below 0.5 first.
  std::vector<double> loud(8000, 0.9);
  c.Process(loud.data(), static_cast<int>(loud.size()));
  EXPECT_LT(c.GetGain(), 0.5);
  // Long enough for a follower without a floor to decay into subnormals.
  std::vector<double> silence(4096);
  // 1000 blocks of 4096 zeros, 512 s at 8000 Hz: output must stay exactly 0 and the follower
  // states must never turn subnormal or reach 0, yet end low enough that the curve gives exactly
  // 1.
  for (int block = 0; block < 1000; ++block) {
    std::fill(silence.begin(), silence.end(), 0.0);
    c.Process(silence.data(), static_cast<int>(silence.size()));
    for (const double s : silence) ASSERT_EQ(s, 0.0);
    ASSERT_FALSE(IsSubnormal(c.GetFastFollower().GetState()));
    ASSERT_FALSE(IsSubnormal(c.GetSlowFollower().GetState()));
  }
  EXPECT_EQ(c.GetGain(), 1.0);
  EXPECT_GT(c.GetSlowFollower().GetState(), 0.0);
}

TEST(CompressorChannel, NonFiniteInputIsSilenceAndDoesNotPoisonTheChannel) {
  // Each non-finite sample must act exactly as a 0 in its place: the whole output, that position
  // included, equals a clean run with 0 there, and the fast follower stays finite.
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity()};
  for (const double b : bad) {
    CompressorChannel c = MakeChannel(48000, 2);
    CompressorChannel clean = c;
    std::vector<double> x = DrumSignal(48000, 0.2);
    std::vector<double> y = x;
    x[100] = b;
    y[100] = 0.0;
    c.Process(x.data(), static_cast<int>(x.size()));
    clean.Process(y.data(), static_cast<int>(y.size()));
    EXPECT_EQ(x, y) << b;
    EXPECT_TRUE(std::isfinite(c.GetFastFollower().GetState()));
  }
}

TEST(CompressorChannel, ExtremeInputGivesFiniteNormalOutputAndFiniteState) {
  const double max = std::numeric_limits<double>::max();
  // Values at or near the top of the double range, alternating huge and tiny magnitudes, and a
  // lone spike, each run three times over at 384000 Hz with the shortest timing while the state
  // carries on.
  const std::vector<double> patterns[] = {
      std::vector<double>(4096, max),
      std::vector<double>(4096, -1e300),
      [] {
        std::vector<double> v(4096);
        for (size_t i = 0; i < v.size(); ++i) v[i] = i % 2 ? 1e200 : -1e-200;
        return v;
      }(),
      [] {
        std::vector<double> v(4096, 0.0);
        v[10] = 1e30;  // one spike, then silence
        return v;
      }(),
  };
  for (int mode = 0; mode <= 4; ++mode)
    for (const std::vector<double>& p : patterns) {
      CompressorChannel c = MakeChannel(384000, mode, 0.0, 0.0);
      std::vector<double> x = p;
      for (int pass = 0; pass < 3; ++pass) {
        c.Process(x.data(), static_cast<int>(x.size()));
        for (const double v : x) {
          ASSERT_TRUE(std::isfinite(v)) << mode;
          // Output must be finite and never subnormal on every pass, in every mode.
          ASSERT_FALSE(IsSubnormal(v)) << mode;
        }
        x = p;
      }
      EXPECT_TRUE(std::isfinite(c.GetFastFollower().GetState()));
      EXPECT_TRUE(std::isfinite(c.GetSlowFollower().GetState()));
      EXPECT_GE(c.GetGain(), 0.0);
      // Besides finite follower states, the gain must end within 0..1.
      EXPECT_LE(c.GetGain(), 1.0);
    }
}

// The exponential inside the loop against the library, over the whole range
// the compressor uses.
TEST(CompressorMath, Exp2Over64IsWithinThreeUlpOfTheLibrary) {
  double worst = 0.0;
  // 0 >= 0 holds in both lanes, giving an all-ones mask that keeps every lane's result.
  const PairBits keep = GreaterEqual(Splat(0.0), Splat(0.0));
  // Arguments from -65344 to 65472 in steps of 0.37 cover 2^(y/64) from 2^-1021 to 2^1023 in lane
  // 0, and half that span, negated, in lane 1; the worst relative error must stay under three
  // times about 2.2e-16.
  for (double y = -65344.0; y <= 65472.0; y += 0.37) {
    const Pair r = Exp2Over64(Pair{y, -y * 0.5}, keep);
    for (int lane = 0; lane < 2; ++lane) {
      const double arg = lane == 0 ? y : -y * 0.5;
      const double expected = std::exp2(arg / 64.0);
      worst = std::max(worst, std::fabs(r[lane] - expected) / expected);
    }
  }
  EXPECT_LT(worst, 3 * 2.2e-16);
  // Lanes without the keep mask give 0; 0 gives exactly 1.
  const Pair r = Exp2Over64(Pair{0.0, -100.0}, PairBits{~0ull, 0ull});
  EXPECT_EQ(r[0], 1.0);
  EXPECT_EQ(r[1], 0.0);
}

}  // namespace
