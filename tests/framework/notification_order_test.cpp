// Host notifications raised on the audio thread reach the host in the order they were raised,
// whether they leave as outputs of a processing call or wait for the UI thread.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/Framework.h"

namespace {

iplug::PluginConfig OneParameter() {
  iplug::PluginConfig c;
  c.paramCount = 1;
  c.presetCount = 0;
  return c;
}

// A plug-in whose host records what it hears and by which way: "ui" for a call on the UI thread,
// "out" for an output of a processing call. A processing call can carry outputs when the host gives
// it room for them.
class HeardByHost : public iplug::IPlugAPIBase {
 public:
  HeardByHost() : iplug::IPlugAPIBase(OneParameter(), 50) { GetParam(0)->DefineNumber("x", 0.0, 0.0, 1.0, 0.0); }

  // One processing call: the notifications that waited go out first, then `block` runs.
  void Process(bool withOutputs, const std::function<void()>& block) {
    AudioThreadScope audio;
    outputsOpen = withOutputs;
    if (withOutputs) EmitQueuedHostNotifications([this](int, double v) { heard.emplace_back("out", v); });
    block();
    outputsOpen = false;
  }
  // Raised on the audio thread (inside Process).
  void Raise(double v) { SetNormalizedAndNotify(0, v); }

  std::vector<std::pair<std::string, double>> heard;
  // Runs once, while the UI thread delivers its first notification.
  std::function<void()> whileUiDelivers;

 protected:
  void InformHostOfParamChange(int, double v) override {
    heard.emplace_back("ui", v);
    if (whileUiDelivers) std::exchange(whileUiDelivers, nullptr)();
  }
  bool EmitAudioThreadParamChange(int, double v) override {
    if (!outputsOpen) return false;
    heard.emplace_back("out", v);
    return true;
  }

 private:
  bool outputsOpen = false;
};

std::vector<double> Values(const std::vector<std::pair<std::string, double>>& heard) {
  std::vector<double> v;
  for (const auto& h : heard) v.push_back(h.second);
  return v;
}

// Changes wait in the queue (the host gave the processing call no room for outputs); the UI thread
// starts sending them; meanwhile the next processing call, which has room, raises a newer change.
// It must not overtake the older ones still being sent: it queues behind them.
TEST(NotificationOrder, ChangesRaisedWhileTheUiThreadSendsQueueBehindTheOlderOnes) {
  HeardByHost plugin;
  plugin.Process(false, [&] {
    plugin.Raise(0.1);
    plugin.Raise(0.2);
  });
  EXPECT_TRUE(plugin.heard.empty());
  plugin.whileUiDelivers = [&] { plugin.Process(true, [&] { plugin.Raise(0.3); }); };
  plugin.DeliverQueuedHostNotifications();
  EXPECT_EQ(Values(plugin.heard), (std::vector<double>{0.1, 0.2, 0.3})) << "the host ends with the newest value";
  // Nothing is left behind for the next tick.
  plugin.heard.clear();
  plugin.DeliverQueuedHostNotifications();
  EXPECT_TRUE(plugin.heard.empty());
}

// While changes wait in the queue, a processing call with room sends them first, then its own.
TEST(NotificationOrder, WaitingChangesGoOutBeforeTheNewOnes) {
  HeardByHost plugin;
  plugin.Process(false, [&] { plugin.Raise(0.1); });
  plugin.Process(true, [&] {
    plugin.Raise(0.2);
    plugin.Raise(0.3);
  });
  EXPECT_EQ(plugin.heard, (std::vector<std::pair<std::string, double>>{{"out", 0.1}, {"out", 0.2}, {"out", 0.3}}));
  // With nothing waiting, changes leave with the processing call at once.
  plugin.heard.clear();
  plugin.Process(true, [&] { plugin.Raise(0.4); });
  EXPECT_EQ(plugin.heard, (std::vector<std::pair<std::string, double>>{{"out", 0.4}}));
}

}  // namespace
