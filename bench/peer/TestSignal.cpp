/*
 * Wraps the shared drum-signal generator as a StereoSignal and measures peak level over both
 * channels.
 */
#include "bench/peer/TestSignal.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tools/signal/DrumSignal.h"

namespace vorlak::peer {

StereoSignal DrumSignal(double sampleRate, double seconds, double peakDb) {
  StereoSignal s;
  s.sampleRate = sampleRate;
  // Frames are rounded to nearest, for example 48000 × 4 = 192000.
  const int frames = static_cast<int>(std::llround(sampleRate * seconds));
  auto channels = vorlak::signal::MakeDrumSignal(2, frames, sampleRate, std::pow(10.0, peakDb / 20.0));
  s.left = std::move(channels[0]);
  s.right = std::move(channels[1]);
  return s;
}

double PeakDb(const std::vector<double>& left, const std::vector<double>& right) {
  double peak = 0.0;
  for (double v : left) peak = std::max(peak, std::fabs(v));
  for (double v : right) peak = std::max(peak, std::fabs(v));
  // All-zero input returns -infinity rather than taking log10 of 0.
  return peak > 0 ? 20.0 * std::log10(peak) : -std::numeric_limits<double>::infinity();
}

}  // namespace vorlak::peer
