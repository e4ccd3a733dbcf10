/*
 * Runs the half-band filter chains and rate buffers behind the oversampler. Each input channel
 * gets an up chain and each output channel a down chain of four stages. Allocate sizes one buffer
 * per octave rate and points every channel's region into it. Process calls SelectFactor only when
 * the factor has changed, so SetFactor never touches the current region pointers.
 */
#include "dsp/PolyphaseOversampler.h"

#include "dsp/HalfbandCoefficients.h"

PolyphaseOversampler::PolyphaseOversampler(int factorExponent_, bool blockSized_, int numInputs_, int numOutputs_)
    : blockSized(blockSized_),
      numInputs(std::max(0, numInputs_)),
      numOutputs(std::max(0, numOutputs_)),
      upStages(static_cast<size_t>(numInputs)),
      downStages(static_cast<size_t>(numOutputs)),
      callbackInputs(static_cast<size_t>(numInputs), nullptr),
      callbackOutputs(static_cast<size_t>(numOutputs), nullptr) {
  // DownChain is UpChain, so one loop over both vectors gives every stage of every chain its
  // coefficients.
  for (auto* chains : {&upStages, &downStages}) {
    for (UpChain& c : *chains) {
      c.s2.SetCoefficients(HalfbandCoefficients::step2);
      c.s4.SetCoefficients(HalfbandCoefficients::step4);
      c.s8.SetCoefficients(HalfbandCoefficients::step8);
      c.s16.SetCoefficients(HalfbandCoefficients::step16);
    }
  }
  // The pointer arrays get their final size here, once; Allocate only rewrites their entries.
  for (int r = 0; r < maxFactorExponent; ++r) {
    inputRegions[r].assign(static_cast<size_t>(numInputs), nullptr);
    outputRegions[r].assign(static_cast<size_t>(numOutputs), nullptr);
  }
  SetFactor(factorExponent_);
  // factorExponent starts at 0, so an exponent that clamps to 0 makes SetFactor return before
  // allocating; this call sizes the buffers in that case.
  Allocate(512);
}

void PolyphaseOversampler::SetFactor(int exponent) {
  // Factors beyond 16 have no coefficient set; out-of-range requests are held
  // to the nearest factor that exists.
  exponent = std::clamp(exponent, 0, maxFactorExponent);
  if (exponent == factorExponent) return;
  factorExponent = exponent;
  factor = 1 << exponent;
  Allocate(512);
}

void PolyphaseOversampler::Allocate(int blockSize) {
  // Without blockSized, each region holds one frame per channel, and Process then runs the cascade
  // and the callback frame by frame.
  perChannel = blockSized ? std::max(1, blockSize) : 1;

  // Contents are left as they are: every region is written (by up-sampling or
  // by the callback) before anything reads it.
  for (int r = 0; r < maxFactorExponent; ++r) {
    // For r = 3 and perChannel 512, rate is 16 and each channel's region is 8192 doubles; all four
    // rates are sized whatever the factor.
    const size_t rate = size_t{2} << r;
    const size_t regionSize = static_cast<size_t>(perChannel) * rate;
    inputBuffers[r].resize(static_cast<size_t>(numInputs) * regionSize);
    outputBuffers[r].resize(static_cast<size_t>(numOutputs) * regionSize);
    // resize may move the storage, so every region pointer is recomputed after it.
    for (int c = 0; c < numInputs; ++c)
      inputRegions[r][c] = inputBuffers[r].data() + static_cast<size_t>(c) * regionSize;
    for (int c = 0; c < numOutputs; ++c)
      outputRegions[r][c] = outputBuffers[r].data() + static_cast<size_t>(c) * regionSize;
  }

  Reset();
}

void PolyphaseOversampler::Reset() {
  for (UpChain& c : upStages) ClearChain(c);
  for (DownChain& c : downStages) ClearChain(c);
}

void PolyphaseOversampler::SelectFactor() {
  // The pointer arrays never change size after construction, so pointing at
  // their storage stays valid across later Allocate calls.
  if (factor >= 2) {
    // Index exponent - 1 holds rate 2^exponent: factor 8 (exponent 3) uses inputRegions[2].
    currentInputs = inputRegions[factorExponent - 1].data();
    currentOutputs = outputRegions[factorExponent - 1].data();
  }
  selectedFactor = factor;
}

compressor_kernel::HalfbandState PolyphaseOversampler::StepState(bool up, int channel, int step) {
  UpChain& c = up ? upStages[static_cast<size_t>(channel)] : downStages[static_cast<size_t>(channel)];
  // Any step other than 0 or 1 gives the 8x stage; the 16x stage is never returned.
  switch (step) {
    case 0:
      return c.s2.State();
    case 1:
      return c.s4.State();
    default:
      return c.s8.State();
  }
}

void PolyphaseOversampler::SettleStates(int nIn, int nOut) {
  // Counts beyond the channels built are ignored.
  for (int c = 0; c < nIn && c < numInputs; ++c) SettleChain(upStages[static_cast<size_t>(c)]);
  for (int c = 0; c < nOut && c < numOutputs; ++c) SettleChain(downStages[static_cast<size_t>(c)]);
}

void PolyphaseOversampler::ClearChain(UpChain& c) {
  c.s2.Reset();
  c.s4.Reset();
  c.s8.Reset();
  c.s16.Reset();
}

void PolyphaseOversampler::SettleChain(UpChain& c) {
  c.s2.SettleStates();
  c.s4.SettleStates();
  c.s8.SettleStates();
  c.s16.SettleStates();
}
