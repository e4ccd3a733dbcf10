#pragma once

#include <cstdint>

// The analog stage's per-sample loop over two channels as plain data, for its AVX2/FMA build (its own
// translation unit). The build differs from the baseline in one way only: each filter's feedback terms
// are fused multiply-adds, which shortens the chain of dependent operations from one sample to the
// next, the time every feedback pass waits on; the results move by rounding steps.
//
// This header holds no inline code, so that nothing the AVX2 build compiles can stand in for code the
// baseline runs.
namespace analog_kernel {

struct OnePole {
  double a0, a1, b1;
  double lastInput, lastOutput;
};

struct Shelf {
  double b0, b1, b2, a1, a2;
  double x1, x2, y1, y2;
};

// One channel's stage: settings, filter states and hiss words, read at the start of a run and written
// back at its end.
struct Lane {
  double inverseMakeup, level, makeup, hissScale;
  OnePole highPass1, highPass2;
  Shelf shelves[4];
  std::uint32_t noiseA, noiseB;
};

// Two channels' samples in place. Both lanes may be one channel (same settings, same buffer): they
// then compute the same values and agree exactly.
struct PairBlock {
  Lane lane[2];
  double* samples[2];
  int nFrames;
  bool analog;
  bool hiss;
};

// Only in builds that carry the AVX2/FMA kernels; only on processors that have them.
void RunPairAvx2Fma(PairBlock& block);

}  // namespace analog_kernel
