#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/AudioChain.h"
#include "core/FormatBase.h"
#include "core/ParamIndex.h"
#include "editor/EditorSync.h"

// The plug-in: one object per instance. Through its format base it is the host-format plug-in,
// the audio processor and the editor delegate at once.
class VorlakK52 final : public vorlak::FormatBase, private vorlak::EditorModel, private vorlak::EditorSettings {
 public:
  explicit VorlakK52(const iplug::InstanceInfo& info);
  ~VorlakK52() override;

  // Framework hooks.
  void EditorWindowResized(int, int) override {}
  // A page has loaded: every value, the plug-in information, the user preset list.
  void EditorOpened() override;
  void EditorClosed() override {}
  // The page's commands (presets, UI mode, editor size).
  bool HandlePageCommand(int msgTag, int ctrlTag, int dataSize, const void* data) override;
  void ApplyParamChange(int paramIdx, ParamChangeSource source, int sampleOffset) override;
  void ParamChangedForEditor(int, ParamChangeSource) override {}
  bool WriteState(iplug::StateBuffer& out) const override;
  int ReadState(const iplug::StateBuffer& in, int startPos) override;
  iplug::StateValues ReadStateValues(const iplug::StateBuffer& in, int startPos, iplug::StateEnd end) const override;
  void ProcessBlock(double** inputs, double** outputs, int nFrames) override;
  void PrepareProcessing() override;
  bool GetMeterValues(double& inputDb, double& outputDb, double& gainReductionDb) const override;
  // UI thread, every timer period: automatic attack and release, the flagged resend of values to
  // the page, the meters.
  void PeriodicUpdate() override;

  // Decodes the stored editor page into a fresh buffer and hands it to the web view.
  void LoadEditorPage();

  // The settings folder (UI thread): "preferences.json" rewritten with `mode` under the file lock;
  // the user preset names read again from the folder, which is made when missing.
  void SavePreferences(int mode) override;
  void ScanUserPresets() override;
  int UiMode() const override { return uiMode; }
  const std::vector<std::string>& UserPresetNames() const override { return userPresetNames; }

  // UI thread: consistent copies of the analyser's rise and fall histories. Never makes the audio
  // thread wait; false when there is no analyser.
  bool CopyAnalyzerHistories(std::vector<double>& rise, std::vector<double>& fall);

  // Read-only views for tests, tools and diagnostics. The chain belongs to the audio thread: read
  // it only while no block can run.
  const AudioChain& Chain() const { return chain; }
  int PreparedSampleRate() const { return preparedSampleRate.load(std::memory_order_acquire); }
  int PreparedBlockSize() const { return preparedBlockSize; }
  int OversamplingRatio() const { return oversamplingRatio; }
  int ConnectedInputs() const { return connectedInputs; }
  double BlockGain() const { return blockGain.load(std::memory_order_relaxed); }
  double GainReductionHold() const { return grPeakHold.load(std::memory_order_relaxed); }
  bool PageRefreshPending() const { return pageRefreshPending.load(std::memory_order_relaxed); }
  // Marks that the values the automatic modes and the dependent rules touch must reach the page.
  void RequestPageRefresh() { pageRefreshPending.store(true, std::memory_order_relaxed); }
  // Takes that mark (the periodic update's resend does).
  bool TakePageRefresh() override { return pageRefreshPending.exchange(false, std::memory_order_acq_rel); }

 private:
  void DefineParameters();
  void MakeFactoryPresets();
  double ParamValue(int index) const { return GetParam(index)->Value(); }
  bool ParamOn(int index) const { return GetParam(index)->Bool(); }
  double Normalised(int index) const { return GetParam(index)->NormalisedValue(); }

  // The DSP side of a parameter change. Runs on the audio thread, or at once while no block can
  // be in progress; other threads leave a bit in pendingDspChanges for the next block.
  void ApplyDspSide(int paramIdx);
  void ApplyPendingDspChanges();
  void ApplyHandedOverChanges() override { ApplyPendingDspChanges(); }
  // The oversampling factor's exponent for the current choice at `rate`.
  int OversamplingExponent(int rate) const;
  // The gain-reduction hold (audio thread): down to `gain` when that is lower; up by `factor`.
  void LowerGainReductionHold(double gain);
  void RaiseGainReductionHold(double factor);

  // EditorSettings: the rest of what the editor side needs.
  ProductInfo Product() const override;
  void SetUiMode(int mode) override { uiMode = mode; }
  std::string UserPresetPath(std::string_view name) const override;
  std::mutex& FileLock() override { return fileLock; }
  // The AAX deliverable reports nothing on standard output.
  void ReportPresetFileError(int errorNumber) const override;

  // EditorModel: what the editor side reads of the audio thread's results.
  bool IsPrepared() const override { return preparedSampleRate.load(std::memory_order_relaxed) != 0; }
  Meters ReadMeters() const override;
  bool CopyRiseTimes(std::vector<double>& out) override;
  bool CopyFallTimes(std::vector<double>& out) override;

  // --- Audio thread (or any thread while no block can run) ---
  int32_t connectedInputs = 0;
  int32_t preparedBlockSize = 0;
  int32_t oversamplingRatio = 1;
  bool transportWasRunning = false;
  AudioChain chain;

  // --- Crossing between the audio thread and the others ---
  std::atomic<int32_t> preparedSampleRate{0};
  std::atomic<bool> oversamplingChanged{true};
  std::atomic<bool> bypassed{false};
  std::atomic<bool> pageRefreshPending{false};
  std::atomic<double> blockGain{1.0};
  std::atomic<double> grPeakHold{1.0};
  std::atomic<uint32_t> pendingDspChanges{0};
  // The compressor threshold of the ratio mode last applied, for the makeup-gain rule.
  std::atomic<double> appliedThresholdDb{0.0};

  // --- UI thread ---
  std::vector<std::string> userPresetNames;
  std::mutex fileLock;
  int32_t uiMode = 0;
  vorlak::EditorSync editor{*this, *this, *this};

  friend class VorlakK52TestAccess;
};
