#pragma once

// The plug-in's per-block audio chain, its preparation and the parameter rows it needs, modelled
// plainly on top of ReferenceDsp.h. Drive it with the same calls, in the same order, as the host
// drives the plug-in, and the outputs should agree to rounding.

#include <array>
#include <vector>

#include "golden/ReferenceDsp.h"

namespace golden {

enum RefParam : int {
  kInput = 0,
  kOutput,
  kRatio,
  kAttack,
  kRelease,
  kCompOff,
  kAnalog,
  kHiss,
  kTargetGR,
  kAutoGR,
  kAutoAttRel,
  kInputTrim,
  kOutputTrim,
  kLinkIO,
  kMakeupGain,
  kAutoGain,
  kAutoGainTarget,
  kBypass,
  kOversampling,
  kDryWet,
  kRefParamCount
};

struct RefParamValue {
  double min, max, step, defaultValue;
  bool snap;
  double value;

  double SnapAndClamp(double v) const;
  void SetFromNormalised(double n);
  double Normalised() const;
  bool On() const { return value >= 0.5; }
};

class ReferencePlugin {
 public:
  // Tolerances of the four analog stages in construction order: pre 0, pre 1, post 0, post 1.
  explicit ReferencePlugin(const std::array<double, 4>& tolerances);

  // The host's initialisation pass: every parameter applied once, in index order.
  void Initialise();
  // Host-side change: store from a normalised value, then apply.
  void SetParamNormalised(int index, double normalised);
  // Processing set-up: stores rate and maximum block size, then prepares.
  void SetupProcessing(double sampleRate, int maxBlockSize);
  // Processing switched off: prepares again (a no-op when nothing changed).
  void StopProcessing() { Prepare(); }

  // One host block. `io` holds nChannels buffers of at least nFrames samples; processed in place.
  void ProcessBlock(std::vector<std::vector<double>>& io, int nChannels, int nFrames, bool transportPlaying);

  RefParamValue params[kRefParamCount];
  Compressor compressors[2];
  Stage preStages[2];
  Stage postStages[2];
  ChannelResampler resamplers[2];
  VuMeter inputMeter, outputMeter;

  int preparedSampleRate = 0;
  int preparedBlockSize = 0;
  int oversamplingRatio = 1;
  int oversamplingExponent = 0;
  bool oversamplingChanged = true;
  bool bypassed = false;
  bool transportWasRunning = false;
  bool pageRefreshPending = false;
  double blockGain = 1.0;
  double grPeakHold = 1.0;
  int preparations = 0;

 private:
  void ApplyParamChange(int index);
  void SetNormalisedAndNotify(int index, double normalised);
  void Prepare();

  double processorSampleRate = 48000.0;
  int processorBlockSize = 0;
};

}  // namespace golden
