// The VU meter's levels.
#include "dsp/AutoGain.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

namespace {

constexpr double kBoost = 1.566751070108135;

double ExpectedDb(double magnitude) { return std::log(magnitude * kBoost) * 8.685889638065037 + 18.0; }

// Feeds `frames` frames of a constant value on `channels` channels in blocks.
void Feed(AutoGainVU& meter, const std::vector<double>& frame, int frames, int block) {
  const int channels = static_cast<int>(frame.size());
  std::vector<std::vector<double>> buffers(channels, std::vector<double>(block));
  std::vector<double*> ptrs(channels);
  for (int c = 0; c < channels; ++c) {
    std::fill(buffers[c].begin(), buffers[c].end(), frame[c]);
    ptrs[c] = buffers[c].data();
  }
  meter.SetNumChannels(channels);
  for (int done = 0; done < frames; done += block) meter.Process(ptrs.data(), std::min(block, frames - done));
}

// With a rate of 0 the followers take each input at once, so one frame shows
// which sample the meter measures.
TEST(MeterLevel, MeasuresTheLargestMagnitudeOfTheFrame) {
  struct Case {
    std::vector<double> frame;
    int numChannels;
    double measured;
  };
  const Case cases[] = {
      {{-0.5, 0.3}, 2, 0.5},
      {{0.2, -0.7}, 2, 0.7},
      {{-0.5, 0.9}, 1, 0.5},  // only the channels it is told about
      {{0.25}, 1, 0.25},
  };
  for (const Case& tc : cases) {
    AutoGainVU meter(18.0, -120.0);
    meter.Prepare(0);
    std::vector<double> buf = tc.frame;
    std::vector<double*> ptrs;
    for (double& v : buf) ptrs.push_back(&v);
    meter.SetNumChannels(tc.numChannels);
    const double level = meter.Measure(ptrs.data(), 1);
    EXPECT_NEAR(level, ExpectedDb(tc.measured), 1e-12);
    EXPECT_EQ(meter.GetLevel(), level);
  }
}

// The calibration offset is added to every level; the floor keeps quieter
// levels from becoming automatic gain's reference.
TEST(MeterLevel, OffsetAndFloorComeWithConstruction) {
  struct Case {
    double offsetDb, floorDb, magnitude;
    bool becomesReference;
  };
  const Case cases[] = {
      {18.0, -60.0, 0.5, true},
      {0.0, -60.0, 0.5, true},
      {-12.5, -10.0, 0.25, false},  // about -20.6 dB: below the floor
      {6.0, -120.0, 1e-4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offsetDb << " dB offset, floor " << c.floorDb);
    AutoGainVU meter(c.offsetDb, c.floorDb);
    EXPECT_EQ(meter.GetOffsetDb(), c.offsetDb);
    EXPECT_EQ(meter.GetFloorDb(), c.floorDb);
    meter.Prepare(0);
    meter.SetNumChannels(1);
    double sample = c.magnitude;
    double* ch = &sample;
    meter.Process(&ch, 1);
    const double expected = std::log(c.magnitude * kBoost) * 8.685889638065037 + c.offsetDb;
    EXPECT_NEAR(meter.GetLevel(), expected, 1e-12);
    EXPECT_EQ(meter.GetReferenceDb(), c.becomesReference ? meter.GetLevel() : -100.0);
  }
}

TEST(MeterLevel, ConstantInputSettlesAtItsVuLevel) {
  const double cases[] = {1.0, 0.5, 0.01};
  for (double m : cases) {
    SCOPED_TRACE(m);
    AutoGainVU meter(18.0, -120.0);
    meter.Prepare(44100);
    Feed(meter, {m, -m}, 44100 * 3, 512);
    EXPECT_NEAR(meter.GetLevel(), 20.0 * std::log10(m * kBoost) + 18.0, 1e-3);
  }
  AutoGainVU full(18.0, -120.0);
  full.Prepare(44100);
  Feed(full, {1.0}, 44100 * 3, 512);
  EXPECT_NEAR(full.GetLevel(), 21.9, 0.01);
}

TEST(MeterLevel, FollowersReachAThousandthIn300ms) {
  AutoGainVU meter(18.0, -120.0);
  meter.Prepare(44100);
  EXPECT_NEAR(meter.GetFirstFollower().GetRiseCoefficient(), 5.22e-4, 0.005e-4);
  EXPECT_EQ(meter.GetFirstFollower().GetFallCoefficient(), meter.GetFirstFollower().GetRiseCoefficient());
  EXPECT_EQ(meter.GetSecondFollower().GetRiseCoefficient(), meter.GetFirstFollower().GetRiseCoefficient());
  EXPECT_EQ(meter.GetSecondFollower().GetFallCoefficient(), meter.GetFirstFollower().GetRiseCoefficient());
  EXPECT_EQ(meter.GetFirstFollower().GetSamplingRate(), 44100);
  EXPECT_EQ(meter.GetSecondFollower().GetSamplingRate(), 44100);

  // A step of 1 after the boost: 13230 samples is 0.3 s.
  Feed(meter, {1.0 / kBoost}, 13229, 13229);
  EXPECT_LT(meter.GetFirstFollower().GetState(), 0.999);
  Feed(meter, {1.0 / kBoost}, 1, 1);
  EXPECT_NEAR(meter.GetFirstFollower().GetState(), 0.999, 1e-9);

  // Rates that cannot smooth leave the followers following.
  for (int rate : {0, -48000}) {
    AutoGainVU m(18.0, -120.0);
    m.Prepare(rate);
    EXPECT_EQ(m.GetFirstFollower().GetRiseCoefficient(), 1.0);
    EXPECT_EQ(m.GetSecondFollower().GetFallCoefficient(), 1.0);
  }
}

TEST(MeterLevel, EmptyBlockGivesMinusInfinity) {
  AutoGainVU meter(18.0, -120.0);
  meter.Prepare(48000);
  Feed(meter, {0.5}, 4800, 480);
  double* none = nullptr;
  meter.Process(&none, 0);
  EXPECT_EQ(meter.GetLevel(), -HUGE_VAL);
  // Nothing of it becomes the reference.
  EXPECT_GT(meter.GetReferenceDb(), -121.0);
}

TEST(MeterLevel, ResetClearsTheFollowersOnly) {
  AutoGainVU meter(18.0, -120.0);
  meter.Prepare(48000);
  Feed(meter, {0.5}, 4800, 480);
  const double level = meter.GetLevel();
  meter.Reset();
  EXPECT_EQ(meter.GetFirstFollower().GetState(), 0.0);
  EXPECT_EQ(meter.GetSecondFollower().GetState(), 0.0);
  EXPECT_EQ(meter.GetLevel(), level);
  EXPECT_EQ(meter.GetFirstFollower().GetRiseCoefficient(), meter.GetSecondFollower().GetRiseCoefficient());
}

// After sound, silence lets the level fall steadily; it never becomes NaN, and
// the followers reach exact zero rather than subnormal numbers.
TEST(MeterLevel, SilenceFallsWithoutNaNOrSubnormals) {
  for (int block : {1, 64, 8192}) {
    SCOPED_TRACE(block);
    AutoGainVU meter(18.0, -120.0);
    meter.Prepare(8000);  // the fastest decay the plug-in meets
    Feed(meter, {0.9, 0.9}, 16000, block);
    double previous = meter.GetLevel();
    for (int second = 0; second < 10; ++second) {
      Feed(meter, {0.0, 0.0}, 8000, block);
      const double level = meter.GetLevel();
      ASSERT_FALSE(std::isnan(level));
      ASSERT_TRUE(level < previous || level == -HUGE_VAL);
      for (double s : {meter.GetFirstFollower().GetState(), meter.GetSecondFollower().GetState()})
        ASSERT_FALSE(s != 0.0 && std::fabs(s) < DBL_MIN);
      previous = level;
    }
    EXPECT_EQ(previous, -HUGE_VAL);
  }

  AutoGainVU silent(18.0, -120.0);
  silent.Prepare(48000);
  Feed(silent, {0.0, 0.0}, 48000, 512);
  EXPECT_EQ(silent.GetLevel(), -HUGE_VAL);
}

}  // namespace
