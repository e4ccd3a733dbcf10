/*
 * Models the plug-in's parameter rows and per-block chain on the plain DSP objects. Each row
 * converts between normalised and plain values, and ApplyParamChange pushes a stored value into
 * compressors, stages, meter and flags. Prepare rebuilds rate-dependent state only when rate,
 * block size or oversampling changed. ProcessBlock runs input trim, metering, auto gain, pre
 * stage, oversampled compression with dry/wet, post stage, gain-reduction steering and output
 * trim, in that order. Calls follow a host: construct, Initialise, SetupProcessing, then blocks.
 */
#include "golden/ReferenceChain.h"

#include <algorithm>
#include <cmath>

namespace golden {

// Only snapped rows round to the nearest multiple of step, then every row clamps to [min, max];
// e.g. a ratio of 2.6 becomes 3.
double RefParamValue::SnapAndClamp(double v) const {
  if (snap) v = std::round(v / step) * step;
  v = std::max(v, min);
  v = std::min(v, max);
  return v;
}

// Maps n linearly onto [min, max], e.g. n 0.5 on the input row gives -30 dB; an n outside [0, 1]
// is caught by the final clamp.
void RefParamValue::SetFromNormalised(double n) {
  double plain = (max - min) * n + min;
  if (snap) plain = SnapAndClamp(SnapAndClamp(plain));
  value = std::min(std::max(plain, min), max);
}

double RefParamValue::Normalised() const {
  // Uses the snapped, clamped value so it round-trips with SetFromNormalised; e.g. attack 3 gives
  // (3 - 1) / 6 = 0.333.
  const double n = (SnapAndClamp(value) - min) / (max - min);
  return std::min(std::max(n, 0.0), 1.0);
}

namespace {
// min, max, step, default, snapped to the step
constexpr double kTable[kRefParamCount][5] = {
    {-60, 0, 0.1, -24, 0},  // input
    {-60, 0, 0.1, -24, 0},  // output
    {0, 4, 1, 0, 1},        // ratio
    {1, 7, 0.1, 3, 0},      // attack
    {1, 7, 0.1, 5, 0},      // release
    {0, 1, 1, 0, 1},        // comp. off
    {0, 1, 1, 1, 1},        // analog
    {0, 1, 1, 1, 1},        // hiss
    {-20, 0, 0.5, -5, 0},   // target GR
    {0, 1, 1, 0, 1},        // auto GR
    {0, 1, 1, 0, 1},        // auto Att/Rel
    {-30, 15, 0.1, 0, 0},   // input trim
    {-30, 15, 0.1, 0, 0},   // output trim
    {0, 1, 1, 0, 1},        // link I/O
    {0, 1, 1, 0, 1},        // makeup gain
    {0, 1, 1, 0, 1},        // auto gain
    {0, 3, 1, 0, 1},        // auto gain target
    {0, 1, 1, 0, 1},        // Bypass
    {0, 3, 1, 0, 1},        // oversampling
    {0, 100, 1, 100, 0},    // Dry/Wet
};
}  // namespace

ReferencePlugin::ReferencePlugin(const std::array<double, 4>& tolerances)
    : preStages{Stage(tolerances[0]), Stage(tolerances[1])}, postStages{Stage(tolerances[2]), Stage(tolerances[3])} {
  // Each row starts at its snapped default; the compressors only get a follower rate here, and
  // their timing is derived later by ratio, attack and release changes.
  for (int i = 0; i < kRefParamCount; ++i) {
    RefParamValue& p = params[i];
    p.min = kTable[i][0];
    p.max = kTable[i][1];
    p.step = kTable[i][2];
    p.defaultValue = kTable[i][3];
    p.snap = kTable[i][4] != 0;
    p.value = p.SnapAndClamp(p.defaultValue);
  }
  for (auto& c : compressors) c.SetSamplingRate(44100);
  // Stages were built for 44100 Hz with their tolerance by their constructor.
}

void ReferencePlugin::Initialise() {
  // Rows apply in index order, so a row that reads another sees it as applied so far; e.g. makeup
  // gain, applied after ratio, reads the threshold ratio set.
  for (int i = 0; i < kRefParamCount; ++i) ApplyParamChange(i);
}

void ReferencePlugin::SetParamNormalised(int index, double normalised) {
  // The host value is clamped to [0, 1] here; the internal notify path below does not clamp.
  params[index].SetFromNormalised(std::clamp(normalised, 0.0, 1.0));
  ApplyParamChange(index);
}

void ReferencePlugin::SetNormalisedAndNotify(int index, double normalised) {
  params[index].SetFromNormalised(normalised);
  ApplyParamChange(index);
}

void ReferencePlugin::ApplyParamChange(int index) {
  auto n = [this](int i) { return params[i].Normalised(); };
  switch (index) {
    case kInput:
    case kMakeupGain:
      // Pre-stage level follows input, offset by 24 dB so the -24 dB default gives unity gain.
      for (auto& s : preStages) s.levelGain = DbToGain(params[kInput].value + 24.0);
      if (params[kMakeupGain].On()) {
        const double thr = compressors[0].thresholdDb;
        // With the mode-0 threshold of -29 dB and input at its default (n 0.6): -29 * 0.6 + 1.45 +
        // 3 = -12.95 dB for the output row.
        const double m = thr * n(kInput) - thr / 20.0 + 3.0;
        params[kOutput].value = params[kOutput].SnapAndClamp(m);
        // Re-enters through the output case so the post stages pick up the new level.
        SetNormalisedAndNotify(kOutput, n(kOutput));
        pageRefreshPending = true;
      }
      if (params[kAutoGR].On()) pageRefreshPending = true;
      break;
    case kOutput:
      for (auto& s : postStages) s.levelGain = DbToGain(params[kOutput].value + 24.0);
      break;
    case kRatio:
      // The snapped value 0..4 selects one compressor table row; resetting grPeakHold to 1
      // restarts gain-reduction steering.
      for (auto& c : compressors) c.SetRatioMode(static_cast<int>(params[kRatio].value));
      grPeakHold = 1.0;
      break;
    case kAttack:
      // Inverted mapping: attack 3 (n 0.333) reaches the compressor as 0.667, i.e. 0.6 ms;
      // normalised 0 gives the longest time.
      for (auto& c : compressors) c.SetAttack(1.0 - n(kAttack));
      break;
    case kRelease:
      for (auto& c : compressors) c.SetRelease(1.0 - n(kRelease));
      break;
    case kAnalog:
      for (int c = 0; c < 2; ++c) preStages[c].analogDisabled = postStages[c].analogDisabled = !params[kAnalog].On();
      grPeakHold = 1.0;
      break;
    case kHiss:
      for (int c = 0; c < 2; ++c) preStages[c].hissOn = postStages[c].hissOn = params[kHiss].On();
      break;
    case kTargetGR:
      grPeakHold = 1.0;
      break;
    case kAutoGR:
      grPeakHold = 1.0;
      pageRefreshPending = true;
      break;
    case kInputTrim:
      if (params[kLinkIO].On()) {
        // With link on, output trim mirrors input trim, e.g. +6 dB in gives -6 dB out.
        params[kOutputTrim].value = params[kOutputTrim].SnapAndClamp(-params[kInputTrim].value);
        SetNormalisedAndNotify(kOutputTrim, n(kOutputTrim));
        pageRefreshPending = true;
      }
      grPeakHold = 1.0;
      break;
    case kAutoGainTarget:
      // The 0..3 index is used as the meter's target in dB as it stands, and level finding starts
      // over.
      inputMeter.targetDb = params[kAutoGainTarget].value;
      inputMeter.ResetLevelFinding();
      if (params[kAutoGR].On() && params[kAutoGain].On()) {
        grPeakHold = 1.0;
        pageRefreshPending = true;
      }
      break;
    case kBypass:
      bypassed = params[kBypass].On();
      break;
    case kOversampling:
      oversamplingChanged = true;
      grPeakHold = 1.0;
      break;
    default:
      break;
  }
}

void ReferencePlugin::SetupProcessing(double sampleRate, int maxBlockSize) {
  processorSampleRate = sampleRate;
  processorBlockSize = maxBlockSize;
  Prepare();
}

void ReferencePlugin::Prepare() {
  const int rate = static_cast<int>(processorSampleRate);
  // Runs only when something relevant changed; preparations counts the runs that rebuild.
  if (rate == preparedSampleRate && processorBlockSize == preparedBlockSize && !oversamplingChanged) return;
  ++preparations;
  preparedSampleRate = rate;
  preparedBlockSize = processorBlockSize;

  for (VuMeter* m : {&inputMeter, &outputMeter}) {
    m->SetSamplingRate(rate);
    m->ResetLevelFinding();
  }

  // Settings 1 to 3 force 2x, 4x or 8x. Setting 0 picks by integer 192000 / rate: 44100 or 48000
  // give 4 and so 4x, 96000 gives 2 and so 2x, 192000 gives 1 and so 1x.
  switch (static_cast<int>(params[kOversampling].value)) {
    case 1:
      oversamplingExponent = 1;
      break;
    case 2:
      oversamplingExponent = 2;
      break;
    case 3:
      oversamplingExponent = 3;
      break;
    default: {
      const int t = rate >= 1 ? 192000 / rate : 0;
      oversamplingExponent = t >= 5 ? 3 : t >= 3 ? 2 : t == 2 ? 1 : 0;
    }
  }
  oversamplingRatio = 1 << oversamplingExponent;
  // Resampler history is cleared whenever the factor may have changed.
  for (auto& r : resamplers) r.Clear();
  oversamplingChanged = false;

  for (int c = 0; c < 2; ++c) {
    // Compressors run at the oversampled rate, stages at the host rate; compressor timing is
    // re-derived below because it depends on the follower rates just set.
    compressors[c].SetSamplingRate(oversamplingRatio * rate);
    preStages[c].SetSamplingRate(rate);
    postStages[c].SetSamplingRate(rate);
  }
  for (auto& c : compressors) {
    c.SetRatioMode(static_cast<int>(params[kRatio].value));
    c.SetAttack(1.0 - params[kAttack].Normalised());
    c.SetRelease(1.0 - params[kRelease].Normalised());
  }
}

void ReferencePlugin::ProcessBlock(std::vector<std::vector<double>>& io, int nChannels, int nFrames,
                                   bool transportPlaying) {
  // Nothing happens before a preparation has run or with no channels.
  if (nChannels == 0 || preparedSampleRate < 1) return;
  Prepare();

  if (transportPlaying) {
    transportWasRunning = true;
  } else if (transportWasRunning) {
    transportWasRunning = false;
    SetNormalisedAndNotify(kAutoGain, 0.0);
    SetNormalisedAndNotify(kAutoAttRel, 0.0);
    SetNormalisedAndNotify(kAutoGR, 0.0);
    pageRefreshPending = true;
  }

  // Bypass leaves io untouched, but only after the transport check has run.
  if (bypassed) return;

  const double inputTrim = DbToGain(params[kInputTrim].value);
  for (int c = 0; c < nChannels; ++c)
    for (int i = 0; i < nFrames; ++i) io[c][i] *= inputTrim;

  inputMeter.Process(io, nChannels, nFrames);

  // The meter's gain becomes input trim in dB for the next block; this block has already used the
  // old trim.
  if (params[kAutoGain].On()) {
    params[kInputTrim].value = params[kInputTrim].SnapAndClamp(GainToDb(inputMeter.gain));
    SetNormalisedAndNotify(kInputTrim, params[kInputTrim].Normalised());
    pageRefreshPending = true;
  }

  // Pre stage, oversampled compressor with its dry/wet mix, post stage: one host sample at a time.
  const bool compOff = params[kCompOff].On();
  const double mix = params[kDryWet].Normalised();
  for (int c = 0; c < nChannels; ++c) {
    for (int i = 0; i < nFrames; ++i) {
      double x = preStages[c].Step(io[c][i]);
      // Each host sample becomes 2^exponent samples, each compressed and mixed, then folded back
      // into one; Dry/Wet 100 (mix 1) is fully wet.
      std::vector<double> high = resamplers[c].Up(x, oversamplingExponent);
      for (double& v : high) {
        const double dry = v;
        const double wet = compOff ? dry : compressors[c].Step(dry);
        v = wet * mix + dry * (1.0 - mix);
      }
      x = resamplers[c].Down(high, oversamplingExponent);
      io[c][i] = postStages[c].Step(x);
    }
  }

  blockGain = 1.0;
  // blockGain is the lowest compressor gain across channels; grPeakHold keeps the lowest gain
  // since its last reset.
  for (int c = 0; c < nChannels; ++c) blockGain = std::min(compressors[c].gain, blockGain);
  grPeakHold = std::min(blockGain, grPeakHold);

  // Steers input by 0.1% of its normalised value per block: reduction shallower than target (e.g.
  // -3 dB against -5) raises input, deeper lowers it; grPeakHold then relaxes 1% toward 1.
  if (params[kAutoGR].On() && !compOff && inputMeter.levelDb > -60.0) {
    const double grDb = std::round(GainToDb(grPeakHold));
    const double target = params[kTargetGR].value;
    if (grDb != target) {
      const double factor = grDb > target ? 1.001 : 0.999;
      params[kInput].SetFromNormalised(params[kInput].Normalised() * factor);
      SetNormalisedAndNotify(kInput, params[kInput].Normalised());
      grPeakHold *= 1.01;
    }
  }

  const double outputTrim = DbToGain(params[kOutputTrim].value);
  for (int c = 0; c < nChannels; ++c)
    for (int i = 0; i < nFrames; ++i) io[c][i] *= outputTrim;

  outputMeter.Process(io, nChannels, nFrames);
}

}  // namespace golden
