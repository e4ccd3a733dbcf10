// The analog stage's building blocks held to their defining formulas: the
// high-pass with its single-precision corner ratio, the noise words, the
// cookbook low shelves and what the emphasis pairs do around the saturator.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "dsp/AnalogStage.h"

namespace {

struct Corner {
  double f;
  int rate;
};

TEST(AnalogOnePole, HighPassUsesASinglePrecisionCornerRatio) {
  const Corner corners[] = {{2.55, 44100}, {3.5, 48000}, {3.0, 384000}, {2.95, 8000}, {3.45, 176400}};
  int differsFromDouble = 0;
  for (const Corner& c : corners) {
    OnePoleFilter hp;
    hp.SetHighPass(c.f, c.rate);
    const double q = static_cast<double>(static_cast<float>(c.f) / static_cast<float>(c.rate));
    const double b = std::exp(-2.0 * 3.141592653589793 * q);
    EXPECT_EQ(hp.GetB1(), b) << c.f << " Hz at " << c.rate;
    EXPECT_EQ(hp.GetA0(), 0.5 * (1.0 + b));
    EXPECT_EQ(hp.GetA1(), -0.5 * (1.0 + b));
    differsFromDouble += hp.GetB1() != std::exp(-2.0 * 3.141592653589793 * (c.f / c.rate));
  }
  // The single-precision ratio is audible in the coefficients, not a no-op.
  EXPECT_GT(differsFromDouble, 0);
}

TEST(AnalogOnePole, StepAddsTheOffsetAndSumsInOrder) {
  OnePoleFilter hp;
  hp.SetCoefficients(0.75, -0.5, 0.25);
  const double y0 = hp.Step(1.0);
  EXPECT_EQ(y0, (1.0 + 1e-23) * 0.75 + -0.5 * 0.0 + 0.25 * 0.0);
  EXPECT_EQ(hp.GetLastInput(), 1.0 + 1e-23);
  const double y1 = hp.Step(0.0);
  EXPECT_EQ(y1, 1e-23 * 0.75 + -0.5 * (1.0 + 1e-23) + 0.25 * y0);
  EXPECT_EQ(hp.GetLastOutput(), y1);
}

TEST(AnalogOnePole, ResetSilencesTheStateAndKeepsTheCoefficients) {
  OnePoleFilter hp;
  hp.SetHighPass(3.0, 48000);
  const double first = hp.Step(0.5);
  hp.Step(-0.25);
  hp.Reset();
  EXPECT_EQ(hp.GetLastInput(), 0.0);
  EXPECT_EQ(hp.GetLastOutput(), 0.0);
  EXPECT_EQ(hp.Step(0.5), first);
}

TEST(AnalogOnePole, HighPassRemovesDirectCurrent) {
  OnePoleFilter hp;
  hp.SetHighPass(3.0, 48000);
  double y = 0.0;
  for (int i = 0; i < 48000 * 2; ++i) y = hp.Step(1.0);
  EXPECT_LT(std::fabs(y), 1e-9);  // 2 s against a 53 ms time constant
}

TEST(AnalogHiss, WordsRunFromTheFixedStart) {
  HissNoise n;
  EXPECT_EQ(HissNoise::GetScale(), 4.656612873077393e-10f);
  const double expected[] = {-271733879.0, 2018915345.0, 1765077162.0, 52378845.0, -1642811957.0};
  for (const double e : expected) EXPECT_EQ(n.Step(), e);
  // Reset starts the words over.
  n.Reset();
  for (const double e : expected) EXPECT_EQ(n.Step(), e);
}

struct ShelfCase {
  double f0, gainDb, slope;
};

std::complex<double> Response(const LowShelf& s, double f, int rate) {
  const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f / rate);
  return (s.GetB0() + s.GetB1() * z1 + s.GetB2() * z1 * z1) / (1.0 + s.GetA1() * z1 + s.GetA2() * z1 * z1);
}

// Any form of the cookbook shelf has these: the full gain at 0 Hz, none at
// Nyquist, half of it (in dB) at the shelf frequency.
TEST(AnalogLowShelf, MatchesTheCookbookResponse) {
  const ShelfCase shelves[] = {{120, 10, 1.4}, {850, 6, 0.4}, {120, -10, 1.4}, {850, -6, 0.4}};
  for (const int rate : {8000, 44100, 48000, 192000})
    for (const ShelfCase& c : shelves) {
      LowShelf s;
      s.Design(c.f0, c.gainDb, c.slope, rate);
      SCOPED_TRACE(testing::Message() << c.f0 << " Hz " << c.gainDb << " dB at " << rate);
      EXPECT_NEAR(std::abs(Response(s, 0.0, rate)), std::pow(10.0, c.gainDb / 20.0), 1e-9);
      EXPECT_NEAR(std::abs(Response(s, rate / 2.0, rate)), 1.0, 1e-9);
      EXPECT_NEAR(20.0 * std::log10(std::abs(Response(s, c.f0, rate))), c.gainDb / 2.0, 1e-9);
    }
}

TEST(AnalogLowShelf, StepsTheDifferenceEquationAndKeepsStateOnRedesign) {
  LowShelf s;
  s.Design(120, 10, 1.4, 48000);
  std::vector<double> h(3, 0.0);
  h[0] = 1.0;
  s.Process(h.data(), 3);
  EXPECT_NEAR(h[0], s.GetB0(), 1e-15);
  EXPECT_NEAR(h[1], s.GetB1() - s.GetA1() * h[0], 1e-15);
  EXPECT_NEAR(h[2], s.GetB2() - s.GetA1() * h[1] - s.GetA2() * h[0], 1e-15);
  const double y1 = s.GetY1();
  s.Design(120, 10, 1.4, 96000);
  EXPECT_EQ(s.GetY1(), y1);

  // Reset: the impulse response starts over with the new design.
  s.Reset();
  EXPECT_EQ(s.GetX1(), 0.0);
  EXPECT_EQ(s.GetX2(), 0.0);
  EXPECT_EQ(s.GetY1(), 0.0);
  EXPECT_EQ(s.GetY2(), 0.0);
  EXPECT_EQ(s.Step(1.0), s.GetB0());
}

// The de-emphasis shelves are the exact inverses of the pre-emphasis ones, so
// for a signal small enough that the saturator is linear the pair leaves only
// FastTanh's slope at 0.
TEST(AnalogEmphasis, PairsCancelAroundTheSaturatorForSmallSignals) {
  for (const int rate : {44100, 96000}) {
    EmphasisShelves e(rate);
    EXPECT_EQ(e.GetSamplingRate(), rate);
    std::vector<double> x(4096);
    for (size_t i = 0; i < x.size(); ++i) x[i] = 1e-9 * (std::sin(i * 0.01) + 0.5 * std::sin(i * 0.31));
    std::vector<double> y = x;
    e.Process(y.data(), static_cast<int>(y.size()));
    const double slope = 0.773062670268356 / 0.795956503022967;
    for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(y[i], slope * x[i], 1e-9 * 1e-6) << i;
  }
}

// At every rate from 1 Hz the four shelves are stable filters with finite coefficients: a corner
// that the rate cannot carry (at or above half of it) is held below half the rate rather than
// wrapped round. Where the voiced corner lies well below half the rate, the design is unchanged, and
// the pairs still cancel (each de-emphasis shelf the inverse of its pre-emphasis one).
TEST(AnalogEmphasis, EveryRateFromOneHertzGetsStableShelves) {
  const ShelfCase shelves[] = {{120, 10, 1.4}, {850, 6, 0.4}, {120, -10, 1.4}, {850, -6, 0.4}};
  std::vector<int> rates;
  for (int rate = 1; rate <= 4000; ++rate) rates.push_back(rate);
  for (int rate : {8000, 44100, 48000, 192000, 768000, 3072000, 268435455}) rates.push_back(rate);
  std::string unstable, changed;
  for (int rate : rates) {
    const EmphasisShelves e(rate);
    for (int i = 0; i < 4; ++i) {
      const LowShelf& s = e.GetSection(i);
      const bool finite = std::isfinite(s.GetB0()) && std::isfinite(s.GetB1()) && std::isfinite(s.GetB2()) &&
                          std::isfinite(s.GetA1()) && std::isfinite(s.GetA2());
      // Both poles of 1 + a1 z^-1 + a2 z^-2 inside the unit circle.
      const bool stable = std::fabs(s.GetA2()) < 1.0 && std::fabs(s.GetA1()) < 1.0 + s.GetA2();
      if (!finite || !stable) unstable += " " + std::to_string(rate) + "/" + std::to_string(i);
      if (shelves[i].f0 < 0.4 * rate) {
        LowShelf voiced;
        voiced.Design(shelves[i].f0, shelves[i].gainDb, shelves[i].slope, rate);
        if (voiced.GetB0() != s.GetB0() || voiced.GetA1() != s.GetA1() || voiced.GetA2() != s.GetA2())
          changed += " " + std::to_string(rate) + "/" + std::to_string(i);
      }
    }
    // Where corners are held, each pair still brings 0 Hz back to unity. (At high rates the check
    // itself loses precision: the shelves' poles crowd 0 Hz.)
    for (int i = 0; i < 2 && rate <= 4000; ++i) {
      const std::complex<double> pair = Response(e.GetSection(i), 0.0, rate) * Response(e.GetSection(i + 2), 0.0, rate);
      if (std::abs(std::abs(pair) - 1.0) > 1e-9) changed += " pair " + std::to_string(rate) + "/" + std::to_string(i);
    }
  }
  EXPECT_EQ(unstable, "") << "rate/section";
  EXPECT_EQ(changed, "") << "rate/section";
}

TEST(AnalogEmphasis, RateChangeRedesignsKeepingStatesAndResetSilences) {
  std::vector<double> x(512);
  for (size_t i = 0; i < x.size(); ++i) x[i] = 0.3 * std::sin(i * 0.05);
  EmphasisShelves moved(44100);
  const EmphasisShelves fresh(96000);
  std::vector<double> y = x;
  moved.Process(y.data(), static_cast<int>(y.size()));
  const double state = moved.GetSection(2).GetY1();
  moved.SetSamplingRate(96000);
  EXPECT_EQ(moved.GetSamplingRate(), 96000);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(moved.GetSection(i).GetB0(), fresh.GetSection(i).GetB0()) << i;
    EXPECT_EQ(moved.GetSection(i).GetA1(), fresh.GetSection(i).GetA1()) << i;
  }
  EXPECT_EQ(moved.GetSection(2).GetY1(), state);

  moved.Reset();
  EmphasisShelves reference(96000);
  std::vector<double> a = x, b = x;
  moved.Process(a.data(), static_cast<int>(a.size()));
  reference.Process(b.data(), static_cast<int>(b.size()));
  EXPECT_EQ(a, b);
}

// Zeros in, hiss off, colour on: the shaper's fixed offset (0 does not map
// exactly to 0) is what comes out first, and the second high-pass then takes
// it away.
TEST(AnalogStageOffset, SilenceLeavesTheShaperOffsetWhichTheHighPassRemoves) {
  AnalogStage s(0.0, 1, 18.0, 3.1622776601691746e-6);
  s.SetSamplingRate(48000);
  s.SetHissEnabled(false);
  std::vector<double> x(48000 * 2, 0.0);
  s.Process(x.data(), static_cast<int>(x.size()));
  const double g = FastTanh(0.5);
  const double shaped = ((g + g - 1.0) + 0.07576568547998053) * 1.25458;
  EXPECT_NEAR(shaped / 1.25458, 4.87e-5, 0.01e-5);
  EXPECT_NEAR(x[0], shaped * s.GetHighPass2().GetA0() * s.GetMakeupGain(), 1e-12);
  EXPECT_LT(std::fabs(x.back()), 1e-12);
}

}  // namespace
