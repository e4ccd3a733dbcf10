#pragma once

#include <cstdint>

// The compressor's per-sample loop as plain data and two builds of it: the baseline (SSE2, or plain
// C++ where there is none) and AVX2/FMA, which lives in a translation unit compiled for those
// instructions. Beside the loop on its own, each build has the loop fused with the oversampler's up-
// and down-sampling: one pass over the host-rate frames that carries each frame up through the half-
// band steps, through the compressors and back down. The compressors' feedback is one long chain of
// dependent operations per sample that leaves most of the processor idle; the filters' work, which
// does not feed back into it, fills that idle time instead of taking time of its own.
//
// This header holds no inline code, so that nothing the AVX2 build compiles can stand in for code the
// baseline runs.
namespace compressor_kernel {

// One channel's constants for the loop, worked out whenever its settings change (never per block).
//
// The curve's decibels of a level are v * 0.3010299956639812 * 20 with v = m + e, where m is the
// level's mantissa (1 to 2) and e its exponent field minus 1024. The loop works with v itself and the
// curve's bounds are carried over to v exactly, so every comparison decides as it would on the
// decibel value; the same bounds are also given as the largest (or smallest) bit pattern of a level on
// their side, since v never decreases as the bits of a positive double grow.
//
// The channel's input and output gains are 1 and never change; a product by 1 is exact, so the loop
// leaves them out.
struct Lane {
  double detectorGain;
  double fastRise, fastFall, slowRise, slowFall;
  // Every follower's rise weight is at least its fall weight (as in every ratio mode).
  bool riseDominates;
  double kneeAbove;       // v > kneeAbove      <=>  level dB > kneeLow   <=>  bits > kneeAboveBits
  double kneeBelow;       // v < kneeBelow      <=>  level dB < kneeHigh  <=>  bits < kneeBelowBits (-inf: knee off)
  double thresholdAbove;  // v > thresholdAbove <=>  level dB > threshold <=>  bits > thresholdAboveBits
  std::int64_t kneeAboveBits, kneeBelowBits, thresholdAboveBits;
  // bits > straightBits <=> v > thresholdAbove and v > thresholdV: the straight rule takes something off.
  std::int64_t straightBits;
  // The knee lies within levels 1/2 to 2 (v from -1 to 1), as in every ratio mode.
  bool kneeWithinOctave;
  // The gain raised to the mode's power is 2^(y/64): in the knee y = kneeFactor * (v - kneeCentre)^2,
  // on the straight part y = min((thresholdV - v) * straightFactor, 0).
  double kneeCentre, kneeFactor;
  double thresholdV, straightFactor;
};

// What one channel carries from sample to sample. Both loops keep the gain as the product of two
// factors (gain = gainPoly * gainRest exactly) and carry both across blocks, so that their results do
// not depend on how a signal is cut into blocks. The factors differ between the builds (each splits the
// power of two its own way); either build takes up the other's state, as only their product matters.
struct State {
  double gain;
  double gainPoly;
  double gainRest;
  double fast;
  double slow;
};

// One run of two lanes. Both lanes may be the same channel (same constants, same buffers): they then
// compute the same values and agree exactly.
struct Block {
  const Lane* lane[2];
  State state[2];  // read at the start, written back at the end
  const double* in[2];
  double* out[2];  // may be the input buffer
  int nFrames;
  // The wet share: out = wet * mix + in * (1 - mix), a product each and a sum; at 1 the wet
  // signal is written as it is.
  double mix;
};

// One half-band step (one channel, one direction) of the oversampler: its all-pass coefficients and
// the last input and output of each section, read at the start and written back at the end.
struct HalfbandState {
  const double* coefficients;
  double* previousInputs;
  double* previousOutputs;
  int sections;  // 12, 4 or 3 for the steps 1x-2x, 2x-4x and 4x-8x
};

// The compressors of two lanes at 2, 4 or 8 times the host rate (factorExponent 1 to 3) with the
// oversampler's steps around them. `compressor.in` and `compressor.out` are the host-rate buffers (out
// may be in), `compressor.nFrames` counts host-rate frames, and up[lane][r] and down[lane][r] are the
// steps between the rates 2^r and 2^(r+1). Two lanes of one channel (mono) name the same states
// throughout. The result is what the oversampler's up-sampling, the compressors with their dry/wet mix
// at the high rate and its down-sampling give one after the other.
struct OversampledBlock {
  Block compressor;
  int factorExponent;
  HalfbandState up[2][3];
  HalfbandState down[2][3];
};

void RunBaseline(Block& block);
void RunOversampledBaseline(OversampledBlock& block);
// Only in builds that carry the AVX2/FMA kernels; only on processors that have them.
void RunAvx2Fma(Block& block);
void RunOversampledAvx2Fma(OversampledBlock& block);

}  // namespace compressor_kernel
