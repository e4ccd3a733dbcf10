#include "core/VorlakK52.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/DenormalGuard.h"
#include "core/Profile.h"
#include "dsp/RobustMean.h"
#include "state/StateChunk.h"

using namespace ParamIndex;
using iplug::IParam;

namespace {

constexpr double kDbToLog = 0.1151292546497;
constexpr double kLogToDb = 8.685889638065037;

double DbToLinear(double db) { return std::exp(db * kDbToLog); }
double LinearToDb(double gain) { return kLogToDb * std::log(std::fabs(gain)); }

// The threshold a compressor takes in a ratio mode, read off a scratch channel so that the
// makeup-gain rule never touches the channels the audio thread is running.
double ThresholdDbForMode(int mode) {
  CompressorChannel scratch;
  scratch.SetRatioMode(mode);
  return scratch.thresholdDb;
}

// Parameters whose change reaches a DSP object; the bit index is the parameter index.
constexpr uint32_t Bit(int index) { return 1u << index; }
constexpr uint32_t kDspParams = Bit(Input) | Bit(Output) | Bit(Ratio) | Bit(Attack) | Bit(Release) |
                                Bit(Analog) | Bit(Hiss) | Bit(AutoAttRel) | Bit(MakeupGain) |
                                Bit(AutoGainTarget);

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

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and destruction

VorlakK52::VorlakK52(const iplug::InstanceInfo& info)
    : iplug::IPlugVST3(info, vorlak::profile::MakePluginConfig(), vorlak::profile::EditorTimerPeriodMs()) {
  DefineParameters();
  pageLoader = [this] { LoadEditorPage(); };
  uiMode = 0;
  MakePresetsFromState(nullptr, 1);
  MakeFactoryPresets();

  for (int c = 0; c < 2; ++c) {
    compressors[c].SetSamplingRate(44100);
    for (AnalogStage* stage : {&preStages[c], &postStages[c]}) {
      stage->SetSamplingRate(44100);
      stage->hissOn = true;
      stage->analogDisabled = false;
      stage->gainDb = 18.0;
      stage->hissLevel = 3.1622776601691746e-6;
      stage->type = 1;
      stage->levelGain = 1.0;
      stage->UpdateHighPass();
      stage->makeupGain = DbToLinear(stage->gainDb);
    }
  }
  for (AutoGainVU* meter : {&inputMeter, &outputMeter}) {
    meter->offsetDb = 18.0;
    meter->floorDb = -60.0;
  }
  attackReleaseAnalyzer = std::make_unique<AttackReleaseAnalyzer>(static_cast<int>(ProcessorSampleRate()), 1024);
  appliedThresholdDb.store(compressors[0].thresholdDb);

  // The object is complete: the periodic update may run from now on.
  StartTimer();
}

VorlakK52::~VorlakK52() {
  // No tick may run against a half-destroyed object.
  StopTimer();
  delete pendingAnalyzer.exchange(nullptr);
  attackReleaseAnalyzer.reset();
}

void VorlakK52::DefineParameters() {
  using iplug::ParamFlag::Reserved16;
  GetParam(Input)->DefineDecibels("input", -24.0, -60.0, 0.0, 0.1, Reserved16);
  GetParam(Output)->DefineDecibels("output", -24.0, -60.0, 0.0, 0.1, Reserved16);
  GetParam(Ratio)->DefineChoice("ratio", 0, {"4", "8", "12", "20", "All"});
  GetParam(Attack)->DefineNumber("attack", 3.0, 1.0, 7.0, 0.1, "", Reserved16);
  GetParam(Release)->DefineNumber("release", 5.0, 1.0, 7.0, 0.1, "", Reserved16);
  GetParam(CompOff)->DefineToggle("comp. off", false);
  GetParam(Analog)->DefineToggle("analog", true);
  GetParam(Hiss)->DefineToggle("hiss", true);
  GetParam(TargetGR)->DefineDecibels("target GR", -5.0, -20.0, 0.0, 0.5);
  GetParam(AutoGR)->DefineToggle("auto GR", false);
  GetParam(AutoAttRel)->DefineToggle("auto Att/Rel", false);
  GetParam(InputTrim)->DefineDecibels("input trim", 0.0, -30.0, 15.0, 0.1, Reserved16);
  GetParam(OutputTrim)->DefineDecibels("output trim", 0.0, -30.0, 15.0, 0.1, Reserved16);
  GetParam(LinkIO)->DefineToggle("link I/O", false);
  GetParam(MakeupGain)->DefineToggle("makeup gain", false);
  GetParam(AutoGain)->DefineToggle("auto gain", false);
  GetParam(AutoGainTarget)->DefineChoice("auto gain target", 0, {"0VU", "+1VU", "+2VU", "+3VU"});
  GetParam(Bypass)->DefineToggle("Bypass", false);
  GetParam(Oversampling)->DefineChoice("oversampling", 0, {"Auto", "2x", "4x", "8x"});
  GetParam(DryWet)->DefinePercent("Dry/Wet", 100.0, 0.0, 100.0);
}

void VorlakK52::MakeFactoryPresets() {
  // Values in parameter order: input, output, ratio, attack, release, comp. off, analog, hiss,
  // target GR, auto GR, auto Att/Rel, input trim, output trim, link I/O, makeup gain, auto gain,
  // auto gain target, Bypass, oversampling, Dry/Wet.
  MakePreset("Kick Drum Auto", {-24, -24, 0, 7, 7, 0, 1, 1, -6, 1, 1, -4.183399, 0, 0, 1, 1, 3, 0, 0, 100});
  MakePreset("Snare Drum Auto", {-24, -24, 0, 7, 7, 0, 1, 1, -6, 1, 1, 1.977463, 0, 0, 1, 1, 0, 0, 0, 100});
  MakePreset("Drums Room Auto", {-24, -24, 4, 7, 7, 0, 1, 1, -20, 1, 1, -5.606972, 0, 0, 1, 1, 3, 0, 0, 100});
  MakePreset("Drums Bus Auto", {-24, -24, 4, 7, 7, 0, 1, 1, -20, 1, 1, 0, 0, 0, 0, 1, 3, 0, 0, 55});
  MakePreset("Bass Auto", {-24, -24, 1, 7, 7, 0, 1, 1, -6, 1, 1, -7.878265, 0, 0, 1, 1, 0, 0, 0, 100});
  MakePreset("Vocals Auto", {-24, -24, 0, 7, 7, 0, 1, 1, -10, 1, 1, 0, 0, 0, 1, 1, 3, 0, 0, 100});
  MakePreset("Kick Drum", {-40.840405, -4.810471, 0, 1, 7, 0, 1, 1, -6, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 100});
  MakePreset("Snare Drum", {-34.355769, -7.944712, 0, 3, 7, 0, 1, 1, -6, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 100});
  MakePreset("Drums Room", {-20.971154, -12.852692, 4, 1, 7, 0, 1, 1, -20, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 100});
  MakePreset("Drums Bus", {-14.624991, -18.973057, 4, 7, 7, 0, 1, 1, -20, 0, 0, -6, 0, 0, 0, 0, 0, 0, 0, 55});
  MakePreset("Bass", {-34.77498, -6.630842, 1, 4.101562, 7, 0, 1, 1, -6, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 100});
  MakePreset("Vocals", {-33.823077, -8.202179, 0, 3, 5, 0, 1, 1, -10, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 100});
}

void VorlakK52::LoadEditorPage() {
  const vorlak::EditorPageRevision revision = vorlak::profile::EditorPage();
  const vorlak::StoredEditorPage stored = vorlak::GetStoredEditorPage(revision);
  // Decoded afresh at every load: the page is shown from memory and nothing is kept between loads.
  std::vector<char> document(stored.decodedLength + 1, '\0');
  vorlak::DecodeEditorPage(revision, document.data(), document.size());
  ShowPageFromText(document.data());
}

// ---------------------------------------------------------------------------------------------
// State

bool VorlakK52::WriteState(StateBuffer& out) const { return vorlak::WriteStateChunk(*this, Config(), out); }

int VorlakK52::ReadState(const StateBuffer& in, int startPos) { return vorlak::ReadStateChunk(*this, in, startPos); }

// ---------------------------------------------------------------------------------------------
// Parameter changes

bool VorlakK52::DspSafeHere() const { return OnAudioThread() || !IsProcessingActive(); }

void VorlakK52::ApplyParamChange(int paramIdx, ParamChangeSource, int) {
  if (paramIdx < 0 || paramIdx >= kNumParams) return;

  // The DSP objects belong to the audio thread while blocks may be running.
  if (kDspParams & Bit(paramIdx)) {
    if (DspSafeHere()) {
      ApplyDspSide(paramIdx);
    } else {
      pendingDspChanges.fetch_or(Bit(paramIdx), std::memory_order_acq_rel);
    }
  }

  switch (paramIdx) {
    case Input:
    case MakeupGain:
      if (ParamOn(MakeupGain)) {
        const double thr = appliedThresholdDb.load(std::memory_order_acquire);
        const double m = thr * Normalised(Input) - thr / 20.0 + 3.0;
        IParam* output = GetParam(Output);
        output->Set(output->SnapAndClamp(m));
        SetNormalizedAndNotify(Output, output->NormalisedValue());
        pageRefreshPending.store(true);
      }
      if (ParamOn(AutoGR)) pageRefreshPending.store(true);
      break;
    case Ratio:
      appliedThresholdDb.store(ThresholdDbForMode(static_cast<int>(ParamValue(Ratio))), std::memory_order_release);
      grPeakHold.store(1.0);
      break;
    case Attack:
    case Release:
      if (ParamOn(AutoAttRel)) pageRefreshPending.store(true);
      break;
    case Analog:
    case TargetGR:
    case Oversampling:
      grPeakHold.store(1.0);
      if (paramIdx == Oversampling) oversamplingChanged.store(true);
      break;
    case AutoGR:
      grPeakHold.store(1.0);
      pageRefreshPending.store(true);
      break;
    case InputTrim:
      if (ParamOn(LinkIO)) {
        IParam* outputTrim = GetParam(OutputTrim);
        outputTrim->Set(outputTrim->SnapAndClamp(-ParamValue(InputTrim)));
        SetNormalizedAndNotify(OutputTrim, outputTrim->NormalisedValue());
        pageRefreshPending.store(true);
      }
      grPeakHold.store(1.0);
      break;
    case AutoGainTarget:
      if (ParamOn(AutoGR) && ParamOn(AutoGain)) {
        grPeakHold.store(1.0);
        pageRefreshPending.store(true);
      }
      break;
    case Bypass:
      bypassed.store(ParamOn(Bypass));
      break;
    default:
      break;
  }
}

void VorlakK52::ApplyDspSide(int paramIdx) {
  switch (paramIdx) {
    case Input:
    case MakeupGain: {
      const double level = DbToLinear(ParamValue(Input) + 24.0);
      preStages[0].levelGain = level;
      preStages[1].levelGain = level;
      break;
    }
    case Output: {
      const double level = DbToLinear(ParamValue(Output) + 24.0);
      postStages[0].levelGain = level;
      postStages[1].levelGain = level;
      break;
    }
    case Ratio:
      for (CompressorChannel& c : compressors) c.SetRatioMode(static_cast<int>(ParamValue(Ratio)));
      break;
    case Attack:
      for (CompressorChannel& c : compressors) c.SetAttack(1.0 - Normalised(Attack));
      break;
    case Release:
      for (CompressorChannel& c : compressors) c.SetRelease(1.0 - Normalised(Release));
      break;
    case Analog: {
      const bool disabled = !ParamOn(Analog);
      for (AnalogStage* s : {&preStages[0], &postStages[0], &preStages[1], &postStages[1]}) s->analogDisabled = disabled;
      break;
    }
    case Hiss: {
      const bool on = ParamOn(Hiss);
      for (AnalogStage* s : {&preStages[0], &postStages[0], &preStages[1], &postStages[1]}) s->hissOn = on;
      break;
    }
    case AutoAttRel:
      analyzerResetRequested.store(true, std::memory_order_release);
      break;
    case AutoGainTarget:
      inputMeter.targetDb = ParamValue(AutoGainTarget);
      ResetInputMeterGain();
      inputMeter.Reset();
      break;
    default:
      break;
  }
}

void VorlakK52::ApplyPendingDspChanges() {
  uint32_t pending = pendingDspChanges.exchange(0, std::memory_order_acq_rel);
  // "input" and "makeup gain" set the same thing: once is enough.
  if ((pending & Bit(MakeupGain)) && (pending & Bit(Input))) pending &= ~Bit(MakeupGain);
  while (pending) {
    const int index = __builtin_ctz(pending);
    pending &= pending - 1;
    ApplyDspSide(index);
  }
}

void VorlakK52::ResetInputMeterGain() {
  inputMeter.gain = 1.0;
  inputMeter.referenceDb = -100.0;
  inputMeter.gainSmoother.state = 0.0;
}

// ---------------------------------------------------------------------------------------------
// Preparation

void VorlakK52::ResetMeter(AutoGainVU& meter, int rate) {
  meter.samplingRate = rate;
  meter.gainSmoother.samplingRate = rate;
  const double coefficient = 1.0 - std::exp(-1.0 / (0.6 * rate));
  meter.gainSmoother.riseCoefficient = coefficient;
  meter.gainSmoother.fallCoefficient = coefficient;
  meter.SetSamplingRate(rate);
  meter.gain = 1.0;
  meter.referenceDb = -100.0;
  meter.gainSmoother.state = 0.0;
  meter.Reset();
}

void VorlakK52::PrepareProcessing() {
  const int rate = static_cast<int>(ProcessorSampleRate());
  const int blockSize = ProcessorBlockSize();
  if (rate == preparedSampleRate.load() && blockSize == preparedBlockSize && !oversamplingChanged.load()) return;
  // Rates below 1 Hz never come from a host; without a rate nothing can be prepared.
  if (rate < 1) return;

  // A new analyser with a one-second window. The UI thread may be copying the old one's
  // histories: then the new one waits to be installed by the next block instead of the audio
  // thread waiting here.
  auto* fresh = new AttackReleaseAnalyzer(rate, rate);
  if (analyzerMutex.try_lock()) {
    attackReleaseAnalyzer.reset(fresh);
    analyzerMutex.unlock();
    delete pendingAnalyzer.exchange(nullptr);
  } else {
    delete pendingAnalyzer.exchange(fresh);
  }

  preparedSampleRate.store(rate);
  preparedBlockSize = blockSize;
  ResetMeter(inputMeter, rate);
  ResetMeter(outputMeter, rate);

  int factor = 1;
  int exponent = 0;
  switch (static_cast<int>(ParamValue(Oversampling))) {
    case 1: factor = 2; exponent = 1; break;
    case 2: factor = 4; exponent = 2; break;
    case 3: factor = 8; exponent = 3; break;
    default: {
      const int t = 192000 / rate;
      if (t >= 5) { factor = 8; exponent = 3; }
      else if (t >= 3) { factor = 4; exponent = 2; }
      else if (t == 2) { factor = 2; exponent = 1; }
      break;
    }
  }
  oversamplingRatio = factor;
  oversampler.SetFactor(exponent);
  oversampler.Allocate(preparedBlockSize);
  dryScratchFrames = std::max(preparedBlockSize, 64);
  for (auto& scratch : dryScratch) scratch.assign(static_cast<size_t>(dryScratchFrames), 0.0);
  oversamplingChanged.store(false);

  for (int c = 0; c < 2; ++c) {
    compressors[c].SetSamplingRate(oversamplingRatio * rate);
    preStages[c].SetSamplingRate(rate);
    postStages[c].SetSamplingRate(rate);
  }
  for (CompressorChannel& c : compressors) {
    c.SetRatioMode(static_cast<int>(ParamValue(Ratio)));
    c.SetAttack(1.0 - Normalised(Attack));
    c.SetRelease(1.0 - Normalised(Release));
  }
  if (GetHostKind() == 21) tailLength.store(0xFFFFFF);
}

void VorlakK52::InstallPendingAnalyzer() {
  if (AttackReleaseAnalyzer* fresh = pendingAnalyzer.exchange(nullptr)) attackReleaseAnalyzer.reset(fresh);
}

bool VorlakK52::GetMeterValues(double& inputDb, double& outputDb, double& gainReductionDb) const {
  inputDb = inputMeter.levelDb.load();
  outputDb = outputMeter.levelDb.load();
  gainReductionDb = LinearToDb(blockGain.load());
  return true;
}

bool VorlakK52::CopyAnalyzerHistory(History which, std::vector<double>& out) {
  std::lock_guard<std::mutex> lock(analyzerMutex);
  if (!attackReleaseAnalyzer) return false;
  (which == History::Rise ? attackReleaseAnalyzer->riseTimes : attackReleaseAnalyzer->fallTimes).CopyTo(out);
  return true;
}

bool VorlakK52::CopyAnalyzerHistories(std::vector<double>& rise, std::vector<double>& fall) {
  std::lock_guard<std::mutex> lock(analyzerMutex);
  if (!attackReleaseAnalyzer) return false;
  attackReleaseAnalyzer->CopyHistories(rise, fall);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Periodic update (UI thread)

namespace {

// The parameters that the automatic modes and the dependent-parameter rules write or switch off.
constexpr int kRefreshedParams[] = {InputTrim, OutputTrim, Output, Input, Attack, Release, AutoGain, AutoGR, AutoAttRel};

enum MeterTag { InputLevel = 1, OutputLevel = 2, GainReduction = 3 };

}  // namespace

void VorlakK52::PeriodicUpdate() {
  if (preparedSampleRate.load(std::memory_order_relaxed) == 0) return;

  if (ParamOn(AutoAttRel)) {
    // Short rises give a short attack, long falls a long release; the means are robust against
    // the odd outlier in the histories.
    historyCopy.clear();
    CopyAnalyzerHistory(History::Rise, historyCopy);
    const double rise = RobustMean(historyCopy);
    const double a = std::min(0.8, std::max(0.2, rise * 100.0 * 1000.0 * 0.1));
    IParam* attack = GetParam(Attack);
    attack->SetFromNormalised(1.0 - (a - 0.2) / 0.6);
    SetNormalizedAndNotify(Attack, attack->NormalisedValue());

    historyCopy.clear();
    CopyAnalyzerHistory(History::Fall, historyCopy);
    const double fall = RobustMean(historyCopy);
    const double r = std::min(1100.0, std::max(50.0, fall * 1000.0 * 1000.0 * 4.0));
    IParam* release = GetParam(Release);
    release->SetFromNormalised(1.0 - (r - 50.0) / 1050.0);
    SetNormalizedAndNotify(Release, release->NormalisedValue());
  }

  if (pageRefreshPending.exchange(false, std::memory_order_acq_rel)) {
    for (int index : kRefreshedParams) SendParameterValueToPage(index, GetParam(index)->NormalisedValue());
  }

  const double inputDb = inputMeter.levelDb.load(std::memory_order_relaxed);
  const double outputDb = outputMeter.levelDb.load(std::memory_order_relaxed);
  const double gain = blockGain.load(std::memory_order_relaxed);
  if (inputDb > -120.0) SendControlValueToPage(InputLevel, inputDb);
  if (outputDb > -120.0) SendControlValueToPage(OutputLevel, outputDb);
  if (gain < 1.0) SendControlValueToPage(GainReduction, LinearToDb(gain));
}

// ---------------------------------------------------------------------------------------------
// The audio chain

void VorlakK52::ProcessBlock(double** inputs, double** outputs, int nFrames) {
  AudioThreadScope audioThread;
  vorlak::DenormalGuard denormals;

  const int n = std::min(CountConnectedChannels(0), 2);
  if (n <= 0 || preparedSampleRate.load() < 1 || nFrames < 1) return;
  connectedInputs = n;

  ApplyPendingDspChanges();
  if (ProcessorBlockSize() != preparedBlockSize || static_cast<int>(ProcessorSampleRate()) != preparedSampleRate.load() ||
      oversamplingChanged.load())
    PrepareProcessing();

  if (TransportPlaying()) {
    transportWasRunning = true;
  } else if (transportWasRunning) {
    transportWasRunning = false;
    SetNormalizedAndNotify(AutoGain, 0.0);
    SetNormalizedAndNotify(AutoAttRel, 0.0);
    SetNormalizedAndNotify(AutoGR, 0.0);
    pageRefreshPending.store(true);
  }

  const size_t bytes = sizeof(double) * static_cast<size_t>(nFrames);
  if (bypassed.load()) {
    for (int c = 0; c < n; ++c)
      if (outputs[c] != inputs[c]) std::memmove(outputs[c], inputs[c], bytes);
    return;
  }

  // Input trim. A sample that is not a number would lodge in the followers and filters for good,
  // so the chain takes it as silence.
  const double inputTrim = DbToLinear(ParamValue(InputTrim));
  for (int c = 0; c < n; ++c) {
    double* x = inputs[c];
    for (int k = 0; k < nFrames; ++k) x[k] = std::isfinite(x[k]) ? x[k] * inputTrim : 0.0;
  }

  inputMeter.numChannels = n;
  inputMeter.Process(inputs, nFrames);

  if (ParamOn(AutoGain)) {
    IParam* trim = GetParam(InputTrim);
    trim->Set(trim->SnapAndClamp(LinearToDb(inputMeter.gain)));
    SetNormalizedAndNotify(InputTrim, trim->NormalisedValue());
    pageRefreshPending.store(true);
  }

  // The analyser: skipped for a block while the UI thread copies its histories.
  if (analyzerMutex.try_lock()) {
    InstallPendingAnalyzer();
    if (analyzerResetRequested.exchange(false, std::memory_order_acq_rel) && attackReleaseAnalyzer)
      attackReleaseAnalyzer->resetPending.store(true);
    if (ParamOn(AutoAttRel) && attackReleaseAnalyzer) attackReleaseAnalyzer->Process(inputs, n, nFrames);
    analyzerMutex.unlock();
  }

  if (n == 2)
    AnalogStage::ProcessPair(preStages[0], inputs[0], preStages[1], inputs[1], nFrames);
  else
    preStages[0].Process(inputs[0], nFrames);

  double* scratch[2] = {dryScratch[0].data(), dryScratch[1].data()};
  const CompressAndMix stage{n, compressors[0], compressors[1], ParamOn(CompOff), Normalised(DryWet), scratch,
                             dryScratchFrames};
  oversampler.Process(inputs, inputs, nFrames, n, n, stage);

  if (n == 2)
    AnalogStage::ProcessPair(postStages[0], inputs[0], postStages[1], inputs[1], nFrames);
  else
    postStages[0].Process(inputs[0], nFrames);

  double gain = 1.0;
  for (int c = 0; c < n; ++c) gain = std::min(compressors[c].GetGain(), gain);
  blockGain.store(gain);
  grPeakHold.store(std::min(gain, grPeakHold.load()));

  if (ParamOn(AutoGR) && !ParamOn(CompOff) && inputMeter.levelDb.load() > -60.0) {
    const double grDb = std::round(LinearToDb(grPeakHold.load()));
    const double target = ParamValue(TargetGR);
    if (grDb != target) {
      IParam* input = GetParam(Input);
      input->SetFromNormalised(input->NormalisedValue() * (grDb > target ? 1.001 : 0.999));
      SetNormalizedAndNotify(Input, input->NormalisedValue());
      grPeakHold.store(grPeakHold.load() * 1.01);
    }
  }

  const double outputTrim = DbToLinear(ParamValue(OutputTrim));
  for (int c = 0; c < n; ++c) {
    double* x = inputs[c];
    for (int k = 0; k < nFrames; ++k) x[k] *= outputTrim;
  }

  outputMeter.numChannels = n;
  outputMeter.Process(inputs, nFrames);

  for (int c = 0; c < n; ++c)
    if (outputs[c] != inputs[c]) std::memmove(outputs[c], inputs[c], bytes);
}
