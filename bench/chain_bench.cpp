// The whole chain as a host drives it: 48 kHz stereo, 512-frame blocks, 64-bit buffers. The
// "x_realtime" counter is seconds of audio processed per CPU second.
#include <benchmark/benchmark.h>

#include "support/DrumSound.h"
#include "support/PluginDriver.h"

using namespace ParamIndex;
using vorlak::test::DrumSound;
using vorlak::test::PluginDriver;

static void WholeChain(benchmark::State& state) {
  const int choice = static_cast<int>(state.range(0));
  constexpr int kBlock = 512;
  constexpr double kRate = 48000.0;
  PluginDriver d(kRate, kBlock);
  d.Set(Oversampling, choice);
  // Drums throughout, no silent stretch: every block costs what a playing track costs.
  const std::vector<std::vector<double>> loop = DrumSound(2, kBlock * 94, kRate, 0.7);
  std::vector<std::vector<double>> in(2, std::vector<double>(kBlock)), out = in;
  size_t position = 0;
  for (int i = 0; i < 8; ++i) d.Process(in, out, kBlock);  // prepared, settled
  for (auto _ : state) {
    for (size_t c = 0; c < in.size(); ++c)
      std::copy(loop[c].begin() + static_cast<long>(position), loop[c].begin() + static_cast<long>(position) + kBlock,
                in[c].begin());
    position = (position + kBlock) % loop[0].size();
    d.Process(in, out, kBlock);
    benchmark::DoNotOptimize(out[0].data());
  }
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / kRate, benchmark::Counter::kIsRate);
  state.SetLabel(choice == 0 ? "Auto (4x)" : choice == 1 ? "2x" : choice == 2 ? "4x" : "8x");
}
BENCHMARK(WholeChain)->Arg(0)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
