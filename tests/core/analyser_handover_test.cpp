// The attack/release analyser hands its histories to the UI thread without ever missing a block:
// however often the UI thread asks, the audio thread's analysis is the same as with nobody asking.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/CoreTestSupport.h"
#include "tools/signal/DrumSignal.h"

using namespace ParamIndex;
using vorlak::test::Buffers;
using vorlak::test::PluginDriver;

namespace {

std::vector<double> Copy(const HistoryQueue& q) {
  std::vector<double> out;
  q.CopyTo(out);
  return out;
}

struct Histories {
  std::vector<double> rise, fall;
  bool operator==(const Histories&) const = default;
};

// Runs the signal with automatic attack and release on; `ui` runs beside the audio thread, which
// starts once `ui` has said it is ready (the blocks take less time than a busy machine may take to
// start a thread).
using UiSide = std::function<void(PluginDriver&, std::atomic<bool>& ready, std::atomic<bool>& done)>;
Histories Analyse(const Buffers& signal, const UiSide& ui) {
  PluginDriver d(48000, 256);
  d.Set(AutoAttRel, 1.0);
  std::atomic<bool> ready{false};
  std::atomic<bool> done{false};
  std::thread uiThread([&] { ui(d, ready, done); });
  while (!ready.load()) std::this_thread::yield();
  vorlak::test::RunBlocks(d, signal, 256);
  done.store(true);
  uiThread.join();
  const AttackReleaseAnalyzer& analyser = *d.plugin->Chain().Analyzer();
  return {Copy(analyser.GetRiseTimes()), Copy(analyser.GetFallTimes())};
}

}  // namespace

TEST(AnalyserHandOver, AskingForTheHistoriesNeverCostsTheAudioThreadABlock) {
  const Buffers signal = vorlak::signal::MakeDrumSignal(2, 48000 * 3, 48000, 0.8);
  const Histories alone =
      Analyse(signal, [](PluginDriver&, std::atomic<bool>& ready, std::atomic<bool>&) { ready.store(true); });
  ASSERT_FALSE(alone.rise.empty());
  ASSERT_FALSE(alone.fall.empty());

  std::atomic<int> handOvers{0};
  const Histories asked = Analyse(signal, [&](PluginDriver& d, std::atomic<bool>& ready, std::atomic<bool>& done) {
    std::vector<double> rise, fall;
    const auto ask = [&] {
      iplug::UiThreadScope ui(d.plugin->UiMutex());
      if (d.plugin->CopyAnalyzerHistories(rise, fall)) handOvers.fetch_add(1);
    };
    // The first request stands before the first block.
    ask();
    ready.store(true);
    while (!done.load()) ask();
    // What the last blocks handed over.
    ask();
  });
  EXPECT_EQ(asked, alone);
  EXPECT_GT(handOvers.load(), 0) << "the UI thread received histories while the audio thread ran";
}

TEST(AnalyserHandOver, TheRiseAndFallOfOneRequestComeFromTheSameBlock) {
  PluginDriver d(48000, 256);
  d.Set(AutoAttRel, 1.0);
  const Buffers signal = vorlak::signal::MakeDrumSignal(2, 48000, 48000, 0.8);
  std::vector<double> rise, fall;
  EXPECT_FALSE(d.plugin->CopyAnalyzerHistories(rise, fall)) << "nothing handed over yet; the request stands";
  vorlak::test::RunBlocks(d, signal, 256);
  ASSERT_TRUE(d.plugin->CopyAnalyzerHistories(rise, fall));
  // The request was filled at the end of the first block after it; later blocks changed nothing of it.
  const AttackReleaseAnalyzer& analyser = *d.plugin->Chain().Analyzer();
  EXPECT_LE(rise.size(), static_cast<size_t>(analyser.GetRiseTimes().size()));
  EXPECT_LE(fall.size(), static_cast<size_t>(analyser.GetFallTimes().size()));
  // Asked again with no block in between: the same hand-over, kept by the UI side.
  std::vector<double> rise2, fall2;
  EXPECT_TRUE(d.plugin->CopyAnalyzerHistories(rise2, fall2));
  EXPECT_EQ(rise2, rise);
  EXPECT_EQ(fall2, fall);
}
