// Test material for the comparison benchmark: the project's own drum signal (tools/signal/DrumSignal.h,
// the one the tests and the other benchmarks use), as one stereo pair. Both contenders get the same
// double-precision samples; each converts them to its own sample type before timing starts.
#pragma once

#include <cstddef>
#include <vector>

namespace vorlak::peer {

struct StereoSignal {
  double sampleRate = 48000.0;
  std::vector<double> left;
  std::vector<double> right;
  std::size_t Frames() const { return left.size(); }
};

// vorlak::signal::MakeDrumSignal for two channels: decaying noise bursts with a falling low tone every
// 180 to 320 ms over a steady sine, different noise on each channel, the last 0.3 s silent, scaled to a
// peak of `peakDb` dBFS over both channels. Deterministic (fixed seeds), so every run and every
// contender sees the same samples. Four seconds at 48 kHz is 375 blocks of 512 frames.
StereoSignal DrumSignal(double sampleRate = 48000.0, double seconds = 4.0, double peakDb = -6.0);

// Peak magnitude over both channels, in dBFS (-inf for silence).
double PeakDb(const std::vector<double>& left, const std::vector<double>& right);

}  // namespace vorlak::peer
