// Allocations and locks on the audio thread during steady-state process calls, counted by the
// host itself: this program puts its own malloc family, operator new and pthread_mutex_lock in
// front of the C library's, so every call the loaded module makes lands here first, and counts
// those made on the audio thread while a process call runs.
//
// What is allowed, and how: the first blocks after a set-up or an oversampling change prepare the
// chain and may allocate; they are processed before counting starts, or (for a change in the
// middle) counted apart as the preparation block. The attack/release analyser's queues (its RMS
// window and its rise and fall histories) grow by doubling up to their cap of one second of
// entries: an allocation of exactly one doubling step (64 doubles times a power of two, or the cap)
// is counted apart as history growth, each of the three queues taking at most one step of each size
// (until a preparation makes a new analyser, whose queues grow again). Everything else on the audio
// thread is a fault.

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <malloc.h>
#include <map>
#include <new>
#include <thread>

#include "StrictHost.h"
#include "platform/loop/LoopPump.h"

// The C library's own entry points, which the ones below hand on to.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}
// pthread_mutex_lock under a second name that the interposer below cannot shadow.
__asm__(".symver vorlak_real_mutex_lock,__pthread_mutex_lock@GLIBC_2.2.5");
__asm__(".symver vorlak_real_mutex_trylock,__pthread_mutex_trylock@GLIBC_2.2.5");
extern "C" int vorlak_real_mutex_lock(pthread_mutex_t*);
extern "C" int vorlak_real_mutex_trylock(pthread_mutex_t*);

namespace {

// Set on the audio thread for the length of each process call.
thread_local bool tInProcess = false;

struct Counts {
  std::atomic<long> allocations{0}, locks{0}, tryLocks{0};
  // Sizes of the allocations seen, in arrival order, for the allowance and the report.
  static constexpr int kMaxSizes = 4096;
  std::atomic<int> sizeCount{0};
  size_t sizes[kMaxSizes] = {};
};
Counts gCounts;

inline void NoteAllocation(size_t bytes) {
  if (!tInProcess) return;
  gCounts.allocations.fetch_add(1, std::memory_order_relaxed);
  const int i = gCounts.sizeCount.fetch_add(1, std::memory_order_relaxed);
  if (i < Counts::kMaxSizes) gCounts.sizes[i] = bytes;
}

}  // namespace

extern "C" {
void* malloc(size_t n) {
  NoteAllocation(n);
  return __libc_malloc(n);
}
void* calloc(size_t a, size_t b) {
  NoteAllocation(a * b);
  return __libc_calloc(a, b);
}
void* realloc(void* p, size_t n) {
  NoteAllocation(n);
  return __libc_realloc(p, n);
}
void* memalign(size_t alignment, size_t n) {
  NoteAllocation(n);
  return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
  NoteAllocation(n);
  return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
  NoteAllocation(n);
  *out = __libc_memalign(alignment, n);
  return *out ? 0 : ENOMEM;
}
int pthread_mutex_lock(pthread_mutex_t* m) {
  if (tInProcess) gCounts.locks.fetch_add(1, std::memory_order_relaxed);
  return vorlak_real_mutex_lock(m);
}
int pthread_mutex_trylock(pthread_mutex_t* m) {
  if (tInProcess) gCounts.tryLocks.fetch_add(1, std::memory_order_relaxed);
  return vorlak_real_mutex_trylock(m);
}
}  // extern "C"

// operator new goes to the C library directly, so that one allocation is counted once.
void* operator new(size_t n) {
  NoteAllocation(n);
  if (void* p = __libc_malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  NoteAllocation(n);
  return __libc_malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void* operator new(size_t n, std::align_val_t a) {
  NoteAllocation(n);
  if (void* p = __libc_memalign(static_cast<size_t>(a), n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n, std::align_val_t a) { return operator new(n, a); }
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { __libc_free(p); }

namespace vorlak::stricthost {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

struct Measured {
  long blocks = 0;
  long allocations = 0;    // not allowed
  long historyGrowth = 0;  // allowed, see above
  long locks = 0, tryLocks = 0;
  long preparationAllocations = 0;
  std::string sizes;  // the sizes not allowed
};

// One doubling step of a queue of doubles capped at `cap` entries, each size at most once per queue.
class HistoryAllowance {
 public:
  explicit HistoryAllowance(size_t cap) : cap(cap) {}
  bool Take(size_t bytes) {
    if (bytes % sizeof(double)) return false;
    const size_t entries = bytes / sizeof(double);
    bool step = entries == cap;
    for (size_t e = 64; e < cap && !step; e *= 2) step = entries == e;
    if (!step || taken[entries] >= kQueues) return false;
    ++taken[entries];
    return true;
  }

 private:
  static constexpr int kQueues = 3;
  size_t cap;
  std::map<size_t, int> taken;
};

class ProcessAllocations : public ::testing::TestWithParam<ModuleUnderTest> {
 protected:
  void SetUp() override { ASSERT_TRUE(module.Ok()) << module.Error(); }
  LoadedModule module{GetParam()};
};

struct Case {
  const char* what;
  double oversampling;  // normalised: Auto, 2x, 4x, 8x
  bool automatic;       // auto gain, auto GR, auto Att/Rel and makeup gain on
  double rate = 48000;
  int channels = 2;
};

const Case kCases[] = {
    {"Auto", 0.0, false},
    {"2x", 1.0 / 3.0, false},
    {"4x", 2.0 / 3.0, false},
    {"8x", 1.0, false},
    {"Auto, automatic modes", 0.0, true},
    {"2x, automatic modes", 1.0 / 3.0, true},
    {"4x, automatic modes", 2.0 / 3.0, true},
    {"8x, automatic modes", 1.0, true},
    {"8x, automatic modes, 96 kHz mono", 1.0, true, 96000, 1},
    {"Auto, automatic modes, 44.1 kHz", 0.0, true, 44100, 2},
};

// Steady state as a busy host makes it: "input" automated with three points every block, the
// unchanged oversampling, auto gain target and auto Att/Rel re-sent every block, output changes collected, the
// UI thread pumping its loop (the periodic update takes the analyser's histories) meanwhile.
Measured RunSteadyState(Plug& p, const Case& c, int warmBlocks, int countedBlocks, bool changeOversamplingMidway) {
  constexpr int kBlock = 256;
  Measured m;
  std::atomic<bool> done{false};
  std::thread audio([&] {
    const auto drums = Drums(c.rate, 2.0);
    const int loopBlocks = static_cast<int>(drums[0].size()) / kBlock;
    AudioIO<float> io(c.channels, kBlock);
    FixedChanges in(p.Codes()), out(p.Codes());
    HistoryAllowance history(static_cast<size_t>(c.rate));
    double oversampling = c.oversampling;
    for (int b = 0; b < warmBlocks + countedBlocks; ++b) {
      io.Fill(drums, static_cast<size_t>(b % loopBlocks) * kBlock, kBlock);
      in.Clear();
      out.Clear();
      const double base = 0.45 + 0.2 * std::sin(0.01 * b);
      in.Add(Id::Input, 0, base).Add(Id::Input, 90, base + 0.01).Add(Id::Input, 200, base + 0.02);
      const bool change = changeOversamplingMidway && b == warmBlocks + countedBlocks / 2;
      if (change) oversampling = oversampling > 0.5 ? 0.0 : 1.0;
      in.Add(Id::Oversampling, 0, oversampling).Add(Id::AutoGainTarget, 0, 1.0 / 3.0);
      in.Add(Id::AutoAttRel, 0, c.automatic ? 1.0 : 0.0);
      ProcessData data = io.Data(kBlock, &in, &out);
      const bool counted = b >= warmBlocks;
      gCounts.sizeCount.store(0);
      const long a0 = gCounts.allocations.load(), l0 = gCounts.locks.load(), t0 = gCounts.tryLocks.load();
      tInProcess = true;
      p.Processor().process(&data);
      tInProcess = false;
      const long allocations = gCounts.allocations.load() - a0;
      if (!counted) continue;
      ++m.blocks;
      m.locks += gCounts.locks.load() - l0;
      m.tryLocks += gCounts.tryLocks.load() - t0;
      if (change) {
        // The preparation made a new analyser, whose histories grow from empty again.
        m.preparationAllocations += allocations;
        history = HistoryAllowance(static_cast<size_t>(c.rate));
        continue;
      }
      const int n = std::min<int>(gCounts.sizeCount.load(), Counts::kMaxSizes);
      for (int i = 0; i < n; ++i) {
        if (history.Take(gCounts.sizes[i])) {
          ++m.historyGrowth;
        } else {
          ++m.allocations;
          if (m.sizes.size() < 200) m.sizes += " " + std::to_string(gCounts.sizes[i]) + "@" + std::to_string(b);
        }
      }
    }
    done.store(true);
  });
  vorlak::loop::PumpUntil([&] { return done.load(); }, std::chrono::seconds(120));
  audio.join();
  return m;
}

TEST_P(ProcessAllocations, SteadyStateAllocatesNothingAndTakesNoLock) {
  std::string report = std::string(GetParam().profile) + " module, per steady-state block on the audio thread:\n";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Plug p(module);
    ASSERT_TRUE(p.Ok());
    p.Controller().setParamNormalized(Id::Oversampling, c.oversampling);
    p.Controller().setParamNormalized(Id::AutoGainTarget, 1.0 / 3.0);
    if (c.automatic) {
      for (ParamID id : {Id::AutoGain, Id::AutoGR, Id::AutoAttRel, Id::MakeupGain})
        p.Controller().setParamNormalized(id, 1.0);
    }
    SpeakerArrangement arr = c.channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
    ASSERT_EQ(p.Processor().setBusArrangements(&arr, 1, &arr, 1), kResultOk);
    ASSERT_EQ(p.Setup(c.rate, 256), kResultOk);
    ASSERT_EQ(p.Component().setActive(1), kResultOk);
    ASSERT_EQ(p.Processor().setProcessing(1), kResultOk);
    // Two seconds to warm up (the first block prepares), then six seconds counted.
    const int perSecond = static_cast<int>(c.rate) / 256;
    const Measured m = RunSteadyState(p, c, 2 * perSecond, 6 * perSecond, false);
    EXPECT_EQ(m.allocations, 0) << "allocations (bytes@block):" << m.sizes;
    EXPECT_EQ(m.locks, 0) << "pthread_mutex_lock calls";
    char line[256];
    std::snprintf(line, sizeof line,
                  "  %-36s %ld blocks: %.4f allocations, %.4f history growth, %.4f locks, %.4f try-locks per block\n",
                  c.what, m.blocks, static_cast<double>(m.allocations) / static_cast<double>(m.blocks),
                  static_cast<double>(m.historyGrowth) / static_cast<double>(m.blocks),
                  static_cast<double>(m.locks) / static_cast<double>(m.blocks),
                  static_cast<double>(m.tryLocks) / static_cast<double>(m.blocks));
    report += line;
  }
  std::printf("%s", report.c_str());
  RecordProperty("allocations", report);
}

// An oversampling change in the middle prepares the chain again in the block that carries it: that
// block may allocate; the blocks after it are steady again.
TEST_P(ProcessAllocations, OnlyThePreparationBlockAfterAnOversamplingChangeAllocates) {
  for (bool automatic : {false, true}) {
    SCOPED_TRACE(automatic ? "automatic modes" : "plain");
    const Case c{"change", 0.0, automatic};
    Plug p(module);
    ASSERT_TRUE(p.Ok());
    if (automatic) {
      for (ParamID id : {Id::AutoGain, Id::AutoGR, Id::AutoAttRel}) p.Controller().setParamNormalized(id, 1.0);
    }
    ASSERT_TRUE(p.Start(48000, 256));
    const Measured m = RunSteadyState(p, c, 2 * 187, 4 * 187, true);
    EXPECT_EQ(m.allocations, 0) << "allocations outside the preparation block (bytes@block):" << m.sizes;
    EXPECT_EQ(m.locks, 0);
    std::printf("%s module, %s: the preparation block made %ld allocations\n", GetParam().profile,
                automatic ? "automatic modes" : "plain", m.preparationAllocations);
  }
}

INSTANTIATE_TEST_SUITE_P(BothProfiles, ProcessAllocations, ::testing::ValuesIn(Modules()), ProfileName);

}  // namespace
}  // namespace vorlak::stricthost
