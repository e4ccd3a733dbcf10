// Test material for the comparison benchmark. Both contenders get the same double-precision stereo
// signal; each converts it to its own sample type before timing starts.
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

// Drum-like material that keeps a limiter or compressor working: decaying noise bursts every 0.25 s
// (accented kick-like hits alternating with shorter, brighter snare-like ones) over a low sine, different
// noise on the two channels, scaled to a peak of `peakDb` dBFS over both channels. Deterministic (fixed
// seeds), so every run and every contender sees the same samples. Four seconds at 48 kHz is 375 blocks of
// 512 frames and a whole number of burst periods, so the signal loops without a seam.
StereoSignal DrumLikeSignal(double sampleRate = 48000.0, double seconds = 4.0, double peakDb = -6.0);

// Peak magnitude over both channels, in dBFS (-inf for silence).
double PeakDb(const std::vector<double>& left, const std::vector<double>& right);

}  // namespace vorlak::peer
