#pragma once

// The attack/release analyser's crest pass built for AVX2: every frame's crest, magnitude over the square
// root of the mean square, four frames at a time. A division and a square root are rounded the same in
// any vector width, so it gives the baseline's values bit for bit.
//
// This header holds no inline code, so that nothing the AVX2 build compiles can stand in for code the
// baseline runs.
namespace analyser_kernel {

// crest[k] = magnitude[k] / sqrt(sums[k] / window) for k below n. Only in builds that carry the AVX2
// kernels; only on processors that have them.
void CrestsAvx2(const double* magnitude, const double* sums, double window, double* crest, int n);

}  // namespace analyser_kernel
