// The AAX module with its editor open while every thread of an AAX host is at work: the host's
// parameter-update thread changes values and tells the GUI of each, the audio thread processes with
// the automatic modes moving parameters, and the UI thread pumps its loop (the plug-in's timer, the
// page's messages, the page's edits). Driven through the built module, so that ThreadSanitizer (the
// tsan preset builds module, loop and host instrumented) sees both sides. Run plainly it finds
// crashes and non-finite output, and checks that the page ends with the values the host set last.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "AaxModuleSupport.h"
#include "host/aax/HostWindow.h"
#include "platform/aax/AAXGUI.h"
#include "platform/loop/LoopPump.h"
#include "platform/loop/WinLoop.h"
#include "platform/webview2/testing/RecordingWebViews.h"

namespace {

using namespace std::chrono_literals;
using vorlak::aaxtest::AaxModuleTest;

using AaxEditorRace = AaxModuleTest;

TEST_F(AaxEditorRace, HostUpdatesAudioAndThePageAtOnce) {
  webview2::test::RecordingWebViews engines;
  vorlak::aaxhost::HostWindow window;
  auto& instance = Create();
  ASSERT_EQ(instance.Gui()->SetViewContainer(&window), AAX_SUCCESS);
  ASSERT_TRUE(vorlak::loop::PumpUntil([&] { return engines.Count() == 1 && !engines.Latest().Documents().empty(); },
                                      20s));
  auto& engine = engines.Latest();
  ASSERT_TRUE(engine.SimulateNavigationCompleted(true));
  // Automatic gain and automatic attack and release: the audio thread and the timer move values too.
  ASSERT_EQ(instance.SetParameter("16", 1.0), AAX_SUCCESS);
  ASSERT_EQ(instance.SetParameter("11", 1.0), AAX_SUCCESS);

  std::atomic<bool> stop{false};
  std::atomic<long> blocks{0};
  std::atomic<long> bad{0};
  std::thread audio([&] {
    std::vector<std::vector<float>> in(2, std::vector<float>(256)), out(2, std::vector<float>(256));
    const float* inputs[2] = {in[0].data(), in[1].data()};
    float* outputs[2] = {out[0].data(), out[1].data()};
    instance.SetTransportPlaying(true);
    for (long b = 0; !stop.load(); ++b) {
      for (auto& channel : in)
        for (size_t k = 0; k < channel.size(); ++k)
          channel[k] = static_cast<float>(0.3 * std::sin(0.05 * static_cast<double>(k + 256 * b)));
      instance.Process(inputs, outputs, 256);
      for (const auto& channel : out)
        for (float y : channel)
          if (!std::isfinite(y)) ++bad;
      ++blocks;
      std::this_thread::sleep_for(1ms);
    }
  });
  // The host's parameter-update thread: "input", "output", "ratio" and "Dry/Wet", over and over, the
  // GUI told of each; the last values are known.
  const char* identifiers[] = {"1", "2", "3", "20"};
  const auto value = [](int round, int k) { return 0.5 + 0.45 * std::sin(0.37 * round + k); };
  constexpr int kRounds = 300;
  std::thread host([&] {
    for (int round = 0; round < kRounds; ++round) {
      for (int k = 0; k < 4; ++k) {
        instance.SetParameter(identifiers[k], value(round, k));
        instance.Gui()->ParameterUpdated(identifiers[k]);
      }
      std::this_thread::sleep_for(200us);
    }
  });
  // The UI thread: its loop, and the page's own edits of "release" now and then.
  const auto until = std::chrono::steady_clock::now() + 3s;
  for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
    vorlak::loop::PumpUntil([] { return false; }, 10ms);
    engine.SimulatePost(R"({"msg":"SPVFUI","paramIdx":4,"value":)" + std::to_string((i % 10) / 10.0) + "}");
  }
  host.join();
  // The last values reach the page once the UI thread has run again.
  vorlak::loop::PumpUntil([] { return false; }, 300ms);
  stop = true;
  audio.join();
  EXPECT_GT(blocks.load(), 10);
  EXPECT_EQ(bad.load(), 0);

  const auto& scripts = engine.ExecutedScripts();
  for (int k = 0; k < 3; ++k) {
    // The page's last value of each parameter the host set and nothing else moves.
    std::string last;
    const std::string prefix = "SPVFD(" + std::to_string(std::stoi(identifiers[k]) - 1) + ", ";
    for (const std::string& s : scripts)
      if (s.rfind(prefix, 0) == 0) last = s;
    ASSERT_FALSE(last.empty()) << identifiers[k];
    EXPECT_NEAR(std::stod(last.substr(prefix.size())), instance.Parameter(identifiers[k]), 1e-6) << identifiers[k];
  }
  instance.Gui()->SetViewContainer(nullptr);
}

}  // namespace
