// The analog stage's two-channel loop built for AVX2 and FMA: the same passes, the same operations in
// the same order as the baseline's (AnalogStage.cpp), except that every filter's feedback term is
// fused into the sum before it. Everything here has internal linkage and comes from this file or
// <immintrin.h>: no inline function of a shared header is compiled with these instructions.
#include <immintrin.h>

#include <cstdint>

#include "dsp/AnalogStageKernel.h"

namespace analog_kernel {
namespace {

inline __m128d Lanes(double a, double b) { return _mm_set_pd(b, a); }
inline __m128d Splat(double v) { return _mm_set1_pd(v); }
inline __m128d Abs(__m128d v) { return _mm_andnot_pd(_mm_set1_pd(-0.0), v); }

inline __m128d FastTanh(__m128d x) {
  const __m128d ax = Abs(x);
  const __m128d x2 = _mm_mul_pd(x, x);
  const __m128d inner = _mm_add_pd(_mm_mul_pd(_mm_mul_pd(Splat(0.0139332362248817), x2), x2), Splat(0.757118539838817));
  const __m128d n =
      _mm_mul_pd(x, _mm_add_pd(_mm_mul_pd(_mm_mul_pd(x2, inner), ax), _mm_add_pd(ax, Splat(0.773062670268356))));
  return _mm_div_pd(n, _mm_add_pd(Abs(n), Splat(0.795956503022967)));
}

// |0.5 v + 0.5| - |0.5 v - 0.5|: v held to -1..1.
inline __m128d Clip(__m128d v) {
  const __m128d half = Splat(0.5);
  const __m128d h = _mm_mul_pd(half, v);
  return _mm_sub_pd(Abs(_mm_add_pd(h, half)), Abs(_mm_sub_pd(h, half)));
}

struct OnePolePair {
  __m128d a0, a1, b1, lastInput, lastOutput;
  OnePolePair(const OnePole& l, const OnePole& r)
      : a0(Lanes(l.a0, r.a0)),
        a1(Lanes(l.a1, r.a1)),
        b1(Lanes(l.b1, r.b1)),
        lastInput(Lanes(l.lastInput, r.lastInput)),
        lastOutput(Lanes(l.lastOutput, r.lastOutput)) {}
  [[gnu::always_inline]] __m128d Step(__m128d x) {
    x = _mm_add_pd(x, Splat(1e-23));
    const __m128d y = _mm_fmadd_pd(b1, lastOutput, _mm_add_pd(_mm_mul_pd(x, a0), _mm_mul_pd(a1, lastInput)));
    lastInput = x;
    lastOutput = y;
    return y;
  }
  void Store(OnePole& l, OnePole& r) const {
    alignas(16) double i[2], o[2];
    _mm_store_pd(i, lastInput);
    _mm_store_pd(o, lastOutput);
    l.lastInput = i[0];
    r.lastInput = i[1];
    l.lastOutput = o[0];
    r.lastOutput = o[1];
  }
};

struct ShelfPair {
  __m128d b0, b1, b2, a1, a2, x1, x2, y1, y2;
  ShelfPair(const Shelf& l, const Shelf& r)
      : b0(Lanes(l.b0, r.b0)),
        b1(Lanes(l.b1, r.b1)),
        b2(Lanes(l.b2, r.b2)),
        a1(Lanes(l.a1, r.a1)),
        a2(Lanes(l.a2, r.a2)),
        x1(Lanes(l.x1, r.x1)),
        x2(Lanes(l.x2, r.x2)),
        y1(Lanes(l.y1, r.y1)),
        y2(Lanes(l.y2, r.y2)) {}
  [[gnu::always_inline]] __m128d Step(__m128d x) {
    const __m128d feedForward = _mm_sub_pd(
        _mm_add_pd(_mm_add_pd(_mm_mul_pd(b0, x), _mm_mul_pd(b1, x1)), _mm_mul_pd(b2, x2)), _mm_mul_pd(a2, y2));
    const __m128d y = _mm_fnmadd_pd(a1, y1, feedForward);
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
  void Store(Shelf& l, Shelf& r) const {
    alignas(16) double v[4][2];
    _mm_store_pd(v[0], x1);
    _mm_store_pd(v[1], x2);
    _mm_store_pd(v[2], y1);
    _mm_store_pd(v[3], y2);
    l.x1 = v[0][0];
    r.x1 = v[0][1];
    l.x2 = v[1][0];
    r.x2 = v[1][1];
    l.y1 = v[2][0];
    r.y1 = v[2][1];
    l.y2 = v[3][0];
    r.y2 = v[3][1];
  }
};

// The hiss generator's step (as HissNoise::Step).
inline double HissStep(std::uint32_t& a, std::uint32_t& b) {
  const double value = static_cast<double>(static_cast<std::int32_t>(b));
  a ^= b;
  b += a;
  return value;
}

inline __m128d Load(const double* xa, const double* xb, int i) { return _mm_loadh_pd(_mm_load_sd(xa + i), xb + i); }

inline void Store(double* xa, double* xb, int i, __m128d v) {
  _mm_storel_pd(xa + i, v);
  _mm_storeh_pd(xb + i, v);
}

template <bool Analog, bool Hiss>
void Run(PairBlock& block) {
  Lane& la = block.lane[0];
  Lane& lb = block.lane[1];
  double* const xa = block.samples[0];
  double* const xb = block.samples[1];
  const int nFrames = block.nFrames;
  const __m128d inverseMakeup = Lanes(la.inverseMakeup, lb.inverseMakeup);
  const __m128d level = Lanes(la.level, lb.level);
  const __m128d makeup = Lanes(la.makeup, lb.makeup);
  const __m128d hissScale = Lanes(la.hissScale, lb.hissScale);
  OnePolePair hp1(la.highPass1, lb.highPass1), hp2(la.highPass2, lb.highPass2);
  ShelfPair s0(la.shelves[0], lb.shelves[0]), s1(la.shelves[1], lb.shelves[1]);
  ShelfPair s2(la.shelves[2], lb.shelves[2]), s3(la.shelves[3], lb.shelves[3]);
  std::uint32_t na = la.noiseA, nb = la.noiseB, ma = lb.noiseA, mb = lb.noiseB;
  const __m128d half = Splat(0.5), one = Splat(1.0);

  if constexpr (Analog) {
    for (int i = 0; i < nFrames; ++i)
      Store(xa, xb, i, s1.Step(s0.Step(hp1.Step(_mm_mul_pd(Load(xa, xb, i), inverseMakeup)))));
    for (int i = 0; i < nFrames; ++i) Store(xa, xb, i, s3.Step(s2.Step(Clip(FastTanh(Load(xa, xb, i))))));
  } else {
    for (int i = 0; i < nFrames; ++i) Store(xa, xb, i, hp1.Step(_mm_mul_pd(Load(xa, xb, i), inverseMakeup)));
  }
  for (int i = 0; i < nFrames; ++i) {
    __m128d x = _mm_mul_pd(Load(xa, xb, i), level);
    if constexpr (Analog) {
      const __m128d f = _mm_add_pd(_mm_mul_pd(half, x), half);
      const __m128d t = FastTanh(f);
      const __m128d g = _mm_blendv_pd(_mm_blendv_pd(t, _mm_sub_pd(_mm_setzero_pd(), one),
                                                    _mm_cmp_pd(f, _mm_sub_pd(_mm_setzero_pd(), one), _CMP_LT_OQ)),
                                      one, _mm_cmp_pd(f, one, _CMP_GT_OQ));
      x = _mm_add_pd(_mm_sub_pd(_mm_add_pd(g, g), one), Splat(0.07576568547998053));
    }
    x = _mm_mul_pd(x, Splat(1.25458));
    if constexpr (Hiss) {
      const double ha = HissStep(na, nb);
      const double hb = HissStep(ma, mb);
      x = _mm_add_pd(x, _mm_mul_pd(Lanes(ha, hb), hissScale));
    }
    x = _mm_mul_pd(hp2.Step(x), makeup);
    if constexpr (Analog) x = Clip(x);
    Store(xa, xb, i, x);
  }

  hp1.Store(la.highPass1, lb.highPass1);
  hp2.Store(la.highPass2, lb.highPass2);
  s0.Store(la.shelves[0], lb.shelves[0]);
  s1.Store(la.shelves[1], lb.shelves[1]);
  s2.Store(la.shelves[2], lb.shelves[2]);
  s3.Store(la.shelves[3], lb.shelves[3]);
  la.noiseA = na;
  la.noiseB = nb;
  lb.noiseA = ma;
  lb.noiseB = mb;
}

}  // namespace

void RunPairAvx2Fma(PairBlock& block) {
  if (block.nFrames <= 0) return;
  if (block.analog)
    block.hiss ? Run<true, true>(block) : Run<true, false>(block);
  else
    block.hiss ? Run<false, true>(block) : Run<false, false>(block);
}

}  // namespace analog_kernel
