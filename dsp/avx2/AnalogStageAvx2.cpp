// The analog stage's two-channel loop built for AVX2 and FMA: the same passes, the same operations in
// the same order as the baseline's (AnalogStage.cpp), except that every filter's feedback terms are
// fused into the sum before them, and that the passes whose work waits on no earlier output take two
// frames at a time in four lanes. Everything here has internal linkage and comes from this file or
// <immintrin.h>: no inline function of a shared header is compiled with these instructions.
#include <immintrin.h>

#include <cstdint>

#include "dsp/AnalogStageKernel.h"

namespace analog_kernel {
namespace {

inline __m128d Lanes(double a, double b) { return _mm_set_pd(b, a); }
inline __m128d Splat(double v) { return _mm_set1_pd(v); }
inline __m128d Abs(__m128d v) { return _mm_andnot_pd(_mm_set1_pd(-0.0), v); }
inline __m256d Abs(__m256d v) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), v); }

// Two frames of both channels in one vector: frame i's two channels in the low half, frame i + 1's
// in the high half, as the pass buffers hold them.
inline __m256d Frames(__m128d first, __m128d second) { return _mm256_set_m128d(second, first); }
inline __m256d Frames(__m128d both) { return Frames(both, both); }
inline __m128d First(__m256d v) { return _mm256_castpd256_pd128(v); }
inline __m128d Second(__m256d v) { return _mm256_extractf128_pd(v, 1); }
// The frames one step back: the second frame of `before` and the first of `v`.
inline __m256d Delayed(__m256d before, __m256d v) { return _mm256_permute2f128_pd(before, v, 0x21); }

template <class V>
V Constant(double c);
template <>
inline __m128d Constant<__m128d>(double c) {
  return _mm_set1_pd(c);
}
template <>
inline __m256d Constant<__m256d>(double c) {
  return _mm256_set1_pd(c);
}

// A setting of both channels, for a vector of one frame or of two.
struct Setting {
  __m128d one;
  __m256d two;
  Setting(double a, double b) : one(Lanes(a, b)), two(Frames(one)) {}
};

template <class V>
V FastTanh(V x) {
  const V ax = Abs(x);
  const V x2 = x * x;
  const V n = x * ((x2 * (Constant<V>(0.0139332362248817) * x2 * x2 + Constant<V>(0.757118539838817))) * ax +
                   (ax + Constant<V>(0.773062670268356)));
  return n / (Abs(n) + Constant<V>(0.795956503022967));
}

// |0.5 v + 0.5| - |0.5 v - 0.5|: v held to -1..1.
template <class V>
V Clip(V v) {
  const V half = Constant<V>(0.5);
  const V h = half * v;
  return Abs(h + half) - Abs(h - half);
}

inline __m128d Select(__m128d mask, __m128d a, __m128d b) { return _mm_blendv_pd(b, a, mask); }
inline __m256d Select(__m256d mask, __m256d a, __m256d b) { return _mm256_blendv_pd(b, a, mask); }
inline __m128d Greater(__m128d a, __m128d b) { return _mm_cmp_pd(a, b, _CMP_GT_OQ); }
inline __m256d Greater(__m256d a, __m256d b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
inline __m128d Less(__m128d a, __m128d b) { return _mm_cmp_pd(a, b, _CMP_LT_OQ); }
inline __m256d Less(__m256d a, __m256d b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }

// The level shaper's input f from the de-emphasised x.
template <class V>
V ShaperInput(V x, V level) {
  return Constant<V>(0.5) * (x * level) + Constant<V>(0.5);
}

// The level shaper after its tanh t of f: 1 above f = 1, -1 below f = -1, shifted and scaled.
template <class V>
V Shaper(V f, V t) {
  const V one = Constant<V>(1.0), minusOne = Constant<V>(0.0) - one;
  const V g = Select(Greater(f, one), one, Select(Less(f, minusOne), minusOne, t));
  return (g + g - one) + Constant<V>(0.07576568547998053);
}

// The hiss words of one frame (both channels) or of two, as values.
inline __m128d HissValues(const std::int32_t* w) {
  return _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w)));
}
inline __m256d HissValues2(const std::int32_t* w) {
  return _mm256_cvtepi32_pd(_mm_load_si128(reinterpret_cast<const __m128i*>(w)));
}

struct OnePolePair {
  __m128d a0, a1, b1, lastInput, lastOutput;
  OnePolePair(const OnePole& l, const OnePole& r)
      : a0(Lanes(l.a0, r.a0)),
        a1(Lanes(l.a1, r.a1)),
        b1(Lanes(l.b1, r.b1)),
        lastInput(Lanes(l.lastInput, r.lastInput)),
        lastOutput(Lanes(l.lastOutput, r.lastOutput)) {}
  // The sum over the input (the offset already added) and the last input, one frame or two.
  [[gnu::always_inline]] __m128d FeedForward(__m128d x) {
    const __m128d sum = _mm_add_pd(_mm_mul_pd(x, a0), _mm_mul_pd(a1, lastInput));
    lastInput = x;
    return sum;
  }
  [[gnu::always_inline]] __m256d FeedForward(__m256d x, __m256d& before) {
    const __m256d sum = _mm256_add_pd(_mm256_mul_pd(x, Frames(a0)), _mm256_mul_pd(Frames(a1), Delayed(before, x)));
    before = x;
    return sum;
  }
  [[gnu::always_inline]] __m128d Feedback(__m128d sum) {
    const __m128d y = _mm_fmadd_pd(b1, lastOutput, sum);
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
  [[gnu::always_inline]] __m128d FeedForward(__m128d x) {
    const __m128d sum = _mm_add_pd(_mm_add_pd(_mm_mul_pd(b0, x), _mm_mul_pd(b1, x1)), _mm_mul_pd(b2, x2));
    x2 = x1;
    x1 = x;
    return sum;
  }
  // Two frames; `before` holds the two frames before them.
  [[gnu::always_inline]] __m256d FeedForward(__m256d x, __m256d& before) {
    const __m256d sum =
        _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(Frames(b0), x), _mm256_mul_pd(Frames(b1), Delayed(before, x))),
                      _mm256_mul_pd(Frames(b2), before));
    before = x;
    return sum;
  }
  [[gnu::always_inline]] __m128d Feedback(__m128d sum) {
    const __m128d y = _mm_fnmadd_pd(a1, y1, _mm_fnmadd_pd(a2, y2, sum));
    y2 = y1;
    y1 = y;
    return y;
  }
  [[gnu::always_inline]] __m128d Step(__m128d x) { return Feedback(FeedForward(x)); }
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

// Frames per pass: the scratch of a pass stays in the first-level cache. Even, so that only a
// block's last part may end on a single frame.
constexpr int kPassFrames = 64;

// Passes over the frames of a part, two frames at a time in four lanes where the work of a frame
// waits on no earlier output, one frame at a time in two lanes where it does (the feedback loops).
// The buffers hold both channels of a frame side by side, frame after frame.
template <bool Analog, bool Hiss>
void Run(PairBlock& block) {
  Lane& la = block.lane[0];
  Lane& lb = block.lane[1];
  double* const xa = block.samples[0];
  double* const xb = block.samples[1];
  const int nFrames = block.nFrames;
  const Setting inverseMakeup(la.inverseMakeup, lb.inverseMakeup);
  const Setting level(la.level, lb.level);
  const Setting makeup(la.makeup, lb.makeup);
  const Setting hissScale(la.hissScale, lb.hissScale);
  OnePolePair hp1(la.highPass1, lb.highPass1), hp2(la.highPass2, lb.highPass2);
  ShelfPair s0(la.shelves[0], lb.shelves[0]), s1(la.shelves[1], lb.shelves[1]);
  ShelfPair s2(la.shelves[2], lb.shelves[2]), s3(la.shelves[3], lb.shelves[3]);
  std::uint32_t na = la.noiseA, nb = la.noiseB, ma = lb.noiseA, mb = lb.noiseB;
  alignas(32) double work[2 * kPassFrames];
  alignas(32) double shaped[Analog ? 2 * kPassFrames : 2];
  alignas(32) std::int32_t hiss[Hiss ? 2 * kPassFrames : 2];
  // The second high-pass's feed-forward sums of a part whose feedback runs along with the
  // de-emphasis of the next part (two loops waiting on their own last outputs overlap), and where
  // its outputs go.
  alignas(32) double ending[2 * kPassFrames];
  int pending = 0;
  double* endA = xa;
  double* endB = xb;
  const auto end = [&](int i) {
    __m128d x = hp2.Feedback(_mm_load_pd(ending + 2 * i)) * makeup.one;
    if constexpr (Analog) x = Clip(x);
    _mm_storel_pd(endA + i, x);
    _mm_storeh_pd(endB + i, x);
  };

  for (int start = 0; start < nFrames; start += kPassFrames) {
    const int n = nFrames - start < kPassFrames ? nFrames - start : kPassFrames;
    const int pairs = n / 2;
    double* const ya = xa + start;
    double* const yb = xb + start;

    // The first high-pass's feed-forward sums.
    {
      __m256d before = Frames(hp1.lastInput);
      for (int k = 0; k < pairs; ++k) {
        const __m128d a = _mm_loadu_pd(ya + 2 * k), b = _mm_loadu_pd(yb + 2 * k);
        const __m256d x = Frames(_mm_unpacklo_pd(a, b), _mm_unpackhi_pd(a, b));
        _mm256_store_pd(work + 4 * k, hp1.FeedForward(x * inverseMakeup.two + Constant<__m256d>(1e-23), before));
      }
      hp1.lastInput = Second(before);
      if (n & 1)
        _mm_store_pd(work + 2 * (n - 1),
                     hp1.FeedForward(Lanes(ya[n - 1], yb[n - 1]) * inverseMakeup.one + Splat(1e-23)));
    }
    // The hiss words go along with the first feedback pass, on the integer units it leaves idle.
    const auto hissWords = [&](int i) {
      if constexpr (Hiss) {
        hiss[2 * i] = static_cast<std::int32_t>(nb);
        hiss[2 * i + 1] = static_cast<std::int32_t>(mb);
        na ^= nb;
        nb += na;
        ma ^= mb;
        mb += ma;
      }
    };
    if constexpr (Analog) {
      for (int i = 0; i < n; ++i) {
        _mm_store_pd(work + 2 * i, s1.Step(s0.Step(hp1.Feedback(_mm_load_pd(work + 2 * i)))));
        hissWords(i);
      }
      for (int k = 0; k < pairs; ++k) _mm256_store_pd(work + 4 * k, FastTanh(_mm256_load_pd(work + 4 * k)));
      if (n & 1) _mm_store_pd(work + 2 * (n - 1), FastTanh(_mm_load_pd(work + 2 * (n - 1))));
      {
        __m256d before = Frames(s2.x2, s2.x1);
        for (int k = 0; k < pairs; ++k)
          _mm256_store_pd(work + 4 * k, s2.FeedForward(Clip(_mm256_load_pd(work + 4 * k)), before));
        s2.x2 = First(before);
        s2.x1 = Second(before);
        if (n & 1) _mm_store_pd(work + 2 * (n - 1), s2.FeedForward(Clip(_mm_load_pd(work + 2 * (n - 1)))));
      }
      const int both = n < pending ? n : pending;
      for (int i = 0; i < both; ++i) {
        _mm_store_pd(work + 2 * i, s3.Step(s2.Feedback(_mm_load_pd(work + 2 * i))));
        end(i);
      }
      for (int i = both; i < n; ++i) _mm_store_pd(work + 2 * i, s3.Step(s2.Feedback(_mm_load_pd(work + 2 * i))));
      for (int i = both; i < pending; ++i) end(i);
      // The level shaper's input, then its tanh.
      for (int k = 0; k < pairs; ++k)
        _mm256_store_pd(work + 4 * k, ShaperInput(_mm256_load_pd(work + 4 * k), level.two));
      if (n & 1) _mm_store_pd(work + 2 * (n - 1), ShaperInput(_mm_load_pd(work + 2 * (n - 1)), level.one));
      for (int k = 0; k < pairs; ++k) _mm256_store_pd(shaped + 4 * k, FastTanh(_mm256_load_pd(work + 4 * k)));
      if (n & 1) _mm_store_pd(shaped + 2 * (n - 1), FastTanh(_mm_load_pd(work + 2 * (n - 1))));
    } else {
      for (int i = 0; i < n; ++i) {
        _mm_store_pd(work + 2 * i, hp1.Feedback(_mm_load_pd(work + 2 * i)));
        hissWords(i);
      }
    }
    // The level shaper's end, the hiss and the second high-pass's feed-forward sums.
    {
      __m256d before = Frames(hp2.lastInput);
      for (int k = 0; k < pairs; ++k) {
        __m256d x = _mm256_load_pd(work + 4 * k);
        if constexpr (Analog)
          x = Shaper(x, _mm256_load_pd(shaped + 4 * k));
        else
          x = x * level.two;
        x = x * Constant<__m256d>(1.25458);
        if constexpr (Hiss) x = x + HissValues2(hiss + 4 * k) * hissScale.two;
        _mm256_store_pd(ending + 4 * k, hp2.FeedForward(x + Constant<__m256d>(1e-23), before));
      }
      hp2.lastInput = Second(before);
      if (n & 1) {
        const int i = n - 1;
        __m128d x = _mm_load_pd(work + 2 * i);
        if constexpr (Analog)
          x = Shaper(x, _mm_load_pd(shaped + 2 * i));
        else
          x = x * level.one;
        x = x * Splat(1.25458);
        if constexpr (Hiss) x = x + HissValues(hiss + 2 * i) * hissScale.one;
        _mm_store_pd(ending + 2 * i, hp2.FeedForward(x + Splat(1e-23)));
      }
    }
    pending = n;
    endA = ya;
    endB = yb;
    if constexpr (!Analog) {
      for (int i = 0; i < n; ++i) end(i);
      pending = 0;
    }
  }
  for (int i = 0; i < pending; ++i) end(i);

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
