#pragma once

// The project's deterministic drum-like test signal, shared by the tests, the benchmarks and the
// drum-loop tool: decaying noise bursts with a falling low "kick" tone on top of a steady sine,
// different noise on each channel, and a stretch of silence at the end so that the release, the hiss
// and the high-passes show on their own.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vorlak::signal {

// xorshift64*: small, fixed-seed and the same on every machine.
class TestNoise {
 public:
  explicit TestNoise(uint64_t seed) : s(seed ? seed : 1) {}
  // Uniform in [-1, 1).
  double Next() {
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    const uint64_t r = s * 2685821657736338717ull;
    return static_cast<double>(r >> 11) / 4503599627370496.0 - 1.0;
  }

 private:
  uint64_t s;
};

// `channels` buffers of `frames` samples at `rate`, peak magnitude `level`.
inline std::vector<std::vector<double>> MakeDrumSignal(int channels, int frames, double rate, double level,
                                                       uint64_t seed = 0x5EED2024u) {
  constexpr double kPi = 3.14159265358979323846;
  std::vector<std::vector<double>> out(static_cast<size_t>(channels),
                                       std::vector<double>(static_cast<size_t>(frames), 0.0));
  TestNoise timing(seed);
  const int silentTail = std::min(static_cast<int>(0.3 * rate), frames / 5);
  const int playing = std::max(0, frames - silentTail);

  // Hit times: roughly every 180 to 320 ms, with random strength and decay.
  struct Hit {
    int start;
    double strength, noiseDecay, toneDecay;
  };
  std::vector<Hit> hits;
  for (double t = 0.01; t * rate < playing; t += 0.18 + 0.14 * (0.5 * timing.Next() + 0.5))
    hits.push_back({static_cast<int>(t * rate), 0.35 + 0.65 * (0.5 * timing.Next() + 0.5),
                    0.015 + 0.05 * (0.5 * timing.Next() + 0.5), 0.06 + 0.1 * (0.5 * timing.Next() + 0.5)});

  for (int c = 0; c < channels; ++c) {
    TestNoise noise(seed * 31 + static_cast<uint64_t>(c) + 7);
    std::vector<double>& x = out[static_cast<size_t>(c)];
    for (int i = 0; i < playing; ++i)
      x[static_cast<size_t>(i)] = 0.12 * std::sin(2.0 * kPi * (220.0 + 3.0 * c) * i / rate);
    for (const Hit& h : hits) {
      const int length = std::min(playing - h.start, static_cast<int>(0.5 * rate));
      for (int k = 0; k < length; ++k) {
        const double t = k / rate;
        const double tone = std::sin(2.0 * kPi * (55.0 + 90.0 * std::exp(-t / 0.03)) * t) * std::exp(-t / h.toneDecay);
        const double burst = noise.Next() * std::exp(-t / h.noiseDecay);
        x[static_cast<size_t>(h.start + k)] += h.strength * (0.6 * tone + 0.5 * burst);
      }
    }
  }

  double peak = 0.0;
  for (const auto& ch : out)
    for (double v : ch) peak = std::max(peak, std::fabs(v));
  if (peak > 0.0)
    for (auto& ch : out)
      for (double& v : ch) v *= level / peak;
  return out;
}

}  // namespace vorlak::signal
