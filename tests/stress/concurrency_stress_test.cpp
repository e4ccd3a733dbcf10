#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "support/DrumSound.h"
#include "support/PluginDriver.h"
#include "support/VorlakK52TestAccess.h"

using namespace ParamIndex;
using vorlak::test::DrumSound;
using vorlak::test::PluginDriver;

// The audio thread processes while the UI thread does everything the editor, the host and the
// periodic update do: parameter edits, preset recalls, state save and restore, meter and history
// reads, automatic attack/release writes. Run under ThreadSanitizer this finds data races; run
// plainly it finds crashes and non-finite output.
TEST(Concurrency, AudioThreadAgainstUiThread) {
  PluginDriver d(48000, 256);
  d.Set(AutoAttRel, 1.0);
  std::atomic<bool> stop{false};
  std::atomic<long> blocks{0};
  std::atomic<bool> nonFinite{false};

  std::thread audio([&] {
    const std::vector<std::vector<double>> loop = DrumSound(2, 256 * 64, 48000, 0.8);
    std::vector<std::vector<double>> in(2, std::vector<double>(256)), out = in;
    size_t position = 0;
    while (!stop.load()) {
      for (size_t c = 0; c < in.size(); ++c)
        std::copy(loop[c].begin() + static_cast<long>(position), loop[c].begin() + static_cast<long>(position) + 256,
                  in[c].begin());
      position = (position + 256) % loop[0].size();
      const long n = blocks.fetch_add(1);
      d.Process(in, out, 256, (n / 50) % 4 != 3);  // the transport stops now and then
      for (const auto& channel : out)
        for (double v : channel)
          if (!std::isfinite(v)) nonFinite.store(true);
    }
  });

  std::mt19937 random(5);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> rise, fall;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  int round = 0;
  while (std::chrono::steady_clock::now() < until || blocks.load() < 200) {
    // Host and page edits of every parameter.
    for (int i = 0; i < kNumParams; ++i) {
      if (i == Bypass) continue;
      d.plugin->setParamNormalized(static_cast<Steinberg::Vst::ParamID>(i), unit(random));
    }
    {
      iplug::UiThreadScope ui(d.plugin->UiMutex());
      // Preset recall and state round trip, as the page and the host do them.
      d.plugin->RecallPreset(round % d.plugin->NPresets());
      iplug::StateBuffer state;
      d.plugin->WriteState(state);
      d.plugin->ReadState(state, 0);
      // What the periodic update reads and writes.
      d.plugin->CopyAnalyzerHistories(rise, fall);
      (void)d.plugin->Chain().InputLevelDb();
      (void)d.plugin->Chain().OutputLevelDb();
      (void)d.plugin->BlockGain();
      (void)d.plugin->TakePageRefresh();
      d.plugin->SetNormalizedAndNotify(Attack, unit(random));
      d.plugin->SetNormalizedAndNotify(Release, unit(random));
    }
    ++round;
  }
  stop.store(true);
  audio.join();
  EXPECT_FALSE(nonFinite.load());
  EXPECT_GT(blocks.load(), 100);
  EXPECT_GT(round, 10);
}

// The gain-reduction hold only falls on the audio thread, block by block, and other threads reset it
// to 1 (a "target GR" change, say). A reset that lands between the audio thread's reading of the
// hold and its writing back of the lower value must not be wiped by that write. The signal here
// gives no reduction, and the hold is brought low before each reset, so a lost reset shows: the
// hold stays low. Blocks of one frame make the moment as likely as it can be.
TEST(Concurrency, AGainReductionHoldResetIsNeverLost) {
  PluginDriver d(48000, 1);
  std::atomic<bool> stop{false};
  std::atomic<long> blocks{0};
  std::thread audio([&] {
    std::vector<std::vector<double>> in(2, std::vector<double>(1, 0.0)), out = in;
    while (!stop.load()) {
      d.Process(in, out, 1);
      blocks.fetch_add(1);
    }
  });
  auto waitBlocks = [&](long n) {
    const long until = blocks.load() + n;
    while (blocks.load() < until) std::this_thread::yield();
  };

  constexpr double kLow = 0.25;
  int trials = 0, lost = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  while (std::chrono::steady_clock::now() < until || trials < 200) {
    // Bring the hold low (a write of this test's own that the audio thread may wipe the same way:
    // it is made again until it holds).
    do {
      VorlakK52TestAccess::SetGainReductionHold(*d.plugin, kLow);
      waitBlocks(2);
    } while (d.plugin->GainReductionHold() != kLow);
    d.Set(TargetGR, trials % 2 ? -6.0 : -5.0);
    waitBlocks(2);
    lost += d.plugin->GainReductionHold() <= kLow;
    ++trials;
  }
  stop.store(true);
  audio.join();
  EXPECT_EQ(lost, 0) << "resets lost of " << trials;
}
