// The analyser's crest pass built for AVX2: the baseline's operations (AttackReleaseAnalyzer.cpp) in the
// same order, four frames to a vector. No multiply-add anywhere. Everything here comes from this file or
// <immintrin.h>: no inline function of a shared header is compiled with these instructions.
#include <immintrin.h>

#include "dsp/AttackReleaseAnalyzerKernel.h"

namespace analyser_kernel {

void CrestsAvx2(const double* magnitude, const double* sums, double window, double* crest, int n) {
  const __m256d window4 = _mm256_set1_pd(window);
  int k = 0;
  for (; k + 3 < n; k += 4) {
    const __m256d r = _mm256_sqrt_pd(_mm256_div_pd(_mm256_loadu_pd(sums + k), window4));
    _mm256_storeu_pd(crest + k, _mm256_div_pd(_mm256_loadu_pd(magnitude + k), r));
  }
  const __m128d window1 = _mm_set_sd(window);
  for (; k < n; ++k) {
    const __m128d r = _mm_sqrt_sd(window1, _mm_div_sd(_mm_load_sd(sums + k), window1));
    _mm_store_sd(crest + k, _mm_div_sd(_mm_load_sd(magnitude + k), r));
  }
}

}  // namespace analyser_kernel
