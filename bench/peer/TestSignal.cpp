#include "bench/peer/TestSignal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace vorlak::peer {

namespace {

// A plain LCG: the same numbers on every compiler and library, unlike std::uniform_real_distribution.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state(seed) {}
  double Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(static_cast<std::int32_t>(state)) * (1.0 / 2147483648.0);
  }

 private:
  std::uint32_t state;
};

}  // namespace

StereoSignal DrumLikeSignal(double sampleRate, double seconds, double peakDb) {
  StereoSignal s;
  s.sampleRate = sampleRate;
  const auto frames = static_cast<size_t>(std::llround(sampleRate * seconds));
  s.left.resize(frames);
  s.right.resize(frames);

  constexpr double kPeriod = 0.25;   // seconds between hits
  constexpr double kBassHz = 55.0;   // the low sine under the hits
  constexpr double kBassLevel = 0.3;  // relative to the accented hit before scaling
  const auto period = static_cast<size_t>(std::llround(sampleRate * kPeriod));
  Noise noiseL(0x5eed1234u), noiseR(0x0badcafeu);
  // A one-pole low-pass on the accented hits makes them kick-like (energy low), the others stay bright.
  double lowL = 0.0, lowR = 0.0;
  const double lowCoef = 1.0 - std::exp(-2.0 * std::numbers::pi * 300.0 / sampleRate);

  for (size_t i = 0; i < frames; ++i) {
    const size_t hit = i / period;
    const double t = static_cast<double>(i % period) / sampleRate;  // time since the hit
    const bool accent = hit % 2 == 0;
    const double envelope = accent ? std::exp(-t / 0.060) : 0.55 * std::exp(-t / 0.025);
    const double nl = noiseL.Next(), nr = noiseR.Next();
    lowL += lowCoef * (nl - lowL);
    lowR += lowCoef * (nr - lowR);
    // The low-passed noise is about a quarter of the full-band level; 3.5 brings the kick back up.
    const double hitL = envelope * (accent ? 3.5 * lowL + 0.3 * nl : nl);
    const double hitR = envelope * (accent ? 3.5 * lowR + 0.3 * nr : nr);
    const double bass = kBassLevel * std::sin(2.0 * std::numbers::pi * kBassHz * static_cast<double>(i) / sampleRate);
    s.left[i] = bass + hitL;
    s.right[i] = bass + hitR;
  }

  double peak = 0.0;
  for (size_t i = 0; i < frames; ++i) peak = std::max({peak, std::fabs(s.left[i]), std::fabs(s.right[i])});
  const double gain = peak > 0 ? std::pow(10.0, peakDb / 20.0) / peak : 0.0;
  for (size_t i = 0; i < frames; ++i) {
    s.left[i] *= gain;
    s.right[i] *= gain;
  }
  return s;
}

double PeakDb(const std::vector<double>& left, const std::vector<double>& right) {
  double peak = 0.0;
  for (double v : left) peak = std::max(peak, std::fabs(v));
  for (double v : right) peak = std::max(peak, std::fabs(v));
  return peak > 0 ? 20.0 * std::log10(peak) : -std::numeric_limits<double>::infinity();
}

}  // namespace vorlak::peer
