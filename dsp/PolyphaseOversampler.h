#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "dsp/CompressorKernel.h"

// Runs a block function at 2, 4, 8 or 16 times the host rate.
//
// Each octave step is a polyphase IIR half-band filter: two parallel chains
// ("paths") of first-order all-pass sections. Up-sampling feeds one sample to
// both paths and emits path 0's result then path 1's; down-sampling feeds the
// later of two high-rate samples to path 0, the earlier to path 1, and averages.
// The filters add a small, frequency-dependent delay that nobody compensates:
// everything the block function writes goes through the same down-sampling chain.

// One first-order all-pass section (a + z^-1) / (1 + a z^-1) on v, with its last input x and output
// y, which it moves on: out = a*(v - y) + x, formed as (a*v + x) - a*y so that only a product and a
// subtraction lie between one output and the next. For one double or two in a vector; every
// half-band step, here and in the compressor's fused pass, runs its sections through this.
template <class T>
inline T AllPassSection(T a, T v, T& x, T& y) {
  const T out = (a * v + x) - a * y;
  x = v;
  y = out;
  return out;
}

// Two doubles processed as one SIMD lane pair: section 2p of path 0 and section
// 2p+1 of path 1 are independent until the final sum, so they share one operation.
typedef double HalfbandLane2 __attribute__((vector_size(16)));

// One octave step for one channel and one direction. N is the section count.
template <int N>
class HalfbandStage {
  static_assert(N >= 2 && N <= 12, "half-band stages have 2 to 12 sections");

 public:
  void SetCoefficients(const double (&values)[N]) { std::copy(values, values + N, coefficients); }

  // Every section silent; the coefficients stay.
  void Reset() {
    std::fill(previousInputs, previousInputs + N, 0.0);
    std::fill(previousOutputs, previousOutputs + N, 0.0);
  }

  // n low-rate samples in, 2n high-rate samples out, for C channels at once.
  // Each section's recursion is a chain of dependent operations; the channels'
  // chains are independent, so one loop over all of them lets the processor
  // overlap them. The arithmetic per channel is the same as one at a time.
  template <int C>
  static void Upsample(HalfbandStage* const (&stages)[C], double* const (&in)[C], double* const (&out)[C], int n) {
    Lanes lanes[C];
    for (int c = 0; c < C; ++c) lanes[c].Load(*stages[c]);
    for (int i = 0; i < n; ++i) {
#pragma GCC unroll 2
      for (int c = 0; c < C; ++c) {
        const double s = in[c][i];
        double r0, r1;
        lanes[c].Run(HalfbandLane2{s, s}, r0, r1);
        out[c][2 * i] = r0;
        out[c][2 * i + 1] = r1;
      }
    }
    for (int c = 0; c < C; ++c) lanes[c].Store(*stages[c]);
  }

  // 2n high-rate samples in, n low-rate samples out, for C channels at once.
  template <int C>
  static void Downsample(HalfbandStage* const (&stages)[C], double* const (&in)[C], double* const (&out)[C], int n) {
    Lanes lanes[C];
    for (int c = 0; c < C; ++c) lanes[c].Load(*stages[c]);
    for (int i = 0; i < n; ++i) {
#pragma GCC unroll 2
      for (int c = 0; c < C; ++c) {
        const double earlier = in[c][2 * i];
        const double later = in[c][2 * i + 1];
        double r0, r1;
        lanes[c].Run(HalfbandLane2{later, earlier}, r0, r1);
        out[c][i] = 0.5 * (r0 + r1);
      }
    }
    for (int c = 0; c < C; ++c) lanes[c].Store(*stages[c]);
  }

  // A long silence lets the all-pass states decay into subnormal numbers, which
  // cost far more than normal ones on most processors; a state that is not
  // finite would poison every block after it. Both are settled to exact zero
  // between blocks. The threshold sits some 600 dB down, far below anything
  // audible, and high enough that no block can decay from it into subnormals.
  void SettleStates() {
    for (int i = 0; i < N; ++i) {
      previousInputs[i] = Settle(previousInputs[i]);
      previousOutputs[i] = Settle(previousOutputs[i]);
    }
  }

  double GetCoefficient(int i) const { return coefficients[i]; }

  // The coefficients and states as plain data, for a kernel that runs the step itself.
  compressor_kernel::HalfbandState State() { return {coefficients, previousInputs, previousOutputs, N}; }

 private:
  double coefficients[N] = {};
  double previousInputs[N] = {};
  double previousOutputs[N] = {};

  static constexpr int numPairs = N / 2;
  static constexpr bool hasTail = (N % 2) != 0;

  static double Settle(double v) {
    const double m = std::fabs(v);
    return (m >= 1e-30 && m <= std::numeric_limits<double>::max()) ? v : 0.0;
  }

  // Working copy of the state, held in registers for the length of a block.
  struct Lanes {
    HalfbandLane2 a[numPairs];
    HalfbandLane2 x[numPairs];
    HalfbandLane2 y[numPairs];
    double tailA = 0.0, tailX = 0.0, tailY = 0.0;

    void Load(const HalfbandStage& s) {
      for (int p = 0; p < numPairs; ++p) {
        a[p] = HalfbandLane2{s.coefficients[2 * p], s.coefficients[2 * p + 1]};
        x[p] = HalfbandLane2{s.previousInputs[2 * p], s.previousInputs[2 * p + 1]};
        y[p] = HalfbandLane2{s.previousOutputs[2 * p], s.previousOutputs[2 * p + 1]};
      }
      if constexpr (hasTail) {
        tailA = s.coefficients[N - 1];
        tailX = s.previousInputs[N - 1];
        tailY = s.previousOutputs[N - 1];
      }
    }

    void Store(HalfbandStage& s) const {
      for (int p = 0; p < numPairs; ++p) {
        s.previousInputs[2 * p] = x[p][0];
        s.previousInputs[2 * p + 1] = x[p][1];
        s.previousOutputs[2 * p] = y[p][0];
        s.previousOutputs[2 * p + 1] = y[p][1];
      }
      if constexpr (hasTail) {
        s.previousInputs[N - 1] = tailX;
        s.previousOutputs[N - 1] = tailY;
      }
    }

    // Lane 0 carries path 0, lane 1 path 1, each section an AllPassSection.
    inline void Run(HalfbandLane2 v, double& path0, double& path1) {
      // Fully unrolled, the states stay in registers across the block.
#pragma GCC unroll 8
      for (int p = 0; p < numPairs; ++p) v = AllPassSection(a[p], v, x[p], y[p]);
      path0 = v[0];
      path1 = v[1];
      // The odd section is the last one of path 0.
      if constexpr (hasTail) path0 = AllPassSection(tailA, path0, tailX, tailY);
    }
  };
};

class PolyphaseOversampler {
 public:
  static constexpr int maxFactorExponent = 4;

  // factorExponent 0..4 (factor 1..16). blockSized: the rate buffers hold a
  // whole block per channel; otherwise one frame.
  PolyphaseOversampler(int factorExponent, bool blockSized, int numInputs, int numOutputs);
  ~PolyphaseOversampler() = default;

  // The rate buffers are addressed through pointer arrays into this object.
  PolyphaseOversampler(const PolyphaseOversampler&) = delete;
  PolyphaseOversampler& operator=(const PolyphaseOversampler&) = delete;

  // Changes the factor and re-sizes for 512 frames; a call with the current
  // exponent changes and clears nothing.
  void SetFactor(int exponent);

  // Sizes the rate buffers for blockSize frames and silences every filter.
  void Allocate(int blockSize);

  // Silences every filter; the factor and the buffers stay.
  void Reset();

  // One host block. The callback is called as callback(double** inputs,
  // double** outputs, int nFrames); at factor 1 once with the caller's arrays,
  // otherwise `factor` times on consecutive slices of nFrames high-rate frames.
  // It must write every output it is given and may overwrite its inputs.
  // inputs and outputs may be the same arrays (in-place processing).
  // nFrames below 1 does nothing; a block longer than the buffers is processed
  // in pieces (the callback then sees shorter slices); nIn and nOut are held to
  // the channel counts the oversampler was built for.
  template <typename Callback>
  void Process(double** inputs, double** outputs, int nFrames, int nIn, int nOut, Callback callback);

  int GetFactor() const { return factor; }
  int GetFactorExponent() const { return factorExponent; }
  // Frames per call the buffers were sized for (1 when not block-sized).
  int GetCapacity() const { return perChannel; }
  bool IsBlockSized() const { return blockSized; }
  int GetNumInputs() const { return numInputs; }
  int GetNumOutputs() const { return numOutputs; }

  // For a kernel that runs the steps itself, fused with the work at the high rate: the up (or down)
  // step of `channel` between the rates 2^step and 2^(step+1) (step 0 to 2), and the settling of the
  // states that Process does at the end of every block, for the first nIn and nOut channels.
  compressor_kernel::HalfbandState StepState(bool up, int channel, int step);
  void SettleStates(int nIn, int nOut);

 private:
  struct UpChain {
    HalfbandStage<12> s2;
    HalfbandStage<4> s4;
    HalfbandStage<3> s8;
    HalfbandStage<2> s16;
  };
  using DownChain = UpChain;

  template <typename Callback>
  void ProcessChunk(double** inputs, double** outputs, int offset, int n, int nIn, int nOut, Callback& callback);
  template <int C>
  void UpChannels(int first, double** inputs, int offset, int n);
  template <int C>
  void DownChannels(int first, double** outputs, int offset, int n);
  template <int C, int N>
  static void UpStep(UpChain* const (&chains)[C], HalfbandStage<N> UpChain::*stage, double* const (&src)[C],
                     double* const (&dst)[C], int n);
  template <int C, int N>
  static void DownStep(DownChain* const (&chains)[C], HalfbandStage<N> DownChain::*stage, double* const (&src)[C],
                       double* const (&dst)[C], int n);
  void SelectFactor();
  static void ClearChain(UpChain& c);
  static void SettleChain(UpChain& c);

  int factorExponent = 0;
  int selectedFactor = 0;
  int factor = 1;
  const bool blockSized;
  const int numInputs;
  const int numOutputs;
  int perChannel = 1;

  std::vector<UpChain> upStages;      // per input channel
  std::vector<DownChain> downStages;  // per output channel

  // Index r holds the buffers of rate 2^(r+1): numInputs/numOutputs regions of
  // perChannel * 2^(r+1) doubles, and a pointer to each region.
  std::vector<double> inputBuffers[maxFactorExponent];
  std::vector<double> outputBuffers[maxFactorExponent];
  std::vector<double*> inputRegions[maxFactorExponent];
  std::vector<double*> outputRegions[maxFactorExponent];

  // The high-rate regions of the selected factor.
  double* const* currentInputs = nullptr;
  double* const* currentOutputs = nullptr;

  // The slice pointers handed to the callback.
  std::vector<double*> callbackInputs;
  std::vector<double*> callbackOutputs;
};

template <typename Callback>
void PolyphaseOversampler::Process(double** inputs, double** outputs, int nFrames, int nIn, int nOut,
                                   Callback callback) {
  if (nFrames < 1) return;
  nIn = std::clamp(nIn, 0, numInputs);
  nOut = std::clamp(nOut, 0, numOutputs);

  if (factor == 1) {
    callback(inputs, outputs, nFrames);
    return;
  }

  if (factor != selectedFactor) SelectFactor();

  // A caller that passes more frames than the buffers were sized for is served
  // in pieces rather than overrunning them; the filters carry on seamlessly.
  for (int offset = 0; offset < nFrames; offset += perChannel)
    ProcessChunk(inputs, outputs, offset, std::min(perChannel, nFrames - offset), nIn, nOut, callback);

  SettleStates(nIn, nOut);
}

template <typename Callback>
void PolyphaseOversampler::ProcessChunk(double** inputs, double** outputs, int offset, int n, int nIn, int nOut,
                                        Callback& callback) {
  // Up: each channel (or pair of channels, run side by side) through all its
  // steps before the next.
  int c = 0;
  for (; c + 1 < nIn; c += 2) UpChannels<2>(c, inputs, offset, n);
  for (; c < nIn; ++c) UpChannels<1>(c, inputs, offset, n);

  // The block function sees n high-rate frames at a time, never one long slice.
  for (int k = 0; k < factor; ++k) {
    for (int ch = 0; ch < nIn; ++ch) callbackInputs[ch] = currentInputs[ch] + k * n;
    for (int ch = 0; ch < nOut; ++ch) callbackOutputs[ch] = currentOutputs[ch] + k * n;
    callback(callbackInputs.data(), callbackOutputs.data(), n);
  }

  // Down: the mirror cascade, ending in the caller's buffer.
  c = 0;
  for (; c + 1 < nOut; c += 2) DownChannels<2>(c, outputs, offset, n);
  for (; c < nOut; ++c) DownChannels<1>(c, outputs, offset, n);
}

template <int C, int N>
void PolyphaseOversampler::UpStep(UpChain* const (&chains)[C], HalfbandStage<N> UpChain::*stage,
                                  double* const (&src)[C], double* const (&dst)[C], int n) {
  HalfbandStage<N>* stages[C];
  for (int c = 0; c < C; ++c) stages[c] = &(chains[c]->*stage);
  HalfbandStage<N>::template Upsample<C>(stages, src, dst, n);
}

template <int C, int N>
void PolyphaseOversampler::DownStep(DownChain* const (&chains)[C], HalfbandStage<N> DownChain::*stage,
                                    double* const (&src)[C], double* const (&dst)[C], int n) {
  HalfbandStage<N>* stages[C];
  for (int c = 0; c < C; ++c) stages[c] = &(chains[c]->*stage);
  HalfbandStage<N>::template Downsample<C>(stages, src, dst, n);
}

template <int C>
void PolyphaseOversampler::UpChannels(int first, double** inputs, int offset, int n) {
  UpChain* chains[C];
  double* src[C];
  double* at2[C];
  double* at4[C];
  double* at8[C];
  double* at16[C];
  for (int c = 0; c < C; ++c) {
    chains[c] = &upStages[first + c];
    src[c] = inputs[first + c] + offset;
    at2[c] = inputRegions[0][first + c];
    at4[c] = inputRegions[1][first + c];
    at8[c] = inputRegions[2][first + c];
    at16[c] = inputRegions[3][first + c];
  }
  UpStep<C>(chains, &UpChain::s2, src, at2, n);
  if (factor >= 4) UpStep<C>(chains, &UpChain::s4, at2, at4, 2 * n);
  if (factor >= 8) UpStep<C>(chains, &UpChain::s8, at4, at8, 4 * n);
  if (factor >= 16) UpStep<C>(chains, &UpChain::s16, at8, at16, 8 * n);
}

template <int C>
void PolyphaseOversampler::DownChannels(int first, double** outputs, int offset, int n) {
  DownChain* chains[C];
  double* dst[C];
  double* at2[C];
  double* at4[C];
  double* at8[C];
  double* at16[C];
  for (int c = 0; c < C; ++c) {
    chains[c] = &downStages[first + c];
    dst[c] = outputs[first + c] + offset;
    at2[c] = outputRegions[0][first + c];
    at4[c] = outputRegions[1][first + c];
    at8[c] = outputRegions[2][first + c];
    at16[c] = outputRegions[3][first + c];
  }
  if (factor >= 16) DownStep<C>(chains, &DownChain::s16, at16, at8, 8 * n);
  if (factor >= 8) DownStep<C>(chains, &DownChain::s8, at8, at4, 4 * n);
  if (factor >= 4) DownStep<C>(chains, &DownChain::s4, at4, at2, 2 * n);
  DownStep<C>(chains, &DownChain::s2, at2, dst, n);
}
