// Finding the gain that brings the loudest level to the target.
#include "dsp/AutoGain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A meter whose next level is whatever the test says; the floor is the plug-in's.
class ScriptedMeter : public AutoGainBase {
 public:
  ScriptedMeter() : AutoGainBase(-60.0) {}

  double nextLevel = -120.0;
  double Measure(double* const*, int) override {
    StoreLevel(nextLevel);
    return nextLevel;
  }
  void Reset() override { ++resets; }
  int resets = 0;

  void Block(double level) {
    nextLevel = level;
    double sample = 0.0;
    double* ch = &sample;
    Process(&ch, 1);
  }
  // What the plug-in does on a new target.
  void PluginReset(double target) {
    SetTargetDb(target);
    RestartGainSearch();
  }

 protected:
  void SetSamplingRate(int) override {}
};

double Db(double linear) { return 20.0 * std::log10(linear); }

TEST(MeterAutoGain, ReferenceRisesAndGainFollows) {
  struct Step {
    bool reset;
    double target;
    double level;
    double referenceAfter;
    double gainDbAfter;
  };
  // floor -60 as in the plug-in
  const Step steps[] = {
      {true, 0, -70, -100, 0},         // below the floor: nothing moves
      {false, 0, -20, -20, 20},        // new highest level: +20 dB to reach 0
      {false, 0, -25, -20, 20},        // quieter: nothing changes
      {false, 0, -60, -20, 20},        // at the floor but not higher
      {false, 0, 5, 5, -5},            // louder than the target: a cut
      {true, 3, -40, -40, 30},         // would need +43 dB: capped at +30 (x31.62)
      {false, 3, -HUGE_VAL, -40, 30},  // an empty block changes nothing
      {false, 3, std::nan(""), -40, 30},
      {true, 2, -60, -60, 30},  // exactly at the floor counts
      {true, 1, -60.01, -100, 0},
  };
  ScriptedMeter meter;
  EXPECT_EQ(meter.GetFloorDb(), -60.0);
  int i = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(i++);
    if (s.reset) meter.PluginReset(s.target);
    meter.Block(s.level);
    EXPECT_DOUBLE_EQ(meter.GetReferenceDb(), s.referenceAfter);
    EXPECT_NEAR(Db(meter.GetGain()), s.gainDbAfter, 1e-9);
  }
}

TEST(MeterAutoGain, LockOnReferenceWaitsForASecondHit) {
  ScriptedMeter meter;
  meter.SetLockOnReference(true);
  meter.PluginReset(0.0);
  meter.Block(-20.0);  // ratio 0.2: outside the lock band, taken because locked
  EXPECT_EQ(meter.GetReferenceDb(), -20.0);
  meter.Block(-22.0);  // within the band: the first hit only marks it
  EXPECT_TRUE(meter.IsReferenceHit());
  EXPECT_EQ(meter.GetReferenceDb(), -20.0);
  meter.Block(-22.0);  // the second hit takes it, even though it is quieter
  EXPECT_EQ(meter.GetReferenceDb(), -22.0);
  EXPECT_NEAR(Db(meter.GetGain()), 22.0, 1e-9);
}

// A rate of 2 Hz makes the smoother's weight large, 1 - e^(-1/1.2) (about
// 0.565), so that three samples show each step towards the gain.
TEST(MeterAutoGain, ApplyGainSmoothsTowardsTheGain) {
  ScriptedMeter meter;
  meter.Prepare(2);
  meter.SetApplyGain(true);
  meter.SetNumChannels(2);
  meter.PluginReset(0.0);
  meter.nextLevel = -20.0;  // gain 10
  std::vector<double> a(3, 1.0), b(3, -2.0);
  double* ch[2] = {a.data(), b.data()};
  meter.Process(ch, 3);
  const double keep = std::exp(-1.0 / 1.2);
  const double expected[] = {10.0 * (1.0 - keep), 10.0 * (1.0 - keep * keep), 10.0 * (1.0 - keep * keep * keep)};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(a[k], expected[k], 1e-12);
    EXPECT_NEAR(b[k], -2.0 * expected[k], 1e-12);
  }
}

// Preparation sets the smoother's time (0.6 s to 1 - 1/e) for the rate and
// starts the gain search afresh, clearing the measurement.
TEST(MeterAutoGain, PrepareSetsTheTimingAndRestartsTheSearch) {
  ScriptedMeter meter;
  meter.SetTargetDb(0.0);
  meter.Block(-20.0);
  ASSERT_EQ(meter.GetReferenceDb(), -20.0);
  const int resetsBefore = meter.resets;
  meter.Prepare(48000);
  EXPECT_EQ(meter.GetSamplingRate(), 48000);
  EXPECT_EQ(meter.GetGainSmoother().GetSamplingRate(), 48000);
  EXPECT_DOUBLE_EQ(meter.GetGainSmoother().GetRiseCoefficient(), 1.0 - std::exp(-1.0 / 28800.0));
  EXPECT_EQ(meter.GetGainSmoother().GetFallCoefficient(), meter.GetGainSmoother().GetRiseCoefficient());
  EXPECT_EQ(meter.GetGain(), 1.0);
  EXPECT_EQ(meter.GetReferenceDb(), -100.0);
  EXPECT_EQ(meter.GetGainSmoother().GetState(), 0.0);
  EXPECT_EQ(meter.resets, resetsBefore + 1);
  EXPECT_EQ(meter.GetTargetDb(), 0.0) << "the target is a setting and stays";

  // 0.6 s of a steady gain of 10 brings the applied gain to 1 - 1/e of it.
  meter.SetApplyGain(true);
  meter.SetNumChannels(1);
  meter.nextLevel = -20.0;
  std::vector<double> ones(28800, 1.0);
  double* ch = ones.data();
  meter.Process(&ch, 28800);
  EXPECT_NEAR(ones.back(), 10.0 * (1.0 - std::exp(-1.0)), 1e-6);
}

// Off, as in the plug-in: Process never touches the samples.
TEST(MeterAutoGain, PluginSettingsLeaveSamplesAlone) {
  AutoGainVU meter(18.0, -60.0);
  meter.Prepare(48000);
  meter.SetTargetDb(0.0);
  meter.SetNumChannels(2);
  std::vector<double> a(512, 0.01), b(512, -0.02);
  double* ch[2] = {a.data(), b.data()};
  for (int block = 0; block < 200; ++block) meter.Process(ch, 512);
  for (int k = 0; k < 512; ++k) {
    EXPECT_EQ(a[k], 0.01);
    EXPECT_EQ(b[k], -0.02);
  }
  // -0.02 measured: about -34 + 3.9 + 18 = -12.1 dB; +12.1 dB to reach 0.
  EXPECT_NEAR(meter.GetReferenceDb(), 20.0 * std::log10(0.02 * 1.566751070108135) + 18.0, 1e-3);
  EXPECT_NEAR(Db(meter.GetGain()), -meter.GetReferenceDb(), 1e-9);
}

}  // namespace
