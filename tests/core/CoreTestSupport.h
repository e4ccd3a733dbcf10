#pragma once
// What the plug-in tests in this folder share: channel buffers, and a signal run through the
// driver block by block.

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/PluginDriver.h"

namespace vorlak::test {

using Buffers = std::vector<std::vector<double>>;

inline Buffers Stereo(const std::vector<double>& x) { return {x, x}; }
inline Buffers Silence(int channels, int frames) {
  return Buffers(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(frames), 0.0));
}

// Runs `signal` through the driver in blocks of `block` frames, returning the output.
inline Buffers RunBlocks(PluginDriver& d, const Buffers& signal, int block, bool playing = true) {
  const int frames = static_cast<int>(signal[0].size());
  const int channels = static_cast<int>(signal.size());
  Buffers out = Silence(channels, frames);
  for (int offset = 0; offset < frames; offset += block) {
    const int n = std::min(block, frames - offset);
    Buffers in(static_cast<size_t>(channels)), o = Silence(channels, n);
    for (int c = 0; c < channels; ++c) in[c].assign(signal[c].begin() + offset, signal[c].begin() + offset + n);
    d.Process(in, o, n, playing);
    for (int c = 0; c < channels; ++c) std::copy(o[c].begin(), o[c].end(), out[c].begin() + offset);
  }
  return out;
}

inline double Rms(const std::vector<double>& x) {
  double sum = 0.0;
  for (double v : x) sum += v * v;
  return std::sqrt(sum / static_cast<double>(x.size()));
}

}  // namespace vorlak::test
