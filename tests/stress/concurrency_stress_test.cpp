#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "support/DrumSound.h"
#include "support/PluginDriver.h"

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
