#include "core/AudioChain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "dsp/PairMath.h"

namespace {

using Stage = AudioChain::Stage;

// Reports one stage to the chain's probe, if it has one, for the scope's life.
class StageScope {
 public:
  StageScope(AudioChain::StageProbe* p, Stage s) : probe(p), stage(s) {
    if (probe) probe->Begin(stage);
  }
  ~StageScope() {
    if (probe) probe->End(stage);
  }
  StageScope(const StageScope&) = delete;
  StageScope& operator=(const StageScope&) = delete;

 private:
  AudioChain::StageProbe* const probe;
  const Stage stage;
};

// The part of the chain that runs at the oversampled rate, where the oversampler runs it slice by
// slice: one compressor per channel and the dry/wet mix (the compressors mix as they write). Handed to
// the oversampler by value; the compiler sees straight through it. Inputs and outputs may be the same
// buffers (factor 1).
struct CompressAndMix {
  int channelCount;
  CompressorChannel& compressor0;
  CompressorChannel& compressor1;
  bool compOff;
  double mix;
  AudioChain::StageProbe* probe;

  void operator()(double** inputs, double** outputs, int nFrames) const {
    if (compOff) {
      // The wet signal is the dry one.
      const StageScope scope(probe, Stage::DryWetMix);
      const double dryGain = 1.0 - mix;
      for (int j = 0; j < channelCount; ++j) {
        const double* in = inputs[j];
        double* out = outputs[j];
        for (int k = 0; k < nFrames; ++k) out[k] = in[k] * mix + in[k] * dryGain;
      }
      return;
    }
    const StageScope scope(probe, Stage::Compressors);
    if (channelCount >= 2)
      CompressorChannel::ProcessPairMixed(compressor0, inputs[0], outputs[0], compressor1, inputs[1], outputs[1],
                                          nFrames, mix);
    else
      compressor0.ProcessMixed(inputs[0], outputs[0], nFrames, mix);
  }
};

constexpr int kConstructionRate = 44100;
constexpr int kConstructionAnalyzerWindow = 1024;

// Both meters read 0 dB on their scale 18 dB below full scale, and levels under -60 dB on it never
// become automatic gain's reference.
constexpr double kMeterOffsetDb = 18.0;
constexpr double kMeterFloorDb = -60.0;

// Every analog stage is of circuit type 1 with 18 dB of internal gain and hiss at -110 dB; they
// differ only in their component tolerances.
constexpr int kStageType = 1;
constexpr double kStageGainDb = 18.0;
constexpr double kStageHissLevel = 3.1622776601691746e-6;

AnalogStage MakeStage(double tolerance) { return AnalogStage(tolerance, kStageType, kStageGainDb, kStageHissLevel); }

}  // namespace

AudioChain::StageTolerances AudioChain::DrawStageTolerances() {
  StageTolerances t;
  for (double& v : t) v = AnalogStage::DrawTolerance();
  return t;
}

AudioChain::AudioChain(const StageTolerances& tolerances, int analyzerRate)
    : preStages{MakeStage(tolerances[0]), MakeStage(tolerances[1])},
      postStages{MakeStage(tolerances[2]), MakeStage(tolerances[3])},
      inputMeter(kMeterOffsetDb, kMeterFloorDb),
      outputMeter(kMeterOffsetDb, kMeterFloorDb) {
  kernelSet = DetectInstructionSet();
  for (int c = 0; c < 2; ++c) {
    compressors[c].SetInstructionSet(kernelSet);
    preStages[c].SetInstructionSet(kernelSet);
    postStages[c].SetInstructionSet(kernelSet);
    compressors[c].SetSamplingRate(kConstructionRate);
    preStages[c].SetSamplingRate(kConstructionRate);
    postStages[c].SetSamplingRate(kConstructionRate);
  }
  attackReleaseAnalyzer = std::make_unique<AttackReleaseAnalyzer>(analyzerRate, kConstructionAnalyzerWindow);
  attackReleaseAnalyzer->SetInstructionSet(kernelSet);
  historyLimit.store(attackReleaseAnalyzer->GetRiseTimes().limit(), std::memory_order_release);
}

AudioChain::~AudioChain() = default;

// ---------------------------------------------------------------------------------------------
// Preparation

void AudioChain::Prepare(int rate, int blockSize, int factorExponent) {
  // The processor's features (and the environment's request for the baseline) are read here, once
  // per preparation, and never per block.
  kernelSet = DetectInstructionSet();
  // A new analyser with a one-second window. Only the audio thread (or a thread while no block can
  // run) ever touches it; the UI thread sees its histories through the hand-over's snapshot.
  attackReleaseAnalyzer = std::make_unique<AttackReleaseAnalyzer>(rate, rate);
  attackReleaseAnalyzer->SetInstructionSet(kernelSet);
  historyLimit.store(attackReleaseAnalyzer->GetRiseTimes().limit(), std::memory_order_release);

  inputMeter.Prepare(rate);
  outputMeter.Prepare(rate);

  oversampler.SetFactor(factorExponent);
  oversampler.Allocate(blockSize);

  const int factor = 1 << factorExponent;
  for (int c = 0; c < 2; ++c) {
    compressors[c].SetInstructionSet(kernelSet);
    preStages[c].SetInstructionSet(kernelSet);
    postStages[c].SetInstructionSet(kernelSet);
    compressors[c].SetSamplingRate(factor * rate);
    preStages[c].SetSamplingRate(rate);
    postStages[c].SetSamplingRate(rate);
  }
}

// ---------------------------------------------------------------------------------------------
// Settings

void AudioChain::SetPreStageLevel(double level) {
  for (AnalogStage& s : preStages) s.SetLevelGain(level);
}

void AudioChain::SetPostStageLevel(double level) {
  for (AnalogStage& s : postStages) s.SetLevelGain(level);
}

void AudioChain::SetRatioMode(int mode) {
  for (CompressorChannel& c : compressors) c.SetRatioMode(mode);
}

void AudioChain::SetAttack(double x) {
  for (CompressorChannel& c : compressors) c.SetAttack(x);
}

void AudioChain::SetRelease(double x) {
  for (CompressorChannel& c : compressors) c.SetRelease(x);
}

void AudioChain::SetAnalogEnabled(bool enabled) {
  for (AnalogStage* s : {&preStages[0], &postStages[0], &preStages[1], &postStages[1]}) s->SetAnalogEnabled(enabled);
}

void AudioChain::SetHissEnabled(bool enabled) {
  for (AnalogStage* s : {&preStages[0], &postStages[0], &preStages[1], &postStages[1]}) s->SetHissEnabled(enabled);
}

void AudioChain::SetAutoGainTarget(double targetDb) {
  inputMeter.SetTargetDb(targetDb);
  inputMeter.RestartGainSearch();
}

// ---------------------------------------------------------------------------------------------
// Block steps

void AudioChain::ApplyInputTrim(double* const* x, int n, int nFrames, double gain) {
  // Two samples at a time without a branch: the same clamp and product as the scalar tail below.
  const Pair g = Splat(gain), low = Splat(-kMaxInputMagnitude), high = Splat(kMaxInputMagnitude);
  const Pair largest = Splat(std::numeric_limits<double>::max()), zero = Splat(0.0);
  for (int c = 0; c < n; ++c) {
    double* s = x[c];
    int k = 0;
    for (; k + 2 <= nFrames; k += 2) {
      Pair v;
      std::memcpy(&v, s + k, sizeof v);
      const Pair trimmed = Select(LessEqual(Abs(v), largest), Min(Max(v, low), high) * g, zero);
      std::memcpy(s + k, &trimmed, sizeof trimmed);
    }
    for (; k < nFrames; ++k)
      s[k] = std::isfinite(s[k]) ? std::clamp(s[k], -kMaxInputMagnitude, kMaxInputMagnitude) * gain : 0.0;
  }
}

void AudioChain::MeterInput(double* const* x, int n, int nFrames) {
  const StageScope scope(probe, Stage::InputTrimAndMeter);
  inputMeter.SetNumChannels(n);
  inputMeter.Process(x, nFrames);
}

void AudioChain::Analyse(double* const* x, int n, int nFrames, bool analyse) {
  if (analyzerResetRequested.exchange(false, std::memory_order_acq_rel)) attackReleaseAnalyzer->RequestHistoryReset();
  if (analyse) {
    const StageScope scope(probe, Stage::Analyser);
    attackReleaseAnalyzer->Process(x, n, nFrames);
  }
  HandOverHistories();
}

void AudioChain::HandOverHistories() {
  if (snapshotState.load(std::memory_order_acquire) != kSnapshotRequested) return;
  // The UI thread sized the snapshot for the analyser it knew of; a preparation since may have made
  // a larger one: then this block leaves the request for a later one rather than allocate here.
  const HistoryQueue& rise = attackReleaseAnalyzer->GetRiseTimes();
  const HistoryQueue& fall = attackReleaseAnalyzer->GetFallTimes();
  if (riseSnapshot.capacity() < static_cast<size_t>(rise.size()) ||
      fallSnapshot.capacity() < static_cast<size_t>(fall.size()))
    return;
  rise.CopyTo(riseSnapshot);
  fall.CopyTo(fallSnapshot);
  snapshotState.store(kSnapshotFilled, std::memory_order_release);
}

void AudioChain::Process(double* const* x, int n, int nFrames, bool compressorsOff, double mix) {
  double* io[2] = {x[0], n > 1 ? x[1] : nullptr};
  {
    const StageScope scope(probe, Stage::PreStages);
    if (n == 2)
      AnalogStage::ProcessPair(preStages[0], io[0], preStages[1], io[1], nFrames);
    else
      preStages[0].Process(io[0], nFrames);
  }
  {
    const StageScope scope(probe, Stage::Oversampled);
    const int factor = oversampler.GetFactor();
    if (!compressorsOff && factor >= 2 && factor <= 8 && kernelSet == InstructionSet::Avx2Fma) {
      // Up-sampling, compressors and down-sampling in one pass (the oversampler's steps, run there).
      // Only the AVX2 build gains from it: with sixteen vector registers of two lanes, the baseline
      // build cannot hold the filters' states beside the compressors' and runs faster in separate
      // passes, each with its state in registers for the whole block.
      const StageScope fused(probe, Stage::Compressors);
      CompressorChannel::ProcessOversampled(oversampler, n, compressors[0], compressors[1], io, nFrames, mix);
    } else {
      const CompressAndMix stage{n, compressors[0], compressors[1], compressorsOff, mix, probe};
      oversampler.Process(io, io, nFrames, n, n, stage);
    }
  }
  {
    const StageScope scope(probe, Stage::PostStages);
    if (n == 2)
      AnalogStage::ProcessPair(postStages[0], io[0], postStages[1], io[1], nFrames);
    else
      postStages[0].Process(io[0], nFrames);
  }
}

double AudioChain::CompressorGain(int n) const {
  double gain = 1.0;
  for (int c = 0; c < n; ++c) gain = std::min(compressors[c].GetGain(), gain);
  return gain;
}

void AudioChain::ApplyOutputTrimAndMeter(double* const* x, int n, int nFrames, double gain) {
  const StageScope scope(probe, Stage::OutputTrimAndMeter);
  const Pair g = Splat(gain);
  for (int c = 0; c < n; ++c) {
    double* s = x[c];
    int k = 0;
    for (; k + 2 <= nFrames; k += 2) {
      Pair v;
      std::memcpy(&v, s + k, sizeof v);
      v *= g;
      std::memcpy(s + k, &v, sizeof v);
    }
    for (; k < nFrames; ++k) s[k] *= gain;
  }
  outputMeter.SetNumChannels(n);
  outputMeter.Process(x, nFrames);
}

// ---------------------------------------------------------------------------------------------
// Readings

void AudioChain::TakeHandOver() {
  const int state = snapshotState.load(std::memory_order_acquire);
  if (state == kSnapshotRequested) return;  // the audio thread has not filled it yet
  if (state == kSnapshotFilled) {
    // The snapshot is this thread's again: keep its histories, then make room for the largest ones
    // the analyser can hold and ask for the next.
    riseTaken.assign(riseSnapshot.begin(), riseSnapshot.end());
    fallTaken.assign(fallSnapshot.begin(), fallSnapshot.end());
    snapshotTaken = true;
  }
  const auto limit = static_cast<size_t>(std::max(historyLimit.load(std::memory_order_acquire), 0));
  riseSnapshot.reserve(limit);
  fallSnapshot.reserve(limit);
  snapshotState.store(kSnapshotRequested, std::memory_order_release);
}

bool AudioChain::CopyAnalyzerHistories(std::vector<double>& rise, std::vector<double>& fall) {
  TakeHandOver();
  rise = riseTaken;
  fall = fallTaken;
  return snapshotTaken;
}

bool AudioChain::CopyAnalyzerHistory(History which, std::vector<double>& out) {
  if (which == History::Rise) TakeHandOver();
  out = which == History::Rise ? riseTaken : fallTaken;
  return snapshotTaken;
}
