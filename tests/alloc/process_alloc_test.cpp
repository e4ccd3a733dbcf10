#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "support/DrumSound.h"
#include "support/PluginDriver.h"

// operator new below allocates with malloc, so free is the matching release.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Counts every allocation made while counting is switched on, on any thread; and runs a hook once,
// at the next allocation after it is set (the moment a preparation is under way).
namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
std::atomic<void (*)()> atNextAllocation{nullptr};
}  // namespace

void* operator new(std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void (*hook)() = atNextAllocation.exchange(nullptr)) hook();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace ParamIndex;
using vorlak::test::DrumSound;
using vorlak::test::PluginDriver;

TEST(RealTime, SteadyStateProcessingAllocatesNothing) {
  struct Case {
    const char* what;
    double rate;
    int block;
    int oversampling;
    bool autoModes;
    int channels;
  };
  const Case cases[] = {
      {"48 kHz Auto", 48000, 512, 0, false, 2},
      {"48 kHz 8x, automatic gain and gain reduction", 48000, 512, 3, true, 2},
      {"44.1 kHz 2x mono", 44100, 64, 1, true, 1},
      {"192 kHz factor 1", 192000, 1024, 0, true, 2},
  };
  for (const Case& c : cases) {
    PluginDriver d(c.rate, c.block);
    d.Set(Oversampling, c.oversampling);
    if (c.autoModes) {
      // The attack/release analyser is left out: its histories may grow towards their cap for a
      // long while, which is allowed; its own tests show it stops allocating at the cap.
      d.Set(AutoGain, 1.0);
      d.Set(AutoGR, 1.0);
    }
    // About a second of drums, whole blocks of it, played round and round.
    const int loopBlocks = static_cast<int>(c.rate) / c.block;
    const std::vector<std::vector<double>> loop = DrumSound(c.channels, loopBlocks * c.block, c.rate, 0.7);
    std::vector<std::vector<double>> in(static_cast<size_t>(c.channels),
                                        std::vector<double>(static_cast<size_t>(c.block))),
        out = in;
    int next = 0;
    auto nextBlock = [&] {
      const long from = static_cast<long>(next) * c.block;
      for (size_t ch = 0; ch < in.size(); ++ch)
        std::copy(loop[ch].begin() + from, loop[ch].begin() + from + c.block, in[ch].begin());
      next = (next + 1) % loopBlocks;
    };
    // Warm up: the first block prepares, and the analyser's histories grow to their cap over a
    // window's worth of sound.
    for (int i = 0; i < static_cast<int>(2 * c.rate / c.block) + 4; ++i) {
      nextBlock();
      d.Process(in, out, c.block);
    }

    allocations.store(0);
    counting.store(true);
    for (int i = 0; i < 200; ++i) {
      nextBlock();
      d.Process(in, out, c.block);
      if (i == 100) d.Set(Ratio, 2.0);  // a deferred DSP change is applied without allocating
    }
    counting.store(false);
    EXPECT_EQ(allocations.load(), 0) << c.what;
  }
}

// A change of "oversampling" from another thread can arrive while a block is preparing the chain for
// the change before it. Here it arrives at the preparation's first allocation, after the choice was
// read: the flag it raises must survive, so that the next block prepares again for the new choice.
namespace {
PluginDriver* racing = nullptr;
}  // namespace

TEST(Preparation, AChoiceMadeWhileTheChainPreparesIsNotLost) {
  PluginDriver d(48000, 64);
  std::vector<std::vector<double>> in(2, std::vector<double>(64, 0.0)), out = in;
  d.Process(in, out, 64);
  ASSERT_EQ(d.plugin->OversamplingRatio(), 4);

  d.Set(Oversampling, 3.0);  // 8x
  racing = &d;
  atNextAllocation.store([] { racing->Set(Oversampling, 1.0); });  // 2x, while 8x is being prepared
  d.Process(in, out, 64);
  ASSERT_EQ(atNextAllocation.load(), nullptr) << "the block prepared";
  d.Process(in, out, 64);
  EXPECT_EQ(d.Get(Oversampling), 1.0);
  EXPECT_EQ(d.plugin->OversamplingRatio(), 2) << "the chain runs at the factor the parameter shows";
  EXPECT_EQ(d.plugin->Chain().OversamplingFactor(), 2);
  racing = nullptr;
}
