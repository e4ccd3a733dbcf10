// Cost of the compressor channel alone, at 48 kHz in 512-frame blocks, on the
// project's drum signal at a level that keeps the gain computer busy in and
// around the knee (and, in mode "All", beyond it).

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "dsp/CompressorChannel.h"
#include "tools/signal/DrumSignal.h"

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 512;
constexpr int kSeconds = 4;
// Peak level: every mode well into reduction.
constexpr double kLevel = 1.0;

// Two channels with the same hits and different noise; the last 0.3 s are silent.
std::vector<std::vector<double>> MakeSignal() {
  return vorlak::signal::MakeDrumSignal(2, kRate * kSeconds, kRate, kLevel);
}

void Configure(CompressorChannel& c, int mode, int kernels = 1) {
  c.SetInstructionSet(kernels == 0 ? InstructionSet::Baseline : InstructionSet::Avx2Fma);
  c.SetSamplingRate(kRate);
  c.SetRatioMode(mode);
  c.SetAttack(1.0 - 2.0 / 6.0);   // "attack" 3 of 1..7
  c.SetRelease(1.0 - 4.0 / 6.0);  // "release" 5 of 1..7
}

void BM_CompressorStereo(benchmark::State& state) {
  const std::vector<std::vector<double>> signal = MakeSignal();
  const std::vector<double>& left = signal[0];
  const std::vector<double>& right = signal[1];
  CompressorChannel a, b;
  Configure(a, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  Configure(b, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  double wl[kBlock], wr[kBlock];
  size_t pos = 0;
  for (auto _ : state) {
    std::memcpy(wl, left.data() + pos, sizeof wl);
    std::memcpy(wr, right.data() + pos, sizeof wr);
    CompressorChannel::ProcessPair(a, wl, b, wr, kBlock);
    benchmark::DoNotOptimize(wl);
    benchmark::DoNotOptimize(wr);
    pos = (pos + kBlock) % (left.size() - kBlock);
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
  state.SetLabel(InstructionSetName(a.GetInstructionSet()));
  state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock * 1e-9,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["ns_per_channel_sample"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBlock * 2 * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Arguments: ratio mode, kernels (0 baseline, 1 AVX2/FMA where the processor has them).
BENCHMARK(BM_CompressorStereo)->ArgsProduct({{0, 3, 4}, {0, 1}});

void BM_CompressorMono(benchmark::State& state) {
  const std::vector<std::vector<double>> signal = MakeSignal();
  const std::vector<double>& left = signal[0];
  CompressorChannel a;
  Configure(a, 0, static_cast<int>(state.range(0)));
  double wl[kBlock];
  size_t pos = 0;
  for (auto _ : state) {
    std::memcpy(wl, left.data() + pos, sizeof wl);
    a.Process(wl, kBlock);
    benchmark::DoNotOptimize(wl);
    pos = (pos + kBlock) % (left.size() - kBlock);
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
  state.SetLabel(InstructionSetName(a.GetInstructionSet()));
  state.counters["ns_per_channel_sample"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBlock * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Argument: kernels, as above.
BENCHMARK(BM_CompressorMono)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
