// The host call patterns that raced on the DSP objects, driven through the built modules so that
// ThreadSanitizer (the tsan preset builds module, loop and host instrumented) sees both sides. Run
// plainly it finds crashes and non-finite output; under ThreadSanitizer any report fails the run.
//   1. setParamNormalized on host threads while the periodic update ticks on the pumping thread.
//   2. setProcessing(1) called on the audio thread (allowed) while the UI thread writes parameters.
//   3. setParamNormalized from another thread during setupProcessing.
//   4. A host that never calls setProcessing(1): UI-thread writes while blocks run.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "StrictHost.h"
#include "platform/loop/LoopPump.h"

namespace vorlak::stricthost {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

class Races : public ::testing::TestWithParam<ModuleUnderTest> {
 protected:
  void SetUp() override { ASSERT_TRUE(module.Ok()) << module.Error(); }
  LoadedModule module{GetParam()};
};

// Writes every DSP-side parameter with a changing value: each write runs the change's rules.
void WriteParameters(Plug& p, long i) {
  const double v = 0.5 + 0.45 * std::sin(0.37 * static_cast<double>(i));
  for (ParamID id : {Id::Input, Id::Output, Id::Ratio, Id::Attack, Id::Release, Id::Analog, Id::Hiss, Id::MakeupGain,
                     Id::AutoGainTarget, Id::TargetGR, Id::InputTrim, Id::DryWet})
    p.Controller().setParamNormalized(id, id == Id::Analog || id == Id::Hiss || id == Id::MakeupGain ? (i % 2) : v);
  if (i % 7 == 0) p.Controller().setParamNormalized(Id::Oversampling, static_cast<double>(i % 4) / 3.0);
}

struct Pattern {
  const char* what;
  std::function<void(Plug&, const std::atomic<bool>& stop, std::atomic<long>& blocks, std::atomic<long>& bad)> audio;
  bool otherThreadWrites;    // a second host thread writes parameters too
  bool pumpingThreadWrites;  // the pumping (UI) thread writes between pumps
  bool setUpOnUiThread;      // the UI thread keeps setting processing up again (inactive in between)
  bool startProcessing;      // the host calls setProcessing(1) before the audio thread starts
};

// Blocks of drums with the automatic modes at work.
bool ProcessBlock(Plug& p, AudioIO<float>& io, const std::vector<std::vector<double>>& drums, long b) {
  io.Fill(drums, static_cast<size_t>(b % 150) * 256, 256);
  FixedChanges in(p.Codes()), out(p.Codes());
  in.Add(Id::Input, 0, 0.4 + 0.2 * std::sin(0.02 * static_cast<double>(b)));
  ProcessData data = io.Data(256, &in, &out);
  return p.Processor().process(&data) == kResultOk && io.OutputFinite(256);
}

const Pattern kPatterns[] = {
    {"host threads write while the periodic update ticks on the pumping thread",
     [](Plug& p, const std::atomic<bool>& stop, std::atomic<long>& blocks, std::atomic<long>& bad) {
       const auto drums = Drums(48000, 1.0);
       AudioIO<float> io(2, 256);
       for (long b = 0; !stop.load(); ++b, ++blocks)
         if (!ProcessBlock(p, io, drums, b)) ++bad;
     },
     true, true, false, true},
    {"setProcessing(1) on the audio thread while the UI thread writes",
     [](Plug& p, const std::atomic<bool>& stop, std::atomic<long>& blocks, std::atomic<long>& bad) {
       const auto drums = Drums(48000, 1.0);
       AudioIO<float> io(2, 256);
       for (long b = 0; !stop.load(); ++b, ++blocks) {
         if (b % 8 == 0) p.Processor().setProcessing(1);
         if (!ProcessBlock(p, io, drums, b)) ++bad;
         if (b % 8 == 7) p.Processor().setProcessing(0);
       }
     },
     false, true, false, false},
    {"another thread writes during setupProcessing",
     [](Plug&, const std::atomic<bool>& stop, std::atomic<long>& blocks, std::atomic<long>&) {
       // No audio thread here: the UI thread sets up, activates, processes and deactivates in turn.
       while (!stop.load()) {
         std::this_thread::sleep_for(std::chrono::milliseconds(1));
         ++blocks;
       }
     },
     true, false, true, false},
    {"a host that never calls setProcessing(1)",
     [](Plug& p, const std::atomic<bool>& stop, std::atomic<long>& blocks, std::atomic<long>& bad) {
       const auto drums = Drums(48000, 1.0);
       AudioIO<float> io(2, 256);
       for (long b = 0; !stop.load(); ++b, ++blocks)
         if (!ProcessBlock(p, io, drums, b)) ++bad;
     },
     true, true, false, false},
};

TEST_P(Races, HostCallPatterns) {
  for (const Pattern& pattern : kPatterns) {
    SCOPED_TRACE(pattern.what);
    Plug p(module);
    ASSERT_TRUE(p.Ok());
    for (ParamID id : {Id::MakeupGain, Id::AutoGain, Id::AutoGR, Id::AutoAttRel})
      p.Controller().setParamNormalized(id, 1.0);
    ASSERT_EQ(p.Setup(48000, 256), kResultOk);
    if (!pattern.setUpOnUiThread) {
      ASSERT_EQ(p.Component().setActive(1), kResultOk);
      if (pattern.startProcessing) {
        ASSERT_EQ(p.Processor().setProcessing(1), kResultOk);
      }
    }
    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0}, bad{0}, writes{0};
    std::thread audio([&] { pattern.audio(p, stop, blocks, bad); });
    std::thread other;
    if (pattern.otherThreadWrites)
      other = std::thread([&] {
        for (long i = 0; !stop.load(); ++i, ++writes) WriteParameters(p, i);
      });
    // The UI thread: pumps its loop (the periodic update ticks here), and writes or sets up as the
    // pattern has it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
    AudioIO<float> io(2, 256);
    const auto drums = Drums(96000, 0.2);
    for (long i = 0; std::chrono::steady_clock::now() < until; ++i) {
      vorlak::loop::PumpUntil([] { return false; }, std::chrono::milliseconds(2));
      if (pattern.pumpingThreadWrites) {
        WriteParameters(p, i * 3 + 1);
        ++writes;
      }
      if (pattern.setUpOnUiThread) {
        EXPECT_EQ(p.Setup(i % 2 ? 96000 : 44100, i % 3 ? 256 : 512), kResultOk);
        ASSERT_EQ(p.Component().setActive(1), kResultOk);
        for (long b = 0; b < 3; ++b)
          if (!ProcessBlock(p, io, drums, b)) ++bad;
        ASSERT_EQ(p.Component().setActive(0), kResultOk);
      }
    }
    stop.store(true);
    audio.join();
    if (other.joinable()) other.join();
    PumpFor(60);
    EXPECT_EQ(bad.load(), 0) << "blocks refused or not finite";
    EXPECT_GT(blocks.load(), 10);
    EXPECT_GT(writes.load(), 10);
    for (ParamID id : AllParamIds()) {
      const double v = p.Controller().getParamNormalized(id);
      EXPECT_TRUE(v >= 0.0 && v <= 1.0) << id;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothProfiles, Races, ::testing::ValuesIn(Modules()), ProfileName);

}  // namespace
}  // namespace vorlak::stricthost
