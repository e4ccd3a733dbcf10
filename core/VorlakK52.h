#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/IPlugVST3.h"
#include "core/ParamIndex.h"
#include "dsp/AnalogStage.h"
#include "dsp/AttackReleaseAnalyzer.h"
#include "dsp/AutoGain.h"
#include "dsp/CompressorChannel.h"
#include "dsp/PolyphaseOversampler.h"

// The plug-in: one object per instance. Through its framework base it is the host-format plug-in,
// the audio processor and the editor delegate at once.
class VorlakK52 final : public iplug::IPlugVST3 {
 public:
  explicit VorlakK52(const iplug::InstanceInfo& info);
  ~VorlakK52() override;

  void EditorWindowResized(int, int) override {}
  void EditorClosed() override {}
  void ApplyParamChange(int paramIdx, ParamChangeSource source, int sampleOffset) override;
  void ParamChangedForEditor(int, ParamChangeSource) override {}
  bool WriteState(StateBuffer& out) const override;
  int ReadState(const StateBuffer& in, int startPos) override;
  void ProcessBlock(double** inputs, double** outputs, int nFrames) override;
  void PrepareProcessing() override;
  bool GetMeterValues(double& inputDb, double& outputDb, double& gainReductionDb) const override;
  // Decodes the stored editor page into a fresh buffer and hands it to the web view.
  void LoadEditorPage();

  // UI thread, every timer period: automatic attack and release, the flagged resend of values to
  // the page, the meters.
  void PeriodicUpdate() override;

  // UI thread: consistent copies of the analyser's rise and fall histories. Never makes the audio
  // thread wait; false when there is no analyser.
  bool CopyAnalyzerHistories(std::vector<double>& rise, std::vector<double>& fall);
  enum class History { Rise, Fall };
  bool CopyAnalyzerHistory(History which, std::vector<double>& out);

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
  PolyphaseOversampler oversampler{0, true, 2, 2};
  int32_t uiMode = 0;
  CompressorChannel compressors[2];
  // Declared pre before post so that the four stages draw their tolerances channel 0 pre,
  // channel 1 pre, channel 0 post, channel 1 post.
  AnalogStage preStages[2];
  AnalogStage postStages[2];
  std::unique_ptr<AttackReleaseAnalyzer> attackReleaseAnalyzer;
  AutoGainVU inputMeter;
  AutoGainVU outputMeter;

 private:
  void DefineParameters();
  void MakeFactoryPresets();
  double ParamValue(int index) const { return GetParam(index)->Value(); }
  bool ParamOn(int index) const { return GetParam(index)->Value() >= 0.5; }
  double Normalised(int index) const { return GetParam(index)->NormalisedValue(); }

  // The DSP side of a parameter change. Runs on the audio thread, or at once while no block can
  // be in progress; other threads leave a bit in pendingDspChanges for the next block.
  void ApplyDspSide(int paramIdx);
  void ApplyPendingDspChanges();
  bool DspSafeHere() const;
  void ResetMeter(AutoGainVU& meter, int rate);
  void ResetInputMeterGain();
  // Installs an analyser created by a preparation that found the UI thread copying.
  void InstallPendingAnalyzer();

  std::atomic<uint32_t> pendingDspChanges{0};
  // The compressor threshold of the ratio mode last applied, for the makeup-gain rule.
  std::atomic<double> appliedThresholdDb{0.0};
  // Guards attackReleaseAnalyzer against the UI copy; the audio thread only ever tries it.
  std::mutex analyzerMutex;
  std::atomic<AttackReleaseAnalyzer*> pendingAnalyzer{nullptr};
  std::atomic<bool> analyzerResetRequested{false};
  // The periodic update's copies of the histories, kept so that a tick does not allocate anew.
  std::vector<double> historyCopy;
  // The dry signal of the oversampled stage at factor 1, where input and output are one buffer.
  std::vector<double> dryScratch[2];
  int dryScratchFrames = 0;
};
