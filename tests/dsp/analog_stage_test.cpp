#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "dsp/AnalogStage.h"

namespace {

// A stage set up as the plug-in sets one up, with a given tolerance.
AnalogStage Stage(double tolerance, int rate = 48000) {
  AnalogStage s(tolerance);
  s.SetSamplingRate(rate);
  return s;
}

std::vector<double> Signal(int n, double peak, unsigned seed) {
  std::vector<double> x(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    seed = seed * 1664525u + 1013904223u;
    x[static_cast<size_t>(k)] = peak * (std::sin(k * 0.013) * 0.7 + (static_cast<double>(seed >> 9) / 4194304.0 - 1.0) * 0.3);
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
  EXPECT_NEAR(low.highPass1.b1, std::exp(-2.0 * M_PI * 2.55 / 44100.0), 1e-9);
  EXPECT_NEAR(high.highPass2.b1, std::exp(-2.0 * M_PI * 3.5 / 44100.0), 1e-9);
  EXPECT_DOUBLE_EQ(low.makeupGain, std::exp(18.0 * 0.1151292546497));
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
  a.hissOn = b.hissOn = true;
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
  const double state = s.shelves.sections[2].y1;
  const double b1 = s.highPass1.b1;
  s.SetSamplingRate(48000);
  EXPECT_EQ(s.shelves.sections[2].y1, state);
  EXPECT_NE(s.highPass1.b1, b1);
}

TEST(AnalogStage, DisabledColourSkipsTheClip) {
  AnalogStage s = Stage(0.0);
  s.analogDisabled = true;
  s.hissOn = false;
  s.levelGain = 4.0;
  std::vector<double> x(2048, 0.9);
  s.Process(x.data(), 2048);
  EXPECT_GT(x[10], 1.0) << "no final clip while the colour is off";
  s.analogDisabled = false;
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
  for (const Case& c : {Case{false, true, 1.0}, Case{false, false, 3.0}, Case{true, true, 0.5}, Case{true, false, 1.0}}) {
    AnalogStage pa = Stage(-0.03), pb = Stage(0.07), sa = pa, sb = pb;
    for (AnalogStage* s : {&pa, &pb, &sa, &sb}) {
      s->analogDisabled = c.analogDisabled;
      s->hissOn = c.hissOn;
      s->levelGain = c.level;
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
