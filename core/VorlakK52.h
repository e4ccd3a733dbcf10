#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/IPlugVST3.h"
#include "core/ParamIndex.h"

// The plug-in: one object per instance. Through its framework base it is the host-format plug-in,
// the audio processor and the editor delegate at once.
class VorlakK52 final : public iplug::IPlugVST3 {
 public:
  explicit VorlakK52(const iplug::InstanceInfo& info);
  ~VorlakK52() override;

  void EditorWindowResized(int, int) override {}
  void EditorClosed() override {}
  void ParamChangedForEditor(int, ParamChangeSource) override {}
  bool WriteState(StateBuffer& out) const override;
  int ReadState(const StateBuffer& in, int startPos) override;
  void ProcessBlock(double** inputs, double** outputs, int nFrames) override;

  // Members shared by the audio chain, the state code and the editor bridge. Values that cross
  // between the audio thread and the UI thread are atomic.
  int32_t connectedInputs = 0;
  int32_t preparedBlockSize = 0;
  std::atomic<int32_t> preparedSampleRate{0};
  int32_t oversamplingRatio = 1;
  bool transportWasRunning = false;
  std::atomic<bool> oversamplingChanged{true};
  std::atomic<bool> bypassed{false};
  std::atomic<bool> pageRefreshPending{false};
  std::vector<std::string> userPresetNames;
  std::atomic<double> blockGain{1.0};
  std::atomic<double> grPeakHold{1.0};
  std::mutex fileLock;
  int32_t uiMode = 0;

 private:
  void DefineParameters();
  void MakeFactoryPresets();
};
