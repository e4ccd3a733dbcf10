// Preparation and the block processing of the audio chain, with the rules that run per block:
// automatic gain, automatic gain reduction and the transport stop.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/VorlakK52.h"
#include "dsp/Decibels.h"
#include "dsp/DenormalGuard.h"

using namespace ParamIndex;
using iplug::IParam;

namespace {

// The compressors run at up to 8 times the rate, as a whole number of hertz in an int: this is the
// highest rate that number carries. A host rate above it (none comes near) is prepared as this.
constexpr int kHighestPreparedRate = INT32_MAX / 8;

// The rate a block is prepared for: the host's rate in whole hertz (a fractional rate at its whole
// part), held to the highest the chain carries; 0 below 1 Hz, where there is no rate to prepare.
int WholeHertz(double rate) {
  if (!(rate >= 1.0)) return 0;
  if (rate >= kHighestPreparedRate) return kHighestPreparedRate;
  return static_cast<int>(rate);
}

}  // namespace

int VorlakK52::OversamplingExponent(int rate) const {
  switch (static_cast<int>(ParamValue(Oversampling))) {
    case 1:
      return 1;
    case 2:
      return 2;
    case 3:
      return 3;
    default: {
      // "Auto": as close to 192 kHz as the factors reach without passing it.
      const int t = 192000 / rate;
      if (t >= 5) return 3;
      if (t >= 3) return 2;
      if (t == 2) return 1;
      return 0;
    }
  }
}

void VorlakK52::PrepareProcessing() {
  const int rate = WholeHertz(ProcessorSampleRate());
  const int blockSize = ProcessorBlockSize();
  // The flag is taken before the choice is read: a change made on another thread while this
  // preparation runs raises it again, and the next block prepares for that change.
  const bool choiceChanged = oversamplingChanged.exchange(false);
  if (rate == preparedSampleRate.load() && blockSize == preparedBlockSize && !choiceChanged) return;
  // Rates below 1 Hz never come from a host; without a rate nothing can be prepared, and a change
  // of the choice waits for one.
  if (rate < 1) {
    if (choiceChanged) oversamplingChanged.store(true);
    return;
  }

  const int exponent = OversamplingExponent(rate);
  chain.Prepare(rate, blockSize, exponent);
  preparedSampleRate.store(rate);
  preparedBlockSize = blockSize;
  oversamplingRatio = 1 << exponent;

  chain.SetRatioMode(static_cast<int>(ParamValue(Ratio)));
  chain.SetAttack(1.0 - Normalised(Attack));
  chain.SetRelease(1.0 - Normalised(Release));
  if (GetHostKind() == iplug::HostKind::Logic) tailLength.store(0xFFFFFF);
}

// Other threads reset the hold to 1 at any moment: each change here is one read-modify-write, so
// that a reset between reading the hold and writing it back is never wiped.
void VorlakK52::LowerGainReductionHold(double gain) {
  double hold = grPeakHold.load();
  while (gain < hold && !grPeakHold.compare_exchange_weak(hold, gain)) {
  }
}

void VorlakK52::RaiseGainReductionHold(double factor) {
  double hold = grPeakHold.load();
  while (!grPeakHold.compare_exchange_weak(hold, hold * factor)) {
  }
}

void VorlakK52::ProcessBlock(double** inputs, double** outputs, int nFrames) {
  AudioThreadScope audioThread;
  vorlak::DenormalGuard denormals;

  const int n = std::min(CountConnectedChannels(0), 2);
  if (n <= 0 || preparedSampleRate.load() < 1 || nFrames < 1) return;
  connectedInputs = n;

  ApplyPendingDspChanges();
  if (ProcessorBlockSize() != preparedBlockSize ||
      WholeHertz(ProcessorSampleRate()) != preparedSampleRate.load() || oversamplingChanged.load())
    PrepareProcessing();

  if (TransportPlaying()) {
    transportWasRunning = true;
  } else if (transportWasRunning) {
    transportWasRunning = false;
    SetNormalizedAndNotify(AutoGain, 0.0);
    SetNormalizedAndNotify(AutoAttRel, 0.0);
    SetNormalizedAndNotify(AutoGR, 0.0);
    RequestPageRefresh();
  }

  const size_t bytes = sizeof(double) * static_cast<size_t>(nFrames);
  if (bypassed.load()) {
    for (int c = 0; c < n; ++c)
      if (outputs[c] != inputs[c]) std::memmove(outputs[c], inputs[c], bytes);
    return;
  }

  AudioChain::ApplyInputTrim(inputs, n, nFrames, DbToGain(ParamValue(InputTrim)));
  chain.MeterInput(inputs, n, nFrames);

  if (ParamOn(AutoGain)) {
    IParam* trim = GetParam(InputTrim);
    trim->Set(trim->SnapAndClamp(GainToDb(chain.AutoInputGain())));
    SetNormalizedAndNotify(InputTrim, trim->NormalisedValue());
    RequestPageRefresh();
  }

  chain.Analyse(inputs, n, nFrames, ParamOn(AutoAttRel));
  chain.Process(inputs, n, nFrames, ParamOn(CompOff), Normalised(DryWet));

  const double gain = chain.CompressorGain(n);
  blockGain.store(gain);
  LowerGainReductionHold(gain);

  if (ParamOn(AutoGR) && !ParamOn(CompOff) && chain.InputLevelDb() > -60.0) {
    const double grDb = std::round(GainToDb(grPeakHold.load()));
    const double target = ParamValue(TargetGR);
    if (grDb != target) {
      IParam* input = GetParam(Input);
      input->SetFromNormalised(input->NormalisedValue() * (grDb > target ? 1.001 : 0.999));
      SetNormalizedAndNotify(Input, input->NormalisedValue());
      RaiseGainReductionHold(1.01);
    }
  }

  chain.ApplyOutputTrimAndMeter(inputs, n, nFrames, DbToGain(ParamValue(OutputTrim)));

  for (int c = 0; c < n; ++c)
    if (outputs[c] != inputs[c]) std::memmove(outputs[c], inputs[c], bytes);
}
