// Per-block work on the audio thread allocates nothing: the analyser once its
// histories reached their cap, the meters and the oversampler always.
#include "dsp/AttackReleaseAnalyzer.h"
#include "dsp/AutoGain.h"
#include "dsp/PolyphaseOversampler.h"
#include "support/Noise.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

namespace {
thread_local long allocationCount = 0;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORLAK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VORLAK_SANITIZED 1
#endif
#endif

// Sanitizers bring their own allocator and check that every block is released
// the way it was obtained; replacing part of it would trip those checks, so the
// counting is left to the plain build there.
#ifndef VORLAK_SANITIZED
// Weak, so that another counting allocator linked into the same test program
// takes precedence without a clash; the tests then notice and skip.
__attribute__((weak)) void* operator new(std::size_t n) {
  ++allocationCount;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
__attribute__((weak)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((weak)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace {

class Allocations {
 public:
  Allocations() : start(allocationCount) {}
  long Count() const { return allocationCount - start; }

 private:
  long start;
};

bool CountingWorks() {
  void* (*volatile allocate)(std::size_t) = &::operator new;
  Allocations a;
  void* p = allocate(16);
  ::operator delete(p);
  return a.Count() == 1;
}

#define REQUIRE_COUNTING() \
  if (!CountingWorks()) GTEST_SKIP() << "another allocation counter is linked in"

using vorlak::test::Noise;

TEST(AnalyserAllocation, NoneOnceHistoriesAreFull) {
  REQUIRE_COUNTING();
  AttackReleaseAnalyzer a(48000, 256);
  auto left = Noise(4096, 1), right = Noise(4096, 2);
  double* ch[2] = {left.data(), right.data()};
  for (int i = 0; i < 10; ++i) a.Process(ch, 2, 4096);
  ASSERT_EQ(a.GetRiseTimes().size(), 256);
  ASSERT_EQ(a.GetFallTimes().size(), 256);

  Allocations counted;
  for (int block = 0; block < 200; ++block) {
    double* p[2] = {left.data() + (block % 60) * 64, right.data() + (block % 60) * 64};
    a.Process(p, 2, 64);
  }
  // A reset keeps the storage: refilling costs nothing either.
  a.RequestHistoryReset();
  for (int i = 0; i < 10; ++i) a.Process(ch, 2, 4096);
  // So does a full reset.
  a.Reset();
  for (int i = 0; i < 10; ++i) a.Process(ch, 2, 4096);
  EXPECT_EQ(counted.Count(), 0);

  // Copies into vectors with room enough allocate nothing.
  std::vector<double> rise, fall;
  rise.reserve(256);
  fall.reserve(256);
  Allocations copying;
  a.CopyHistories(rise, fall);
  EXPECT_EQ(copying.Count(), 0);
  EXPECT_EQ(rise.size(), 256u);
}

TEST(AnalyserAllocation, MetersAllocateNothing) {
  REQUIRE_COUNTING();
  AutoGainVU meter(18.0, -60.0);
  meter.Prepare(48000);
  meter.SetNumChannels(2);
  auto left = Noise(8192, 3), right = Noise(8192, 4);
  double* ch[2] = {left.data(), right.data()};
  Allocations counted;
  for (int n : {1, 64, 8192, 0}) meter.Process(ch, n);
  EXPECT_EQ(counted.Count(), 0);
}

TEST(AnalyserAllocation, OversamplerProcessAllocatesNothing) {
  REQUIRE_COUNTING();
  auto left = Noise(8192, 5), right = Noise(8192, 6);
  for (int exponent = 0; exponent <= 4; ++exponent) {
    SCOPED_TRACE(exponent);
    PolyphaseOversampler os(exponent, true, 2, 2);
    os.Allocate(4096);
    double* io[2] = {left.data(), right.data()};
    Allocations counted;
    for (int n : {1, 512, 4096, 8192})  // the last one beyond the buffers
      os.Process(io, io, n, 2, 2, [](double** in, double** out, int frames) {
        for (int c = 0; c < 2; ++c)
          for (int k = 0; k < frames; ++k) out[c][k] = 0.5 * in[c][k];
      });
    EXPECT_EQ(counted.Count(), 0);
  }
}

}  // namespace
