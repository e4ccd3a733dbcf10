#pragma once

// The host side of the golden comparison: a runner that drives a VorlakK52 through its VST 3
// interfaces exactly as a host would (initialise with a bare host context, set up, activate,
// process 64-bit blocks with a transport state and the host's automation).

#include <array>
#include <vector>

#include "core/VorlakK52.h"
#include "platform/vst3/IAudioProcessor.h"
#include "tests/support/Vst3Fakes.h"

namespace golden {

// One plug-in instance behind its VST 3 interfaces.
class PluginUnderTest {
 public:
  PluginUnderTest();
  ~PluginUnderTest();
  PluginUnderTest(const PluginUnderTest&) = delete;
  PluginUnderTest& operator=(const PluginUnderTest&) = delete;

  VorlakK52& Plugin() { return *plugin; }
  // Tolerances of the four analog stages: pre 0, pre 1, post 0, post 1.
  std::array<double, 4> StageTolerances() const;

  bool SetMono();
  bool SetParamNormalised(int id, double normalised);
  bool Start(double sampleRate, int maxBlock);
  // One block, channel-major; `out` receives the result.
  bool Process(const std::vector<std::vector<double>>& in, std::vector<std::vector<double>>& out, int channels,
               int nFrames, bool playing, Steinberg::Vst::IParameterChanges* changes);

 private:
  // Not a host application: the instance stays unidentified.
  vorlak::test::BareHostContext context;
  VorlakK52* plugin;
  double sampleRate = 0.0;
  long long projectTime = 0;
};

}  // namespace golden
