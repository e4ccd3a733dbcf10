// Cost of the compressor channel alone, at 48 kHz in 512-frame blocks, on a
// drum-like test signal that keeps the gain computer busy in and around the knee.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dsp/CompressorChannel.h"

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 512;
constexpr int kSeconds = 4;

// Decaying noise bursts (kick-like and hat-like) over a quiet bed, different
// on the two channels, at levels that drive the compressor well into reduction.
std::vector<double> MakeSignal(std::uint32_t seed)
{
    std::vector<double> s(static_cast<size_t>(kRate) * kSeconds);
    std::uint32_t r = seed;
    auto noise = [&r] {
        r = r * 1664525u + 1013904223u;
        return static_cast<double>(static_cast<std::int32_t>(r)) * (1.0 / 2147483648.0);
    };
    for (size_t i = 0; i < s.size(); ++i)
    {
        const double t = static_cast<double>(i % (kRate / 4)) / kRate; // a hit every 250 ms
        const double hit = (i / (kRate / 4)) % 2 == 0 ? 0.9 : 0.4;
        s[i] = hit * std::exp(-t * 18.0) * std::sin(2.0 * M_PI * 60.0 * t) +
               0.25 * std::exp(-t * 60.0) * noise() + 0.02 * noise();
    }
    return s;
}

void Configure(CompressorChannel& c, int mode)
{
    c.SetSamplingRate(kRate);
    c.SetRatioMode(mode);
    c.SetAttack(1.0 - 2.0 / 6.0);  // "attack" 3 of 1..7
    c.SetRelease(1.0 - 4.0 / 6.0); // "release" 5 of 1..7
}

void BM_CompressorStereo(benchmark::State& state)
{
    const std::vector<double> left = MakeSignal(1);
    const std::vector<double> right = MakeSignal(2);
    CompressorChannel a, b;
    Configure(a, static_cast<int>(state.range(0)));
    Configure(b, static_cast<int>(state.range(0)));
    double wl[kBlock], wr[kBlock];
    size_t pos = 0;
    for (auto _ : state)
    {
        std::memcpy(wl, left.data() + pos, sizeof wl);
        std::memcpy(wr, right.data() + pos, sizeof wr);
        CompressorChannel::ProcessPair(a, wl, b, wr, kBlock);
        benchmark::DoNotOptimize(wl);
        benchmark::DoNotOptimize(wr);
        pos = (pos + kBlock) % (left.size() - kBlock);
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.counters["ns_per_frame"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kBlock * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["ns_per_channel_sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kBlock * 2 * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CompressorStereo)->Arg(0)->Arg(3)->Arg(4);

void BM_CompressorMono(benchmark::State& state)
{
    const std::vector<double> left = MakeSignal(1);
    CompressorChannel a;
    Configure(a, 0);
    double wl[kBlock];
    size_t pos = 0;
    for (auto _ : state)
    {
        std::memcpy(wl, left.data() + pos, sizeof wl);
        a.Process(wl, kBlock);
        benchmark::DoNotOptimize(wl);
        pos = (pos + kBlock) % (left.size() - kBlock);
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.counters["ns_per_channel_sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kBlock * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CompressorMono);

} // namespace

BENCHMARK_MAIN();
