// Checks of the golden reference model itself, against hand-worked values. A reference that is
// wrong in the same way as the product would hide the fault, so its pieces are pinned here
// before they are trusted in the chain comparison.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "tools/signal/DrumSignal.h"
#include "golden/ReferenceChain.h"
#include "golden/ReferenceDsp.h"

namespace golden {
namespace {

using vorlak::signal::MakeDrumSignal;

TEST(ReferenceModel, FastTanhMatchesWorkedValues) {
  EXPECT_NEAR(FastTanh(1.0), 0.7616947, 5e-7);
  EXPECT_NEAR(FastTanh(0.5), 0.4621415, 5e-7);
  EXPECT_NEAR(FastTanh(-1.0), -0.7616947, 5e-7);
  EXPECT_EQ(FastTanh(0.0), 0.0);
  EXPECT_LT(std::fabs(FastTanh(3.0)), 1.0);
}

TEST(ReferenceModel, ShaperJumpsAtTheEdgesOfItsRange) {
  struct Case {
    double x, expected;
  } cases[] = {
      {std::nextafter(1.0, 0.0), 0.5991551},
      {1.0 + 1e-9, 1.0757657},
      {-3.0, -2.4476238},
      {-3.0 - 1e-9, -2.9242343},
      {0.0, 2.0 * FastTanh(0.5) - 1.0 + 0.07576568547998053},
  };
  for (const Case& c : cases) EXPECT_NEAR(Shaper(c.x), c.expected, 5e-7) << "x = " << c.x;
}

TEST(ReferenceModel, FastDecibelsIsExactAtPowersOfTwoAndBelowInBetween) {
  EXPECT_EQ(FastDecibels(1.0), 0.0);
  EXPECT_DOUBLE_EQ(FastDecibels(2.0), 6.020599913279624);
  EXPECT_DOUBLE_EQ(FastDecibels(0.25), -2 * 6.020599913279624);
  EXPECT_DOUBLE_EQ(FastDecibels(-2.0), FastDecibels(2.0));
  EXPECT_NEAR(FastDecibels(0.0), -1023 * 6.020599913279624, 1e-9);
  for (double v : {0.03, 0.7, 1.5, 3.0, 100.0}) {
    const double exact = 20.0 * std::log10(v);
    EXPECT_LE(FastDecibels(v), exact + 1e-12) << v;
    EXPECT_GE(FastDecibels(v), exact - 0.53) << v;
  }
}

TEST(ReferenceModel, KneeCurveBranches) {
  KneeCurve curve;
  curve.SetRatio(20.0);
  curve.SetPositiveKnee(6.0);
  curve.SetPositiveThreshold(3.0);  // knee from 0 dB to 6 dB
  ASSERT_EQ(curve.positiveKneeLow, 0.0);
  ASSERT_EQ(curve.positiveKneeHigh, 6.0);
  EXPECT_EQ(curve.Gain(1.0), 1.0);  // exactly at the lower knee bound: no reduction
  // Inside the knee: level 1.5 reads as half an octave, about 3.01 dB, in fast decibels.
  const double l = FastDecibels(1.5);
  EXPECT_NEAR(curve.Gain(1.5), DbToGain(-0.95 * l * l / 12.0), 1e-15);
  // Above the knee: straight line.
  EXPECT_NEAR(curve.Gain(4.0), DbToGain((3.0 - FastDecibels(4.0)) * 0.95), 1e-15);
  // Hard knee.
  curve.SetPositiveKnee(0.0);
  EXPECT_DOUBLE_EQ(curve.Gain(1.9), DbToGain((3.0 - FastDecibels(1.9)) * 0.95));
  EXPECT_EQ(curve.Gain(1.4), 1.0);
  // Negative levels take the negative branch set.
  KneeCurve neg;
  neg.SetNegativeThreshold(100.0);
  EXPECT_EQ(neg.Gain(-4.0), 1.0);
  EXPECT_LT(neg.Gain(4.0), 1.0);
}

TEST(ReferenceModel, CompressorModesAndTiming) {
  Compressor c;
  c.SetSamplingRate(48000);
  c.SetRatioMode(4);
  c.SetRelease(0.0);
  EXPECT_DOUBLE_EQ(c.fast.fall, FollowerCoefficient(0.55, 48000));
  EXPECT_DOUBLE_EQ(c.slow.rise, FollowerCoefficient(0.1, 48000));
  c.SetRatioMode(0);
  EXPECT_DOUBLE_EQ(c.fast.fall, FollowerCoefficient(1.1, 48000));
  EXPECT_DOUBLE_EQ(c.slow.rise, FollowerCoefficient(0.044, 48000));
  EXPECT_EQ(c.thresholdDb, -29.0);
  EXPECT_EQ(c.exponent, 6);

  c.SetRatioMode(7);  // out of range: only the mode number moves
  EXPECT_EQ(c.ratioMode, 7);
  EXPECT_EQ(c.exponent, 6);
  EXPECT_EQ(c.thresholdDb, -29.0);

  c.SetSamplingRate(0);  // a rate of 0 follows at once
  c.SetAttack(0.5);
  EXPECT_EQ(c.fast.rise, 1.0);

  // Silence after a loud stretch brings the gain back towards 1.
  Compressor d;
  d.SetSamplingRate(48000);
  d.SetRatioMode(0);
  d.SetAttack(0.0);
  d.SetRelease(0.0);
  for (int i = 0; i < 4800; ++i) d.Step(0.5);
  EXPECT_LT(d.gain, 0.5);
  for (int i = 0; i < 48000 * 20; ++i) d.Step(0.0);
  EXPECT_NEAR(d.gain, 1.0, 1e-12);
}

TEST(ReferenceModel, LowShelfHasItsGainAtDcHalfAtTheCornerAndNoneAtNyquist) {
  for (const auto& [f0, gainDb, slope] : {std::tuple{120.0, 10.0, 1.4}, {850.0, 6.0, 0.4}, {120.0, -10.0, 1.4}}) {
    LowShelf s;
    s.Design(f0, gainDb, slope, 48000);
    auto response = [&](double f) {
      const std::complex<double> z = std::polar(1.0, 2.0 * 3.14159265358979323846 * f / 48000.0);
      const std::complex<double> zi = 1.0 / z;
      return std::abs((s.b0 + s.b1 * zi + s.b2 * zi * zi) / (1.0 + s.a1 * zi + s.a2 * zi * zi));
    };
    EXPECT_NEAR(20.0 * std::log10(response(0.0)), gainDb, 1e-9);
    EXPECT_NEAR(20.0 * std::log10(response(f0)), gainDb / 2.0, 1e-9);
    EXPECT_NEAR(20.0 * std::log10(response(24000.0)), 0.0, 1e-9);
  }
}

TEST(ReferenceModel, HissWordsAndHighPassCorner) {
  Hiss h;
  EXPECT_EQ(h.Step(), static_cast<int32_t>(0xefcdab89u));
  EXPECT_EQ(h.Step(), static_cast<int32_t>(0x78563411u));

  OnePole hp;
  hp.DesignHighPass(3.0, 48000);
  EXPECT_NEAR(hp.b1, std::exp(-2.0 * 3.14159265358979323846 * 3.0 / 48000.0), 1e-9);
  EXPECT_EQ(hp.a0, -hp.a1);
}

TEST(ReferenceModel, HalfBandResamplingPassesAConstant) {
  for (int exponent = 1; exponent <= 3; ++exponent) {
    ChannelResampler r;
    double out = 0.0;
    for (int i = 0; i < 4000; ++i) out = r.Down(r.Up(1.0, exponent), exponent);
    EXPECT_NEAR(out, 1.0, 1e-12) << exponent;
  }
  // The three-coefficient step: path 0 holds sections 0 and 2, path 1 section 1.
  HalfBand b(std::vector<double>{0.2, 0.4, 0.6}.data(), 3);
  double early, late;
  b.Up(1.0, early, late);
  EXPECT_DOUBLE_EQ(early, 0.6 * (0.2 * 1.0));
  EXPECT_DOUBLE_EQ(late, 0.4);
}

TEST(ReferenceModel, VuMeterWorkedExamples) {
  VuMeter m;
  m.SetSamplingRate(44100);
  EXPECT_NEAR(m.follower1.rise, 5.22e-4, 5e-7);

  // The stereo frame (-0.5, 0.3) is measured as 0.5: a rate of 0 makes both followers follow.
  VuMeter instant;
  instant.SetSamplingRate(0);
  instant.Process({{-0.5}, {0.3}}, 2, 1);
  EXPECT_NEAR(instant.levelDb, 20.0 * std::log10(0.5 * 1.566751070108135) + 18.0, 1e-9);
  instant.Process({{0.2}, {-0.7}}, 2, 1);
  EXPECT_NEAR(instant.levelDb, 20.0 * std::log10(0.7 * 1.566751070108135) + 18.0, 1e-9);

  // Constant full scale settles near 21.9 dB.
  VuMeter steady;
  steady.SetSamplingRate(48000);
  std::vector<std::vector<double>> ones(1, std::vector<double>(48000 * 3, 1.0));
  steady.Process(ones, 1, 48000 * 3);
  EXPECT_NEAR(steady.levelDb, 21.9, 0.05);

  // Reference finding: below the floor changes nothing; a louder block sets the gain; the cap.
  VuMeter g;
  g.SetSamplingRate(0);
  g.targetDb = 0.0;
  g.ResetLevelFinding();
  const double at = [](double db) { return std::pow(10.0, (db - 18.0) / 20.0) / 1.566751070108135; }(-70.0);
  g.Process({{at}}, 1, 1);
  EXPECT_EQ(g.gain, 1.0);
  EXPECT_EQ(g.referenceDb, -100.0);
  g.Process({{std::pow(10.0, (-20.0 - 18.0) / 20.0) / 1.566751070108135}}, 1, 1);
  EXPECT_NEAR(g.gain, 10.0, 1e-9);
  g.Process({{std::pow(10.0, (-25.0 - 18.0) / 20.0) / 1.566751070108135}}, 1, 1);
  EXPECT_NEAR(g.gain, 10.0, 1e-9);
  g.targetDb = 3.0;
  g.ResetLevelFinding();
  g.Process({{std::pow(10.0, (-40.0 - 18.0) / 20.0) / 1.566751070108135}}, 1, 1);
  EXPECT_NEAR(g.gain, 31.62, 0.01);
}

TEST(ReferenceModel, ParameterValuesFollowTheModel) {
  ReferencePlugin p({0, 0, 0, 0});
  EXPECT_EQ(p.params[kInput].value, -24.0);
  EXPECT_DOUBLE_EQ(p.params[kInput].Normalised(), 0.6);
  p.params[kRatio].SetFromNormalised(0.6);  // 2.4 snaps to 2
  EXPECT_EQ(p.params[kRatio].value, 2.0);
  p.params[kDryWet].SetFromNormalised(1.2);
  EXPECT_EQ(p.params[kDryWet].value, 100.0);
  p.params[kDryWet].SetFromNormalised(-0.1);
  EXPECT_EQ(p.params[kDryWet].value, 0.0);
}

TEST(ReferenceModel, MakeupGainRuleInNumbers) {
  ReferencePlugin p({0, 0, 0, 0});
  p.Initialise();
  p.SetParamNormalised(kMakeupGain, 1.0);
  EXPECT_NEAR(p.params[kOutput].value, -12.95, 1e-9);
  p.SetParamNormalised(kInput, 1.0);
  EXPECT_NEAR(p.params[kOutput].value, -24.55, 1e-9);
  p.SetParamNormalised(kInput, 0.0);
  EXPECT_EQ(p.params[kOutput].value, 0.0);
  EXPECT_NEAR(p.postStages[0].levelGain, DbToGain(24.0), 1e-12);
}

TEST(ReferenceModel, AutoOversamplingByRate) {
  struct Case {
    double rate;
    int ratio;
  } cases[] = {{32000, 8}, {44100, 4}, {48000, 4}, {88200, 2}, {96000, 2}, {192000, 1}};
  for (const Case& c : cases) {
    ReferencePlugin p({0, 0, 0, 0});
    p.Initialise();
    p.SetupProcessing(c.rate, 64);
    EXPECT_EQ(p.oversamplingRatio, c.ratio) << c.rate;
    EXPECT_EQ(p.compressors[1].fast.rate, c.ratio * static_cast<int>(c.rate));
  }
}

TEST(ReferenceModel, DryWetZeroAndCompOffGiveTheSameOutput) {
  auto run = [](int param, double normalised) {
    ReferencePlugin p({0.01, -0.02, 0.03, 0.0});
    p.Initialise();
    p.SetParamNormalised(param, normalised);
    p.SetupProcessing(48000, 256);
    auto x = MakeDrumSignal(2, 4800, 48000, 0.8);
    for (int at = 0; at < 4800; at += 256) {
      const int n = std::min(256, 4800 - at);
      std::vector<std::vector<double>> block{{x[0].begin() + at, x[0].begin() + at + n},
                                             {x[1].begin() + at, x[1].begin() + at + n}};
      p.ProcessBlock(block, 2, n, true);
      for (int c = 0; c < 2; ++c) std::copy(block[c].begin(), block[c].end(), x[c].begin() + at);
    }
    return std::pair{x, p.compressors[0].gain};
  };
  const auto [dry, dryGain] = run(kDryWet, 0.0);
  const auto [off, offGain] = run(kCompOff, 1.0);
  EXPECT_EQ(dry, off);
  EXPECT_LT(dryGain, 1.0);  // the compressor still ran under a fully dry mix
  EXPECT_EQ(offGain, 1.0);  // and did not run at all with "comp. off"
}

}  // namespace
}  // namespace golden
