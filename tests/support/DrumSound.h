#pragma once
// The project's drum signal for tests and benchmarks that need sound up to their last frame. The
// shared generator ends with a silent tail of at most a fifth of its length; a quarter more is
// generated and the tail cut off.

#include <vector>

#include "tools/signal/DrumSignal.h"

namespace vorlak::test {

inline std::vector<std::vector<double>> DrumSound(int channels, int frames, double rate, double level) {
  std::vector<std::vector<double>> x = signal::MakeDrumSignal(channels, frames + frames / 4 + 1, rate, level);
  for (auto& channel : x) channel.resize(static_cast<size_t>(frames));
  return x;
}

}  // namespace vorlak::test
