#pragma once

#include <cstdint>

#include "dsp/CompressorKernel.h"
#include "dsp/EnvelopeFollower.h"
#include "dsp/InstructionSet.h"
#include "dsp/SoftKneeCurve.h"

class PolyphaseOversampler;

// Feedback compressor for one audio channel. The detector listens to the input
// after the gain of the previous sample; a fast and a slow follower smooth it,
// the soft-knee curve turns their mean into a gain, and the gain is raised to an
// integer power that depends on the ratio mode. Plain class: no virtual calls,
// no lock, no allocation. A setter must not run while Process runs on the same
// object.
class CompressorChannel {
 public:
  // Runs the kernels DetectInstructionSet gives until SetInstructionSet says otherwise.
  CompressorChannel() { UpdateKernelLane(); }

  // --- Settings --------------------------------------------------------------

  // Ratio modes 0 to 4 ("4", "8", "12", "20", "All"). Any other value is
  // stored and changes nothing else.
  void SetRatioMode(int mode);
  // x in 0..1, 0 the shortest time: attack 0.2 ms to 0.8 ms.
  void SetAttack(double x);
  // x in 0..1, 0 the shortest time: release 1.1 s to 5.5 s.
  void SetRelease(double x);
  // The rate Process will run at. Recomputes no coefficient: the next
  // SetRatioMode, SetAttack or SetRelease uses it.
  void SetSamplingRate(int rate);

  // The running state as after construction (gain 1, empty followers); every
  // setting stays.
  void Reset();
  // The build of the per-sample loop to run; a set the processor or the build
  // lacks falls back to the baseline. Both give the same results to within
  // rounding.
  void SetInstructionSet(InstructionSet set);
  InstructionSet GetInstructionSet() const { return kernels; }

  // --- Processing ------------------------------------------------------------

  // One channel in place; nFrames <= 0 does nothing.
  void Process(double* samples, int nFrames);
  // One channel from `in` to `out` (which may be the same buffer), mixed with
  // the input: out = wet * mix + in * (1 - mix); at mix 1 the compressed signal
  // alone, exactly as Process gives it.
  void ProcessMixed(const double* in, double* out, int nFrames, double mix);
  // Two channels in one pass, with the same result as Process on each: their
  // feedback paths are independent chains that the processor then overlaps.
  // The same channel twice runs the two buffers one after the other.
  static void ProcessPair(CompressorChannel& first, double* firstSamples, CompressorChannel& second,
                          double* secondSamples, int nFrames);
  // The same with ProcessMixed's separate buffers and mix.
  static void ProcessPairMixed(CompressorChannel& first, const double* firstIn, double* firstOut,
                               CompressorChannel& second, const double* secondIn, double* secondOut, int nFrames,
                               double mix);
  // `channels` (1 or 2) host-rate channels in place through the oversampler at its factor of 2, 4 or
  // 8, compressed and mixed at the high rate by `first` (and `second`): the result of
  // oversampler.Process with a block function that runs ProcessPairMixed (or ProcessMixed) on each
  // slice, in one pass over the host frames, which lets the processor do the filters' work in the
  // time the compressors' feedback leaves it idle. Other factors do nothing.
  static void ProcessOversampled(PolyphaseOversampler& oversampler, int channels, CompressorChannel& first,
                                 CompressorChannel& second, double* const* io, int nFrames, double mix);

  // --- Readings --------------------------------------------------------------

  // Gain applied to the last sample; the detector sees it on the next one.
  double GetGain() const { return gain; }
  int GetRatioMode() const { return ratioMode; }
  // Read by the plug-in's makeup-gain rule. Holds mode 0's value until the
  // first SetRatioMode, since the mode starts at 0.
  double GetThresholdDb() const { return thresholdDb; }
  double GetAttackMs() const { return attackMs; }
  double GetReleaseMs() const { return releaseMs; }
  // The power the curve's gain is raised to.
  int GetExponent() const { return exponent; }
  double GetDetectorGain() const { return detectorGain; }
  double GetInputGain() const { return inputGain; }
  double GetOutputGain() const { return outputGain; }
  int GetSamplingRate() const { return fast.GetSamplingRate(); }
  const SoftKneeCurve& GetCurve() const { return curve; }
  const EnvelopeFollower& GetFastFollower() const { return fast; }
  const EnvelopeFollower& GetSlowFollower() const { return slow; }

  // Test seam: both followers replaced outright, for weights and states that
  // no setting gives (a follower that falls faster than it rises, or one held
  // at a chosen level). Not for the plug-in.
  void ReplaceFollowersForTest(const EnvelopeFollower& fastFollowerIn, const EnvelopeFollower& slowFollowerIn);

 private:
  // The threshold of the current mode in dB, and the mode as last set.
  double thresholdDb = -29.0;
  std::int32_t ratioMode = 0;

  // The per-sample loop over two channels (which may be the same object).
  static void RunPair(CompressorChannel& first, const double* firstIn, double* firstOut, CompressorChannel& second,
                      const double* secondIn, double* secondOut, int nFrames, double mix);
  void UpdateRiseCoefficients();
  void UpdateFallCoefficients();
  // The loop's constants, after every change of a setting they depend on.
  void UpdateKernelLane();
  static compressor_kernel::Block MakeBlock(CompressorChannel& first, const double* firstIn, double* firstOut,
                                            CompressorChannel& second, const double* secondIn, double* secondOut,
                                            int nFrames, double mix);
  void TakeState(const compressor_kernel::State& state);

  // Never changed: the loop's input and output gains stay at unity.
  double inputGain = 1.0;
  double outputGain = 1.0;
  double attackMs = 0.8;
  double releaseMs = 50.0;
  std::int32_t exponent = 1;
  SoftKneeCurve curve;
  double detectorGain = 1.0;
  double gain = 1.0;
  // The two factors of the gain in the AVX2 loop (see compressor_kernel::State).
  double gainPoly = 1.0;
  double gainRest = 1.0;
  EnvelopeFollower fast;
  EnvelopeFollower slow;
  compressor_kernel::Lane lane{};
  InstructionSet kernels = DetectInstructionSet();
};
