// What a parameter change does: the dependent-parameter rules, the flags the audio chain and the
// periodic update read, and the hand-over of the DSP side to the audio thread.
#include "core/VorlakK52.h"
#include "dsp/Decibels.h"

using namespace ParamIndex;
using iplug::IParam;

namespace {

// The threshold a compressor takes in a ratio mode, read off a scratch channel so that the
// makeup-gain rule never touches the channels the audio thread is running.
double ThresholdDbForMode(int mode) {
  CompressorChannel scratch;
  scratch.SetRatioMode(mode);
  return scratch.GetThresholdDb();
}

// Parameters whose change reaches a DSP object; the bit index is the parameter index.
constexpr uint32_t Bit(int index) { return 1u << index; }
constexpr uint32_t kDspParams = Bit(Input) | Bit(Output) | Bit(Ratio) | Bit(Attack) | Bit(Release) | Bit(Analog) |
                                Bit(Hiss) | Bit(AutoAttRel) | Bit(MakeupGain) | Bit(AutoGainTarget);
static_assert(kNumParams <= 32, "the hand-over keeps one bit per parameter");

}  // namespace

void VorlakK52::ApplyParamChange(int paramIdx, ParamChangeSource, int) {
  if (paramIdx < 0 || paramIdx >= kNumParams) return;

  // The DSP objects belong to the audio thread while the component is active: other threads hand
  // the change over to the next block. Outside that span it applies at once (also for a host that
  // processes while inactive, whose blocks leave the DSP objects alone).
  if (kDspParams & Bit(paramIdx)) {
    if (OnAudioThread() && IsActive()) {
      ApplyDspSide(paramIdx);
    } else if (!ApplyNowIfInactive([&] { ApplyDspSide(paramIdx); })) {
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
        RequestPageRefresh();
      }
      if (ParamOn(AutoGR)) RequestPageRefresh();
      break;
    case Ratio:
      appliedThresholdDb.store(ThresholdDbForMode(static_cast<int>(ParamValue(Ratio))), std::memory_order_release);
      grPeakHold.store(1.0);
      break;
    case Attack:
    case Release:
      if (ParamOn(AutoAttRel)) RequestPageRefresh();
      break;
    case Analog:
    case TargetGR:
    case Oversampling:
      grPeakHold.store(1.0);
      if (paramIdx == Oversampling) oversamplingChanged.store(true);
      break;
    case AutoGR:
      grPeakHold.store(1.0);
      RequestPageRefresh();
      break;
    case InputTrim:
      if (ParamOn(LinkIO)) {
        IParam* outputTrim = GetParam(OutputTrim);
        outputTrim->Set(outputTrim->SnapAndClamp(-ParamValue(InputTrim)));
        SetNormalizedAndNotify(OutputTrim, outputTrim->NormalisedValue());
        RequestPageRefresh();
      }
      grPeakHold.store(1.0);
      break;
    case AutoGainTarget:
      if (ParamOn(AutoGR) && ParamOn(AutoGain)) {
        grPeakHold.store(1.0);
        RequestPageRefresh();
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
    case MakeupGain:
      chain.SetPreStageLevel(DbToGain(ParamValue(Input) + 24.0));
      break;
    case Output:
      chain.SetPostStageLevel(DbToGain(ParamValue(Output) + 24.0));
      break;
    case Ratio:
      chain.SetRatioMode(static_cast<int>(ParamValue(Ratio)));
      break;
    case Attack:
      chain.SetAttack(1.0 - Normalised(Attack));
      break;
    case Release:
      chain.SetRelease(1.0 - Normalised(Release));
      break;
    case Analog:
      chain.SetAnalogEnabled(ParamOn(Analog));
      break;
    case Hiss:
      chain.SetHissEnabled(ParamOn(Hiss));
      break;
    case AutoAttRel:
      chain.RequestAnalyzerReset();
      break;
    case AutoGainTarget:
      chain.SetAutoGainTarget(ParamValue(AutoGainTarget));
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
