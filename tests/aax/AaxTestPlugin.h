#pragma once
// A small plug-in on the AAX wrapper that records the hooks the wrapper runs: three parameters (a
// number, an on/off switch, a list), a chain that halves its input, and a rule that makes the
// switch pull the number to its top, as the product's dependent-parameter rules do.

#include <mutex>
#include <thread>
#include <vector>

#include "aax/IPlugAAX.h"
#include "framework/PluginConfig.h"

namespace vorlak::aaxtest {

struct HookCall {
  int index;
  ParamChangeSource source;
  std::thread::id thread;
};

inline iplug::PluginConfig TestPluginConfig() {
  iplug::PluginConfig c;
  c.paramCount = 3;
  c.presetCount = 1;
  c.channelIO = "1-1 2-2";
  c.pluginName = "Test";
  c.productName = "Test";
  c.makerName = "Tester";
  c.version = 0x00010000;
  c.uniqueId = iplug::FourCC("Tst1");
  c.makerId = iplug::FourCC("TsMk");
  c.editorWidth = 320;
  c.editorHeight = 200;
  return c;
}

class TestPlugin final : public iplug::IPlugAAX {
 public:
  enum : int { kGain = 0, kPull = 1, kMode = 2 };

  TestPlugin() : IPlugAAX(iplug::InstanceInfo{}, TestPluginConfig(), 50) {
    GetParam(kGain)->DefineNumber("gain", 0.0, -10.0, 10.0, 0.5, "dB");
    GetParam(kPull)->DefineToggle("pull", false);
    GetParam(kMode)->DefineChoice("mode", 1, {"a", "b", "c"});
    StartTimer();
  }
  ~TestPlugin() override { StopTimer(); }

  void ApplyParamChange(int index, ParamChangeSource source, int) override {
    {
      std::lock_guard lock(mutex);
      hooks.push_back({index, source, std::this_thread::get_id()});
    }
    // Switching "pull" on moves "gain" to its top, reported to the host as the plug-in's own change.
    if (index == kPull && GetParam(kPull)->Bool() && source != ParamChangeSource::Initial)
      SetNormalizedAndNotify(kGain, 1.0);
  }
  void StateRestored() override { ++stateRestored; }
  void PrepareProcessing() override { ++preparations; }
  void ProcessBlock(double** inputs, double** outputs, int nFrames) override {
    lastChannels = CountConnectedChannels(0);
    lastFrames = nFrames;
    ++blocks;
    for (int c = 0; c < CountConnectedChannels(0); ++c)
      for (int k = 0; k < nFrames; ++k) outputs[c][k] = 0.5 * inputs[c][k];
  }

  std::vector<HookCall> Hooks() {
    std::lock_guard lock(mutex);
    return hooks;
  }
  void ClearHooks() {
    std::lock_guard lock(mutex);
    hooks.clear();
  }

  int stateRestored = 0;
  int preparations = 0;
  int blocks = 0;
  int lastChannels = -1;
  int lastFrames = -1;

 private:
  std::mutex mutex;
  std::vector<HookCall> hooks;
};

}  // namespace vorlak::aaxtest
