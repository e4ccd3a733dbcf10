#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "dsp/AnalogStage.h"

namespace {

constexpr double kHissLevel = 3.1622776601691746e-6;  // -110 dB

// A stage set up as the plug-in sets one up, with a given tolerance.
AnalogStage Stage(double tolerance, int rate = 48000) {
  AnalogStage s(tolerance, 1, 18.0, kHissLevel);
  s.SetSamplingRate(rate);
  return s;
}

std::vector<double> Signal(int n, double peak, unsigned seed) {
  std::vector<double> x(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    seed = seed * 1664525u + 1013904223u;
    x[static_cast<size_t>(k)] =
        peak * (std::sin(k * 0.013) * 0.7 + (static_cast<double>(seed >> 9) / 4194304.0 - 1.0) * 0.3);
  }
  return x;
}

}  // namespace

TEST(AnalogStage, FastTanhValues) {
  struct Case {
    double x;
    double y;
  };
  for (const Case& c : {Case{0.0, 0.0}, Case{1.0, 0.7616947}, Case{0.5, 0.4621415}, Case{-1.0, -0.7616947}}) {
    EXPECT_NEAR(FastTanh(c.x), c.y, 5e-7) << c.x;
  }
  for (double x : {3.0, 10.0, 100.0}) EXPECT_LT(std::fabs(FastTanh(x)), 1.0);
}

TEST(AnalogStage, HighPassCornerUsesTheTolerance) {
  const AnalogStage low = Stage(-0.09, 44100), high = Stage(0.10, 44100);
  // b = e^(-2 pi f / r) with f = 3 + 5 tolerance
  EXPECT_NEAR(low.GetHighPass1().GetB1(), std::exp(-2.0 * M_PI * 2.55 / 44100.0), 1e-9);
  EXPECT_NEAR(high.GetHighPass2().GetB1(), std::exp(-2.0 * M_PI * 3.5 / 44100.0), 1e-9);
  EXPECT_DOUBLE_EQ(low.GetMakeupGain(), std::exp(18.0 * 0.1151292546497));
}

TEST(AnalogStage, ToleranceDrawsAreWholeHundredths) {
  for (int i = 0; i < 200; ++i) {
    const double tolerance = AnalogStage::DrawTolerance();
    EXPECT_GE(tolerance, -0.09 - 1e-12);
    EXPECT_LE(tolerance, 0.10 + 1e-12);
    EXPECT_NEAR(tolerance * 100.0, std::round(tolerance * 100.0), 1e-9);
  }
}

TEST(AnalogStage, HissIsTheSameOnEveryStageAndVerySmall) {
  AnalogStage a = Stage(0.0), b = Stage(0.05);
  a.SetHissEnabled(true);
  b.SetHissEnabled(true);
  std::vector<double> xa(4096, 0.0), xb(4096, 0.0);
  HissNoise na, nb;
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(na.Step(), nb.Step());
  a.Process(xa.data(), 4096);
  double peak = 0.0;
  for (double v : xa) peak = std::max(peak, std::fabs(v));
  EXPECT_GT(peak, 0.0);
  EXPECT_LT(peak, 1e-3);
}

TEST(AnalogStage, SamplingRateChangeKeepsFilterStates) {
  AnalogStage s = Stage(0.02, 44100);
  std::vector<double> x = Signal(512, 0.5, 3);
  s.Process(x.data(), 512);
  const double state = s.GetShelves().GetSection(2).GetY1();
  const double b1 = s.GetHighPass1().GetB1();
  s.SetSamplingRate(48000);
  EXPECT_EQ(s.GetSamplingRate(), 48000);
  EXPECT_EQ(s.GetShelves().GetSamplingRate(), 48000);
  EXPECT_EQ(s.GetShelves().GetSection(2).GetY1(), state);
  EXPECT_NE(s.GetHighPass1().GetB1(), b1);
}

TEST(AnalogStage, DisabledColourSkipsTheClip) {
  AnalogStage s = Stage(0.0);
  s.SetAnalogEnabled(false);
  s.SetHissEnabled(false);
  s.SetLevelGain(4.0);
  std::vector<double> x(2048, 0.9);
  s.Process(x.data(), 2048);
  EXPECT_GT(x[10], 1.0) << "no final clip while the colour is off";
  s.SetAnalogEnabled(true);
  std::vector<double> y(2048, 0.9);
  s.Process(y.data(), 2048);
  for (double v : y) ASSERT_LE(std::fabs(v), 1.0);
}

// The paired run must give each channel exactly what its own Process gives, in every switch
// setting, over several blocks and block sizes.
TEST(AnalogStage, PairedRunMatchesSingleRunsBitForBit) {
  struct Case {
    bool analogDisabled;
    bool hissOn;
    double level;
  };
  for (const Case& c :
       {Case{false, true, 1.0}, Case{false, false, 3.0}, Case{true, true, 0.5}, Case{true, false, 1.0}}) {
    AnalogStage pa = Stage(-0.03), pb = Stage(0.07), sa = pa, sb = pb;
    for (AnalogStage* s : {&pa, &pb, &sa, &sb}) {
      s->SetAnalogEnabled(!c.analogDisabled);
      s->SetHissEnabled(c.hissOn);
      s->SetLevelGain(c.level);
    }
    for (int block : {1, 7, 512, 1000}) {
      std::vector<double> xa = Signal(block, 0.8, static_cast<unsigned>(block)), xb = Signal(block, 0.6, 99u);
      std::vector<double> ya = xa, yb = xb;
      AnalogStage::ProcessPair(pa, xa.data(), pb, xb.data(), block);
      sa.Process(ya.data(), block);
      sb.Process(yb.data(), block);
      ASSERT_EQ(xa, ya) << "block " << block;
      ASSERT_EQ(xb, yb) << "block " << block;
    }
  }
}

TEST(AnalogStage, ConstructionSettings) {
  const AnalogStage s(0.04, 1, 18.0, kHissLevel);
  EXPECT_EQ(s.GetTolerance(), 0.04);
  EXPECT_EQ(s.tolerance, 0.04);
  EXPECT_EQ(s.GetType(), 1);
  EXPECT_EQ(s.GetGainDb(), 18.0);
  EXPECT_EQ(s.GetHissLevel(), kHissLevel);
  EXPECT_EQ(s.GetSamplingRate(), 44100);
  EXPECT_EQ(s.GetShelves().GetSamplingRate(), 44100);
  EXPECT_TRUE(s.IsHissEnabled());
  EXPECT_TRUE(s.IsAnalogEnabled());
  EXPECT_EQ(s.GetLevelGain(), 1.0);
  EXPECT_DOUBLE_EQ(s.GetMakeupGain(), std::exp(18.0 * 0.1151292546497));
  EXPECT_NEAR(s.GetHighPass1().GetB1(), std::exp(-2.0 * M_PI * 3.2 / 44100.0), 1e-9);

  // With the colour and hiss off the internal gain cancels: the first output is the input times
  // 1.25458 and the first tap of each high-pass, whatever the gain.
  for (double gainDb : {0.0, 18.0, -6.0}) {
    AnalogStage quiet(0.0, 1, gainDb, kHissLevel);
    quiet.SetAnalogEnabled(false);
    quiet.SetHissEnabled(false);
    double x[4] = {0.01, 0.01, 0.01, 0.01};
    quiet.Process(x, 4);
    const double a0 = quiet.GetHighPass1().GetA0();
    EXPECT_NEAR(x[0], 0.01 * 1.25458 * a0 * a0, 1e-15) << gainDb;
  }
}

// Reset silences every filter and starts the hiss over: the stage then sounds like a new one.
TEST(AnalogStage, ResetSoundsLikeAFreshStage) {
  AnalogStage used = Stage(0.03);
  used.SetLevelGain(2.0);
  std::vector<double> x = Signal(3000, 0.7, 5);
  used.Process(x.data(), 3000);
  used.Reset();
  EXPECT_EQ(used.GetLevelGain(), 2.0) << "settings stay";
  EXPECT_EQ(used.GetHighPass1().GetLastOutput(), 0.0);

  AnalogStage fresh = Stage(0.03);
  fresh.SetLevelGain(2.0);
  std::vector<double> a = Signal(1000, 0.5, 8), b = a;
  used.Process(a.data(), 1000);
  fresh.Process(b.data(), 1000);
  EXPECT_EQ(a, b);
}

// Both builds of the loop: a pair gives each channel's own result bit for bit on either; the AVX2/FMA
// build, which fuses each filter's feedback terms, stays within rounding of the baseline.
TEST(AnalogStage, KernelBuildsPairExactlyAndAgreeWithinRounding) {
  std::vector<InstructionSet> sets = {InstructionSet::Baseline};
  if (InstructionSetAvailable(InstructionSet::Avx2Fma)) sets.push_back(InstructionSet::Avx2Fma);
  std::vector<std::vector<double>> outputs;
  for (InstructionSet set : sets) {
    AnalogStage pa = Stage(-0.03), pb = Stage(0.07);
    pa.SetInstructionSet(set);
    pb.SetInstructionSet(set);
    EXPECT_EQ(pa.GetInstructionSet(), set);
    AnalogStage sa = pa, sb = pb;
    std::vector<double> xa = Signal(20000, 1.5, 5u), xb = Signal(20000, 0.4, 6u);
    std::vector<double> ya = xa, yb = xb;
    for (int pos = 0; pos < 20000; pos += 500) {
      AnalogStage::ProcessPair(pa, xa.data() + pos, pb, xb.data() + pos, 500);
      sa.Process(ya.data() + pos, 500);
      sb.Process(yb.data() + pos, 500);
    }
    EXPECT_EQ(xa, ya);
    EXPECT_EQ(xb, yb);
    xa.insert(xa.end(), xb.begin(), xb.end());
    outputs.push_back(xa);
  }
  if (outputs.size() == 2) {
    double worst = 0.0;
    for (size_t i = 0; i < outputs[0].size(); ++i) worst = std::max(worst, std::fabs(outputs[0][i] - outputs[1][i]));
    EXPECT_LT(worst, 1e-12);
    EXPECT_GT(worst, 0.0);  // the builds do differ: the fused terms round once
  }
}

// The paired loop runs a block in parts, some passes two frames at a time, and the last filter of one
// part along with the next part: how a signal is cut into blocks changes nothing, bit for bit, on
// either build, whatever the lengths (odd ones, ones just around a part).
TEST(AnalogStage, BlockLengthsChangeNothing) {
  std::vector<InstructionSet> sets = {InstructionSet::Baseline};
  if (InstructionSetAvailable(InstructionSet::Avx2Fma)) sets.push_back(InstructionSet::Avx2Fma);
  for (InstructionSet set : sets) {
    for (bool analog : {true, false}) {
      AnalogStage wa = Stage(-0.03), wb = Stage(0.07);
      for (AnalogStage* s : {&wa, &wb}) {
        s->SetInstructionSet(set);
        s->SetAnalogEnabled(analog);
      }
      AnalogStage ca = wa, cb = wb;
      const int n = 20000;
      std::vector<double> xa = Signal(n, 1.5, 5u), xb = Signal(n, 0.4, 6u);
      std::vector<double> ya = xa, yb = xb;
      AnalogStage::ProcessPair(wa, xa.data(), wb, xb.data(), n);
      const int lengths[] = {1, 2, 3, 63, 64, 65, 127, 129, 500, 7};
      for (int pos = 0, k = 0; pos < n; ++k) {
        const int length = std::min(lengths[k % 10], n - pos);
        AnalogStage::ProcessPair(ca, ya.data() + pos, cb, yb.data() + pos, length);
        pos += length;
      }
      EXPECT_EQ(xa, ya) << InstructionSetName(set) << (analog ? "" : ", colour off");
      EXPECT_EQ(xb, yb) << InstructionSetName(set) << (analog ? "" : ", colour off");
    }
  }
}
