#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "dsp/AnalogStage.h"
#include "dsp/AttackReleaseAnalyzer.h"
#include "dsp/AutoGain.h"
#include "dsp/CompressorChannel.h"
#include "dsp/InstructionSet.h"
#include "dsp/PolyphaseOversampler.h"

// The plug-in's signal chain for up to two channels: input metering and automatic gain, the
// attack/release analyser, the analog stages before and after the compressors, the oversampler
// around compression and the dry/wet mix, output metering. It owns every DSP object and their
// scratch buffers; the plug-in decides what the parameters mean and calls in.
//
// Threads: Prepare, the setters and the block steps run on the audio thread, or on another thread
// while no block can be running. The meter levels, the block gain and the analyser's histories are
// read from the UI thread through the calls marked so.
class AudioChain {
 public:
  // Component tolerances of the four analog stages: channel 0 pre, channel 1 pre, channel 0 post,
  // channel 1 post.
  using StageTolerances = std::array<double, 4>;
  // Four draws from rand(), taken in the stage order above.
  static StageTolerances DrawStageTolerances();

  // The stages at 44100 Hz until the first preparation; an analyser for `analyzerRate` with a
  // window of 1024 samples.
  AudioChain(const StageTolerances& tolerances, int analyzerRate);
  ~AudioChain();
  AudioChain(const AudioChain&) = delete;
  AudioChain& operator=(const AudioChain&) = delete;

  // --- Preparation ------------------------------------------------------------------------------

  // Every DSP object at `rate` with the oversampling factor 2^factorExponent, buffers for blocks of
  // up to `blockSize` frames, meters reset, a fresh analyser with a one-second window.
  void Prepare(int rate, int blockSize, int factorExponent);
  int OversamplingFactor() const { return oversampler.GetFactor(); }
  // The kernels the DSP objects run, as the last preparation (or construction) found them.
  InstructionSet KernelSet() const { return kernelSet; }

  // --- Settings (DSP side of parameter changes) -------------------------------------------------

  // The level into the shapers of the stages before (pre) and after (post) the compressors, a
  // linear gain.
  void SetPreStageLevel(double level);
  void SetPostStageLevel(double level);
  void SetRatioMode(int mode);
  // x in 0..1, 0 the shortest time.
  void SetAttack(double x);
  void SetRelease(double x);
  void SetAnalogEnabled(bool enabled);
  void SetHissEnabled(bool enabled);
  // Automatic gain's target on the input meter's scale; starts the gain search afresh.
  void SetAutoGainTarget(double targetDb);
  // The analyser's histories are emptied at the next block. Safe from any thread.
  void RequestAnalyzerReset() { analyzerResetRequested.store(true, std::memory_order_release); }

  // --- Block steps, in chain order --------------------------------------------------------------

  // Input trim on `n` channels. A sample that is not a number would lodge in the followers and
  // filters for good, so the chain takes it as silence; a finite sample far beyond any audio level
  // would overflow their squares just the same, so it is held at kMaxInputMagnitude (120 dB above
  // full scale, where every stage still computes in range).
  static constexpr double kMaxInputMagnitude = 1e6;
  static void ApplyInputTrim(double* const* x, int n, int nFrames, double gain);
  // The input meter and automatic gain's measurement.
  void MeterInput(double* const* x, int n, int nFrames);
  // The gain automatic gain found for the input, linear.
  double AutoInputGain() const { return inputMeter.GetGain(); }
  // The analyser: honours a reset request and, when `analyse`, reads the block; then, when the UI
  // thread has asked for them, copies the histories into the snapshot it prepared.
  void Analyse(double* const* x, int n, int nFrames, bool analyse);
  // Pre stages, the oversampled compressors and dry/wet mix, post stages. `mix` 0..1 is the wet share.
  void Process(double* const* x, int n, int nFrames, bool compressorsOff, double mix);
  // The lowest gain the compressors of `n` channels applied to their last sample.
  double CompressorGain(int n) const;
  // Output trim and the output meter.
  void ApplyOutputTrimAndMeter(double* const* x, int n, int nFrames, double gain);

  // --- Readings ---------------------------------------------------------------------------------

  // Any thread.
  double InputLevelDb() const { return inputMeter.GetLevel(); }
  double OutputLevelDb() const { return outputMeter.GetLevel(); }

  // UI thread: the analyser's histories as the audio thread last handed them over, and a request for
  // fresh ones at the end of the next block. The two always come from the same block; the audio
  // thread never waits and never skips its analysis for the hand-over. False until a first hand-over.
  bool CopyAnalyzerHistories(std::vector<double>& rise, std::vector<double>& fall);
  // The same one history at a time: taking the rise times takes a fresh hand-over (when there is
  // one) and asks for the next; the fall times then come from the same hand-over.
  enum class History { Rise, Fall };
  bool CopyAnalyzerHistory(History which, std::vector<double>& out);

  // --- Diagnostics ------------------------------------------------------------------------------

  // The parts of a block that a benchmark times one by one. The compressors and the dry/wet mix run
  // inside the oversampled stage (between its up- and down-sampling) and are reported within it.
  enum class Stage {
    InputTrimAndMeter,
    Analyser,
    PreStages,
    Oversampled,
    Compressors,
    DryWetMix,
    PostStages,
    OutputTrimAndMeter
  };
  static constexpr int kStageCount = 8;
  // Told when each stage begins and ends, on the audio thread. Without one, as in use, a stage costs
  // the test of a null pointer.
  class StageProbe {
   public:
    virtual void Begin(Stage stage) = 0;
    virtual void End(Stage stage) = 0;

   protected:
    ~StageProbe() = default;
  };
  // While no block can run; null removes it.
  void SetStageProbe(StageProbe* p) { probe = p; }

  // For tests and diagnostics.
  const CompressorChannel& Compressor(int channel) const { return compressors[channel]; }
  const AnalogStage& PreStage(int channel) const { return preStages[channel]; }
  const AnalogStage& PostStage(int channel) const { return postStages[channel]; }
  // The analyser in use (read it only while no block can run).
  const AttackReleaseAnalyzer* Analyzer() const { return attackReleaseAnalyzer.get(); }

 private:
  // The hand-over's states: the UI thread asks (Requested, the snapshot is then the audio thread's),
  // the audio thread fills (Filled, the snapshot is the UI thread's again).
  enum SnapshotState : int { kSnapshotIdle, kSnapshotRequested, kSnapshotFilled };
  void HandOverHistories();
  void TakeHandOver();

  PolyphaseOversampler oversampler{0, true, 2, 2};
  CompressorChannel compressors[2];
  AnalogStage preStages[2];
  AnalogStage postStages[2];
  std::unique_ptr<AttackReleaseAnalyzer> attackReleaseAnalyzer;
  AutoGainVU inputMeter;
  AutoGainVU outputMeter;

  InstructionSet kernelSet = InstructionSet::Baseline;
  StageProbe* probe = nullptr;
  std::atomic<bool> analyzerResetRequested{false};
  std::atomic<int> snapshotState{kSnapshotIdle};
  // The most entries a history of the current analyser holds; the UI thread sizes the snapshot for it.
  std::atomic<int> historyLimit{0};
  std::vector<double> riseSnapshot, fallSnapshot;
  // UI thread: the histories of the last hand-over taken.
  std::vector<double> riseTaken, fallTaken;
  bool snapshotTaken = false;
};
