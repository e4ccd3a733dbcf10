/*
 * Tests FastDecibels, a level-to-dB estimate that reads a double's exponent and takes the mantissa
 * fraction linearly, and SoftKneeCurve, which holds thresholds, knee widths and a ratio and maps a
 * dB level to a gain in dB. The curve tests check that knee bounds stay centred on their
 * thresholds and that the quadratic knee meets the straight rule. They also check that zero or
 * negative widths make a hard knee, and that Gain and GainDb pass a level through FastDecibels to
 * the positive or negative set by its sign.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dsp/FastDecibels.h"
#include "dsp/SoftKneeCurve.h"

namespace {

constexpr double kDbPerOctave = 6.020599913279624;  // 0.3010299956639812 * 20

struct FastDbCase {
  double level;
  double expected;
};

TEST(CompressorFastDecibels, ReadsExponentAndMantissa) {
  // Each expectation is (exponent + mantissa fraction) octaves; for example 10 is 8·1.25, so 3 +
  // 0.25 = 3.25 octaves. For 0.0354…, which is 2^-5 times (x·32), the result is (x·32 − 1) − 5
  // octaves. Zero and the smallest denormal both read an exponent of −1023.
  const FastDbCase cases[] = {
      {1.0, 0.0},
      {2.0, kDbPerOctave},
      {0.5, -kDbPerOctave},
      {-2.0, kDbPerOctave},           // the sign bit is ignored
      {3.0, 1.5 * kDbPerOctave},      // log2(1.5) replaced by 0.5
      {10.0, 3.25 * kDbPerOctave},    // 8 * 1.25
      {0.0, -1023.0 * kDbPerOctave},  // about -6159 dB
      {std::numeric_limits<double>::denorm_min(), (-1023.0 + 0x1p-52) * kDbPerOctave},
      {0.0354813389233599, (0.0354813389233599 * 32.0 - 1.0 - 5.0) * kDbPerOctave},
  };
  // The tolerance scales with the expected size, since the zero case sits near −6159 dB.
  for (const FastDbCase& c : cases)
    EXPECT_NEAR(FastDecibels(c.level), c.expected, 1e-12 * (1.0 + std::fabs(c.expected))) << "level " << c.level;
}

TEST(CompressorFastDecibels, StaysWithinHalfADecibelBelowTheTrueValue) {
  double worst = 0.0;
  // Steps of 1.0137 sweep twelve decades geometrically. A linear mantissa lies under log2 on
  // [1,2), so the estimate never rises above the exact value. The worst shortfall must land
  // between −0.5 and −0.53 dB.
  for (double level = 1e-6; level < 1e6; level *= 1.0137) {
    const double exact = 20.0 * std::log10(level);
    const double error = FastDecibels(level) - exact;
    EXPECT_LE(error, 1e-9) << level;
    worst = std::min(worst, error);
  }
  EXPECT_LT(worst, -0.5);
  EXPECT_GT(worst, -0.53);
}

TEST(CompressorSoftKneeCurve, ConstructionValues) {
  const SoftKneeCurve c;
  EXPECT_EQ(c.GetPositiveThreshold(), 0.0);
  EXPECT_EQ(c.GetNegativeThreshold(), 0.0);
  EXPECT_EQ(c.GetPositiveKneeLow(), -3.0);
  EXPECT_EQ(c.GetPositiveKneeHigh(), 3.0);
  EXPECT_EQ(c.GetNegativeKneeLow(), -3.0);
  EXPECT_EQ(c.GetNegativeKneeHigh(), 3.0);
  EXPECT_EQ(c.GetPositiveKnee(), 6.0);
  EXPECT_EQ(c.GetNegativeKnee(), 6.0);
  EXPECT_EQ(c.GetRatio(), 1.0);
  EXPECT_EQ(c.GetSlope(), 1.0);
}

TEST(CompressorSoftKneeCurve, SettersKeepKneeBoundsAroundThresholds) {
  SoftKneeCurve c;
  c.SetRatio(20.0);
  // After SetRatio(20) the slope is 0.95, which is 1 − 1/20.
  EXPECT_DOUBLE_EQ(c.GetSlope(), 0.95);
  c.SetPositiveThreshold(0.05);
  // Knee bounds are the threshold ± half the width, so the default width of 6 gives ±3.
  EXPECT_DOUBLE_EQ(c.GetPositiveKneeLow(), 0.05 - 3.0);
  EXPECT_DOUBLE_EQ(c.GetPositiveKneeHigh(), 0.05 + 3.0);
  c.SetPositiveKnee(5.2);
  EXPECT_DOUBLE_EQ(c.GetPositiveKneeLow(), 0.05 - 2.6);
  EXPECT_DOUBLE_EQ(c.GetPositiveKneeHigh(), 0.05 + 2.6);
  c.SetNegativeKnee(0.7);
  c.SetNegativeThreshold(-0.05);
  EXPECT_DOUBLE_EQ(c.GetNegativeKneeLow(), -0.05 - 0.35);
  EXPECT_DOUBLE_EQ(c.GetNegativeKneeHigh(), -0.05 + 0.35);
  // The positive set is untouched by the negative setters.
  EXPECT_DOUBLE_EQ(c.GetPositiveThreshold(), 0.05);
  EXPECT_DOUBLE_EQ(c.GetPositiveKnee(), 5.2);
}

// The curve of ratio mode "4": threshold 0.0354813389233599 (used as dB), knee 8.7.
SoftKneeCurve ModeFourCurve() {
  SoftKneeCurve c;
  c.SetRatio(20.0);
  c.SetPositiveThreshold(0.0354813389233599);
  c.SetNegativeThreshold(-0.0354813389233599);
  c.SetNegativeKnee(8.7);
  c.SetPositiveKnee(8.7);
  return c;
}

struct CurvePoint {
  const char* what;
  double levelDb;
  double expectedDb;
};

TEST(CompressorSoftKneeCurve, PointsAtAndAroundTheKnee) {
  const SoftKneeCurve c = ModeFourCurve();
  const double t = 0.0354813389233599;
  // Half of the 8.7 knee width.
  const double low = t - 4.35;
  const double high = t + 4.35;
  // Inside the knee the gain is −slope·(x − low)²/(2·knee). At the threshold, x − low = 4.35 gives
  // −0.95·4.35²/17.4. At kneeHigh that formula gives −0.95·4.35, which equals the straight rule (t
  // − x)·slope, so both rules meet there. A level exactly at kneeLow counts as below the knee.
  const CurvePoint points[] = {
      {"far below", -6159.0, 0.0},
      {"below the knee", low - 1.0, 0.0},
      {"exactly at kneeLow: below the knee", low, 0.0},
      {"just inside", low + 0.01, -0.95 * 0.01 * 0.01 / (2.0 * 8.7)},
      {"at the threshold", t, -0.95 * 4.35 * 4.35 / (2.0 * 8.7)},
      {"just below kneeHigh", high - 1e-9, -0.95 * (8.7 - 1e-9) * (8.7 - 1e-9) / (2.0 * 8.7)},
      {"exactly at kneeHigh: straight rule", high, -0.95 * 4.35},
      {"above the knee", 20.0, (t - 20.0) * 0.95},
      {"far above", 6000.0, (t - 6000.0) * 0.95},
  };
  const SoftKneeCurve::Branch b = c.PositiveBranch();
  for (const CurvePoint& p : points) EXPECT_NEAR(SoftKneeCurve::BranchDb(b, p.levelDb), p.expectedDb, 1e-12) << p.what;
}

TEST(CompressorSoftKneeCurve, KneeIsContinuousAtBothBounds) {
  const SoftKneeCurve::Branch b = ModeFourCurve().PositiveBranch();
  for (const double bound : {b.kneeLow, b.kneeHigh}) {
    // nextafter probes the neighbouring doubles on either side of the bound.
    const double below = SoftKneeCurve::BranchDb(b, std::nextafter(bound, -HUGE_VAL));
    const double at = SoftKneeCurve::BranchDb(b, bound);
    const double above = SoftKneeCurve::BranchDb(b, std::nextafter(bound, HUGE_VAL));
    EXPECT_NEAR(below, at, 1e-12);
    EXPECT_NEAR(above, at, 1e-12);
  }
}

TEST(CompressorSoftKneeCurve, ZeroKneeIsAHardKnee) {
  SoftKneeCurve c;
  c.SetRatio(20.0);
  c.SetPositiveThreshold(-10.0);
  c.SetPositiveKnee(0.0);
  const SoftKneeCurve::Branch b = c.PositiveBranch();
  // With zero width, the threshold itself gives 0 and −4 dB is 6 dB above it: −6·0.95.
  EXPECT_EQ(SoftKneeCurve::BranchDb(b, -10.5), 0.0);
  EXPECT_EQ(SoftKneeCurve::BranchDb(b, -10.0), 0.0);
  EXPECT_DOUBLE_EQ(SoftKneeCurve::BranchDb(b, -4.0), -6.0 * 0.95);
  // A negative width is no knee either.
  c.SetPositiveKnee(-4.0);
  // With width −4, −11 is below the threshold, giving 0, and −9 is 1 dB above it, giving −0.95.
  EXPECT_EQ(SoftKneeCurve::BranchDb(c.PositiveBranch(), -11.0), 0.0);
  EXPECT_DOUBLE_EQ(SoftKneeCurve::BranchDb(c.PositiveBranch(), -9.0), -0.95);
}

TEST(CompressorSoftKneeCurve, GainIsTheLinearValueOfTheCurveAtFastDecibels) {
  const SoftKneeCurve c = ModeFourCurve();
  for (const double level : {0.0, 1e-3, 0.3, 0.5, 0.6, 1.0, 1.7, 2.0, 10.0, 1e6}) {
    const double expectedDb = SoftKneeCurve::BranchDb(c.PositiveBranch(), FastDecibels(level));
    EXPECT_DOUBLE_EQ(c.GainDb(level), expectedDb) << level;
    // Multiplying by ln(10)/20 makes exp the same as 10^(dB/20).
    EXPECT_DOUBLE_EQ(c.Gain(level), std::exp(expectedDb * 0.1151292546497)) << level;
    EXPECT_LE(c.Gain(level), 1.0);
  }
  // Level 0 reads near −6159 dB, far below the knee, so the gain is exactly 1.
  EXPECT_EQ(c.Gain(0.0), 1.0);
  // Level 2 is 6.02 dB: past the knee, straight rule.
  EXPECT_NEAR(c.GainDb(2.0), (0.0354813389233599 - kDbPerOctave) * 0.95, 1e-12);
}

TEST(CompressorSoftKneeCurve, NegativeLevelsUseTheNegativeSetAndNanThePositive) {
  SoftKneeCurve c;
  c.SetRatio(4.0);
  c.SetPositiveThreshold(20.0);  // far away: the positive set gives 0 dB here
  c.SetPositiveKnee(0.0);
  c.SetNegativeThreshold(-3.0);
  c.SetNegativeKnee(0.0);
  // |-2| is 6.02 dB: above the negative threshold.
  EXPECT_NEAR(c.GainDb(-2.0), (-3.0 - kDbPerOctave) * 0.75, 1e-12);
  EXPECT_EQ(c.GainDb(2.0), 0.0);
  // NaN reads as a huge level (exponent field all ones) on the positive set.
  const double nanDb = c.GainDb(std::numeric_limits<double>::quiet_NaN());
  // Only an upper bound is checked, since the dB value of a NaN also depends on its mantissa bits.
  EXPECT_LT(nanDb, -4000.0);
}

}  // namespace
