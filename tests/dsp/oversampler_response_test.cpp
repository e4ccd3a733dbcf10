// What the half-band cascades do to a signal.
#include "dsp/PolyphaseOversampler.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

auto Copy(int channels) {
  return [channels](double** in, double** out, int n) {
    for (int c = 0; c < channels; ++c)
      for (int k = 0; k < n; ++k) out[c][k] = in[c][k];
  };
}

// A plain model of the cascade, one section at a time, written from the filter
// description: sections with even index form path 0, odd index path 1; up
// emits path 0 then path 1; down feeds the later sample to path 0.
class ReferenceStage {
 public:
  explicit ReferenceStage(const std::vector<double>& coefficients) {
    for (size_t i = 0; i < coefficients.size(); ++i) (i % 2 == 0 ? path0 : path1).push_back({coefficients[i]});
  }
  void Up(double s, double& first, double& second) {
    first = Run(path0, s);
    second = Run(path1, s);
  }
  double Down(double earlier, double later) { return 0.5 * (Run(path0, later) + Run(path1, earlier)); }

 private:
  struct Section {
    double a, x = 0.0, y = 0.0;
  };
  static double Run(std::vector<Section>& path, double s) {
    for (Section& sec : path) {
      const double out = sec.a * (s - sec.y) + sec.x;
      sec.x = s;
      sec.y = out;
      s = out;
    }
    return s;
  }
  std::vector<Section> path0, path1;
};

const std::vector<std::vector<double>> kCoefficientTable = {
    {0.036681502163648017, 0.13654762463195794, 0.27463175937945444, 0.4231386174365671, 0.5610986978791953,
     0.6775400499741618, 0.769741833863227, 0.8398896248496389, 0.892260818003879, 0.9315419599631839,
     0.9620945483780842, 0.9878163707328959},
    {0.04189399199765617, 0.168903482439952, 0.39056077292116603, 0.7438957482684793},
    {0.05574868081130205, 0.24305119574153072, 0.646699131192682},
    {0.10717745346023573, 0.5309143535450456},
};

// Up through `exponent` stages, a callback that squares (so that the high-rate
// signal matters), then down: one host sample at a time.
std::vector<double> ReferenceRun(int exponent, const std::vector<double>& x) {
  std::vector<ReferenceStage> up, down;
  for (int s = 0; s < exponent; ++s) {
    up.emplace_back(kCoefficientTable[s]);
    down.emplace_back(kCoefficientTable[s]);
  }
  std::vector<double> y;
  for (double sample : x) {
    std::vector<double> hi{sample};
    for (int s = 0; s < exponent; ++s) {
      std::vector<double> next(hi.size() * 2);
      for (size_t i = 0; i < hi.size(); ++i) up[s].Up(hi[i], next[2 * i], next[2 * i + 1]);
      hi = next;
    }
    for (double& v : hi) v = v * v;
    for (int s = exponent - 1; s >= 0; --s) {
      std::vector<double> next(hi.size() / 2);
      for (size_t i = 0; i < next.size(); ++i) next[i] = down[s].Down(hi[2 * i], hi[2 * i + 1]);
      hi = next;
    }
    y.push_back(hi[0]);
  }
  return y;
}

// Three different channels: two run side by side, the third alone; each must
// match the model on its own.
TEST(OversamplerResponse, MatchesSectionBySectionModel) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  std::vector<std::vector<double>> x(3, std::vector<double>(2000));
  for (auto& channel : x)
    for (double& v : channel) v = d(rng);

  for (int exponent = 1; exponent <= 4; ++exponent) {
    SCOPED_TRACE(exponent);
    PolyphaseOversampler os(exponent, true, 3, 3);
    os.Allocate(300);
    auto y = x;
    for (size_t pos = 0; pos < 2000; pos += 300) {
      double* io[3] = {y[0].data() + pos, y[1].data() + pos, y[2].data() + pos};
      const int n = static_cast<int>(std::min<size_t>(300, 2000 - pos));
      os.Process(io, io, n, 3, 3, [](double** in, double** out, int frames) {
        for (int c = 0; c < 3; ++c)
          for (int k = 0; k < frames; ++k) out[c][k] = in[c][k] * in[c][k];
      });
    }
    for (int c = 0; c < 3; ++c) {
      const auto expected = ReferenceRun(exponent, x[c]);
      for (size_t i = 0; i < 2000; ++i) ASSERT_NEAR(y[c][i], expected[i], 1e-14) << "channel " << c << " sample " << i;
    }
  }
}

struct SineFit {
  double amplitude;
  double phase;  // radians, of sin(w n + phase)
  double residualRms;
};

// Least-squares fit over whole periods of a known frequency.
SineFit FitSine(const std::vector<double>& y, size_t from, double cyclesPerSample) {
  double a = 0.0, b = 0.0;
  const size_t m = y.size() - from;
  for (size_t i = from; i < y.size(); ++i) {
    a += y[i] * std::sin(2 * kPi * cyclesPerSample * i);
    b += y[i] * std::cos(2 * kPi * cyclesPerSample * i);
  }
  a *= 2.0 / m;
  b *= 2.0 / m;
  double r = 0.0;
  for (size_t i = from; i < y.size(); ++i) {
    const double e = y[i] - a * std::sin(2 * kPi * cyclesPerSample * i) - b * std::cos(2 * kPi * cyclesPerSample * i);
    r += e * e;
  }
  return {std::hypot(a, b), std::atan2(b, a), std::sqrt(r / m)};
}

// A sine at 48 kHz through up and down (the block function passing its input
// on) comes back as the same sine, at full amplitude, a few samples late.
TEST(OversamplerResponse, SineReturnsDelayedWithItsAmplitude) {
  struct Case {
    int exponent;
    double hz;
    double minDelay, maxDelay;  // in host samples; only checked below 2 kHz
  };
  const Case cases[] = {
      {1, 100, 3.4, 3.6}, {1, 1000, 3.4, 3.6},   {1, 12000, 0, 0}, {1, 20000, 0, 0},
      {2, 100, 4.5, 4.7}, {2, 1000, 4.5, 4.7},   {2, 20000, 0, 0}, {3, 1000, 4.9, 5.1},
      {3, 20000, 0, 0},   {4, 1000, 5.05, 5.25}, {4, 20000, 0, 0},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(testing::Message() << "factor " << (1 << tc.exponent) << ", " << tc.hz << " Hz");
    const double f = tc.hz / 48000.0;
    std::vector<double> x(24000);
    for (size_t i = 0; i < x.size(); ++i) x[i] = 0.8 * std::sin(2 * kPi * f * i);

    PolyphaseOversampler os(tc.exponent, true, 2, 2);
    os.Allocate(480);
    auto left = x, right = x;
    for (size_t pos = 0; pos < x.size(); pos += 480) {
      double* io[2] = {left.data() + pos, right.data() + pos};
      os.Process(io, io, 480, 2, 2, Copy(2));
    }
    EXPECT_EQ(left, right);  // both channels alike

    const SineFit fit = FitSine(left, 12000, f);
    EXPECT_NEAR(fit.amplitude, 0.8, 1e-6);
    EXPECT_LT(fit.residualRms, 1e-9);  // nothing but the sine
    if (tc.hz < 2000) {
      const double delay = -fit.phase / (2 * kPi * f);
      EXPECT_GT(delay, tc.minDelay);
      EXPECT_LT(delay, tc.maxDelay);
    }
  }
}

// Up-sampling leaves no image of the host-rate signal above the host's Nyquist.
TEST(OversamplerResponse, UpsamplingSuppressesImages) {
  for (double hz : {1000.0, 10000.0, 18000.0}) {
    SCOPED_TRACE(hz);
    PolyphaseOversampler os(1, true, 1, 1);
    os.Allocate(480);
    std::vector<double> highRate;
    for (int block = 0; block < 100; ++block) {
      std::vector<double> x(480), y(480);
      for (int i = 0; i < 480; ++i) x[i] = std::sin(2 * kPi * hz / 48000.0 * (block * 480 + i));
      double* in = x.data();
      double* out = y.data();
      os.Process(&in, &out, 480, 1, 1, [&](double** i, double** o, int n) {
        for (int k = 0; k < n; ++k) {
          if (block >= 50) highRate.push_back(i[0][k]);
          o[0][k] = i[0][k];
        }
      });
    }
    EXPECT_NEAR(FitSine(highRate, 0, hz / 96000.0).amplitude, 1.0, 1e-3);
    EXPECT_LT(FitSine(highRate, 0, (48000.0 - hz) / 96000.0).amplitude, 1e-4);  // below -80 dB
  }
}

// Down-sampling keeps what the block function makes above the host's Nyquist
// from folding back into the audible band.
TEST(OversamplerResponse, DownsamplingSuppressesAliases) {
  struct Case {
    int exponent;
    double hz;  // generated at the high rate
  };
  const Case cases[] = {{1, 26000}, {1, 40000}, {2, 30000}, {2, 60000}, {2, 90000}, {3, 150000}, {4, 300000}};
  for (const Case& tc : cases) {
    SCOPED_TRACE(testing::Message() << "factor " << (1 << tc.exponent) << ", " << tc.hz << " Hz");
    const double highRate = 48000.0 * (1 << tc.exponent);
    PolyphaseOversampler os(tc.exponent, true, 1, 1);
    os.Allocate(480);
    std::vector<double> y(48000, 0.0);
    long t = 0;
    for (size_t pos = 0; pos < y.size(); pos += 480) {
      double* out = y.data() + pos;
      double* in = out;
      os.Process(&in, &out, 480, 1, 1, [&](double**, double** o, int n) {
        for (int k = 0; k < n; ++k) o[0][k] = std::sin(2 * kPi * tc.hz / highRate * static_cast<double>(t++));
      });
    }
    double peak = 0.0;
    for (size_t i = 24000; i < y.size(); ++i) peak = std::max(peak, std::fabs(y[i]));
    EXPECT_LT(peak, 1e-4);
  }
}

bool IsSubnormal(double v) { return v != 0.0 && std::fabs(v) < DBL_MIN; }

// Sound, then a long silence: the filter tails die out to exact zero instead of
// creeping through subnormal numbers, and nothing becomes NaN.
TEST(OversamplerResponse, SilenceAfterSoundStaysNormal) {
  for (int exponent = 1; exponent <= 4; ++exponent) {
    SCOPED_TRACE(exponent);
    PolyphaseOversampler os(exponent, true, 2, 2);
    os.Allocate(1024);
    bool subnormalInside = false;
    auto copyAndWatch = [&](double** in, double** out, int n) {
      for (int c = 0; c < 2; ++c)
        for (int k = 0; k < n; ++k) {
          subnormalInside |= IsSubnormal(in[c][k]);
          out[c][k] = in[c][k];
        }
    };
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<double> a(1024), b(1024);
    for (int i = 0; i < 1024; ++i) {
      a[i] = d(rng);
      b[i] = d(rng);
    }
    double* io[2] = {a.data(), b.data()};
    os.Process(io, io, 1024, 2, 2, copyAndWatch);

    double last = 1.0;
    for (int block = 0; block < 400; ++block)  // about 8.5 s at 48 kHz
    {
      std::fill(a.begin(), a.end(), 0.0);
      std::fill(b.begin(), b.end(), 0.0);
      os.Process(io, io, 1024, 2, 2, copyAndWatch);
      for (int i = 0; i < 1024; ++i) {
        ASSERT_FALSE(IsSubnormal(a[i]) || IsSubnormal(b[i])) << "block " << block;
        ASSERT_FALSE(std::isnan(a[i]) || std::isnan(b[i]));
      }
      last = std::fabs(a[1023]) + std::fabs(b[1023]);
    }
    EXPECT_FALSE(subnormalInside);
    EXPECT_EQ(last, 0.0);
  }
}

// A non-finite sample spoils the block it arrives in but not the ones after it.
TEST(OversamplerResponse, RecoversFromNonFiniteInput) {
  for (double bad : {std::nan(""), HUGE_VAL}) {
    PolyphaseOversampler os(2, true, 1, 1);
    std::vector<double> x(256, 0.5);
    x[10] = bad;
    double* io = x.data();
    os.Process(&io, &io, 256, 1, 1, Copy(1));
    std::vector<double> next(256, 0.5);
    for (int block = 0; block < 20; ++block) {
      std::fill(next.begin(), next.end(), 0.5);
      io = next.data();
      os.Process(&io, &io, 256, 1, 1, Copy(1));
      for (double v : next) ASSERT_TRUE(std::isfinite(v));
    }
    EXPECT_NEAR(next.back(), 0.5, 1e-9);
  }
}

}  // namespace
