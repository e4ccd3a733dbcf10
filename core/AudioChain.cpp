#include "core/AudioChain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The part of the chain that runs at the oversampled rate: one compressor per channel and the
// dry/wet mix. Handed to the oversampler by value; the compiler sees straight through it.
struct CompressAndMix {
  int channelCount;
  CompressorChannel& compressor0;
  CompressorChannel& compressor1;
  bool compOff;
  double mix;
  // Holds the dry signal where input and output are the same buffers (factor 1).
  double* const* dryScratch;
  int scratchFrames;

  void operator()(double** inputs, double** outputs, int nFrames) const {
    if (inputs == outputs || inputs[0] == outputs[0]) {
      for (int offset = 0; offset < nFrames; offset += scratchFrames) {
        const int n = std::min(scratchFrames, nFrames - offset);
        for (int j = 0; j < channelCount; ++j)
          std::memcpy(dryScratch[j], inputs[j] + offset, sizeof(double) * static_cast<size_t>(n));
        double* wet[2] = {outputs[0] + offset, channelCount > 1 ? outputs[1] + offset : nullptr};
        double* dry[2] = {dryScratch[0], dryScratch[1]};
        Run(dry, wet, n);
      }
    } else {
      for (int j = 0; j < channelCount; ++j)
        std::memcpy(outputs[j], inputs[j], sizeof(double) * static_cast<size_t>(nFrames));
      Run(inputs, outputs, nFrames);
    }
  }

  // `wet` holds a copy of `dry` on entry and the mixed result on return.
  void Run(double* const* dry, double* const* wet, int n) const {
    if (!compOff) {
      if (channelCount >= 2)
        CompressorChannel::ProcessPair(compressor0, wet[0], compressor1, wet[1], n);
      else
        compressor0.Process(wet[0], n);
    }
    const double dryGain = 1.0 - mix;
    for (int j = 0; j < channelCount; ++j) {
      double* out = wet[j];
      const double* in = dry[j];
      for (int k = 0; k < n; ++k) out[k] = out[k] * mix + in[k] * dryGain;
    }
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
  for (int c = 0; c < 2; ++c) {
    compressors[c].SetSamplingRate(kConstructionRate);
    preStages[c].SetSamplingRate(kConstructionRate);
    postStages[c].SetSamplingRate(kConstructionRate);
  }
  attackReleaseAnalyzer = std::make_unique<AttackReleaseAnalyzer>(analyzerRate, kConstructionAnalyzerWindow);
  historyLimit.store(attackReleaseAnalyzer->GetRiseTimes().limit(), std::memory_order_release);
}

AudioChain::~AudioChain() = default;

// ---------------------------------------------------------------------------------------------
// Preparation

void AudioChain::Prepare(int rate, int blockSize, int factorExponent) {
  // A new analyser with a one-second window. Only the audio thread (or a thread while no block can
  // run) ever touches it; the UI thread sees its histories through the hand-over's snapshot.
  attackReleaseAnalyzer = std::make_unique<AttackReleaseAnalyzer>(rate, rate);
  historyLimit.store(attackReleaseAnalyzer->GetRiseTimes().limit(), std::memory_order_release);

  inputMeter.Prepare(rate);
  outputMeter.Prepare(rate);

  oversampler.SetFactor(factorExponent);
  oversampler.Allocate(blockSize);
  dryScratchFrames = std::max(blockSize, 64);
  for (auto& scratch : dryScratch) scratch.assign(static_cast<size_t>(dryScratchFrames), 0.0);

  const int factor = 1 << factorExponent;
  for (int c = 0; c < 2; ++c) {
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
  for (int c = 0; c < n; ++c) {
    double* s = x[c];
    for (int k = 0; k < nFrames; ++k)
      s[k] = std::isfinite(s[k]) ? std::clamp(s[k], -kMaxInputMagnitude, kMaxInputMagnitude) * gain : 0.0;
  }
}

void AudioChain::MeterInput(double* const* x, int n, int nFrames) {
  inputMeter.SetNumChannels(n);
  inputMeter.Process(x, nFrames);
}

void AudioChain::Analyse(double* const* x, int n, int nFrames, bool analyse) {
  if (analyzerResetRequested.exchange(false, std::memory_order_acq_rel)) attackReleaseAnalyzer->RequestHistoryReset();
  if (analyse) attackReleaseAnalyzer->Process(x, n, nFrames);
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
  if (n == 2)
    AnalogStage::ProcessPair(preStages[0], io[0], preStages[1], io[1], nFrames);
  else
    preStages[0].Process(io[0], nFrames);

  double* scratch[2] = {dryScratch[0].data(), dryScratch[1].data()};
  const CompressAndMix stage{n, compressors[0], compressors[1], compressorsOff, mix, scratch, dryScratchFrames};
  oversampler.Process(io, io, nFrames, n, n, stage);

  if (n == 2)
    AnalogStage::ProcessPair(postStages[0], io[0], postStages[1], io[1], nFrames);
  else
    postStages[0].Process(io[0], nFrames);
}

double AudioChain::CompressorGain(int n) const {
  double gain = 1.0;
  for (int c = 0; c < n; ++c) gain = std::min(compressors[c].GetGain(), gain);
  return gain;
}

void AudioChain::ApplyOutputTrimAndMeter(double* const* x, int n, int nFrames, double gain) {
  for (int c = 0; c < n; ++c) {
    double* s = x[c];
    for (int k = 0; k < nFrames; ++k) s[k] *= gain;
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
