// The compressor's per-sample loop built for AVX2 and FMA, on its own and fused with the oversampler's
// half-band steps. The same two lanes (one per channel) and the same steps as the baseline build,
// arranged for a shorter chain from one sample's gain to the next: fused multiply-adds, the curve's
// comparisons made on the level's bits beside the chain, and the power of two taken from a table of
// eight entries held in registers (no load on the chain) and a polynomial. The half-band steps run both
// channels' two paths in the four lanes of one vector.
//
// Everything here has internal linkage and comes from this file or <immintrin.h>: no inline function of
// a shared header is compiled with these instructions, so none can stand in for its baseline copy.
#include <immintrin.h>

#include <cstdint>

#include "dsp/CompressorKernel.h"

namespace compressor_kernel {
namespace {

// As in the baseline: the detector between a floor of about -600 dB and a ceiling far above any level.
constexpr double kDetectorCeiling = 1e300;
constexpr double kDetectorFloor = 1e-30;
constexpr double kLargestFinite = 1.7976931348623157e308;

// The loop works in eighths of an octave: y8 = y / 8 with the lane's y in 64ths (an exact scaling), and
// the gain is 2^(y8 / 8) = 2^(k / 8) * 2^(g / 8) with k = round(y8) and |g| <= 1/2. 2^(k / 8) is
// 2^(k mod 8 / 8) from the table times 2^floor(k / 8) built in the exponent bits; below 2^-1021 the
// gain is 0, as in the baseline.
constexpr double kLowestEighths = -1021.0 * 8.0;
// 2^(j/8), j = 0..7, correctly rounded.
constexpr double kTable[8] = {
    0x1.0000000000000p+0, 0x1.172b83c7d517bp+0, 0x1.306fe0a31b715p+0, 0x1.4bfdad5362a27p+0,
    0x1.6a09e667f3bcdp+0, 0x1.8ace5422aa0dbp+0, 0x1.ae89f995ad3adp+0, 0x1.d5818dcfba487p+0,
};
// 2^(g/8) = 1 + c1 g + ... + c7 g^7 for |g| <= 1/2, relative error below 1e-17 (a Chebyshev fit of
// (2^(g/8) - 1) / g); exactly 1 at g = 0.
constexpr double kC1 = 0x1.62e42fefa39efp-4;
constexpr double kC2 = 0x1.ebfbdff82c6c5p-9;
constexpr double kC3 = 0x1.c6b08d704a11fp-14;
constexpr double kC4 = 0x1.3b2ab6f1f1910p-19;
constexpr double kC5 = 0x1.5d87fe72ac65ep-25;
constexpr double kC6 = 0x1.430deca12d584p-31;
constexpr double kC7 = 0x1.ffd1f6633bd3ap-38;

// Lane 0 from the first argument.
inline __m128d Lanes(double a, double b) { return _mm_set_pd(b, a); }

inline __m128i LaneBits(std::int64_t a, std::int64_t b) { return _mm_set_epi64x(b, a); }

inline __m128d Splat(double v) { return _mm_set1_pd(v); }

inline __m128d Bits(std::uint64_t v) { return _mm_castsi128_pd(_mm_set1_epi64x(static_cast<std::int64_t>(v))); }

// mask's sign bit ? ifSet : ifClear, per lane, as the one instruction it is. (GCC 12 rebuilds the
// intrinsic's mask with a comparison of its own first, which would add to the chain.)
inline __m128d Select(__m128d ifClear, __m128d ifSet, __m128d mask) {
  __m128d r;
  asm("vblendvpd %3, %2, %1, %0" : "=x"(r) : "x"(ifClear), "x"(ifSet), "x"(mask));
  return r;
}

// ---------------------------------------------------------------------------------------------------
// The compressor loop: constants and state in registers for a run, one sample of both lanes per Step.
//
// kRiseDominates: every follower's rise weight is at least its fall weight, so the weight that the
// comparison picks always gives the larger candidate state and a maximum replaces comparison and
// selection (see the baseline build). kMixed: the output is mixed with the input.
template <bool kRiseDominates, bool kMixed>
class Compressor {
 public:
  explicit Compressor(const Block& block) {
    const Lane& la = *block.lane[0];
    const Lane& lb = *block.lane[1];
    halfDetectorGain = Lanes(0.5 * la.detectorGain, 0.5 * lb.detectorGain);
    fastRise = Lanes(la.fastRise, lb.fastRise);
    fastFall = Lanes(la.fastFall, lb.fastFall);
    slowRise = Lanes(la.slowRise, lb.slowRise);
    slowFall = Lanes(la.slowFall, lb.slowFall);
    const __m128d one = Splat(1.0);
    fastRiseKeep = _mm_sub_pd(one, fastRise);
    fastFallKeep = _mm_sub_pd(one, fastFall);
    slowRiseKeep = _mm_sub_pd(one, slowRise);
    slowFallKeep = _mm_sub_pd(one, slowFall);
    mix = Splat(block.mix);
    dryGain = Splat(1.0 - block.mix);
    kneeAboveBits = LaneBits(la.kneeAboveBits, lb.kneeAboveBits);
    kneeBelowBits = LaneBits(la.kneeBelowBits, lb.kneeBelowBits);
    straightBits = LaneBits(la.straightBits, lb.straightBits);
    kneeFrom1 = Lanes(1.0 + la.kneeCentre, 1.0 + lb.kneeCentre);
    kneeFrom2 = Lanes(2.0 + la.kneeCentre, 2.0 + lb.kneeCentre);
    kneeFactor = Lanes(0.125 * la.kneeFactor, 0.125 * lb.kneeFactor);
    thresholdV = Lanes(la.thresholdV, lb.thresholdV);
    straightFactor = Lanes(0.125 * la.straightFactor, 0.125 * lb.straightFactor);

    fastHalf = _mm_mul_pd(Splat(0.5), Lanes(block.state[0].fast, block.state[1].fast));
    slowHalf = _mm_mul_pd(Splat(0.5), Lanes(block.state[0].slow, block.state[1].slow));
    gainRest = Lanes(block.state[0].gainRest, block.state[1].gainRest);
    gainPoly = Lanes(block.state[0].gainPoly, block.state[1].gainPoly);
    gain = Lanes(block.state[0].gain, block.state[1].gain);
  }

  // One sample of both lanes in, the output (wet, or mixed) out.
  [[gnu::always_inline]] __m128d Step(__m128d raw) {
    const __m128d one = Splat(1.0);
    // Beside the chain: NaN and infinite samples count as silence; the detector's input without
    // the gain, halved like the followers (0.5 (min(|x| g, C) + F) = min(|x| g/2, C/2) + F/2
    // exactly), times each weight and the rest of the last power of two; the followers' kept parts.
    const __m128d rawMagnitude = _mm_and_pd(raw, Bits(0x7FFFFFFFFFFFFFFFull));
    const __m128d finite = _mm_cmp_pd(rawMagnitude, Splat(kLargestFinite), _CMP_LE_OQ);
    const __m128d x = _mm_and_pd(raw, finite);
    const __m128d detectorHalf = _mm_add_pd(
        _mm_min_pd(_mm_mul_pd(_mm_and_pd(rawMagnitude, finite), halfDetectorGain), Splat(0.5 * kDetectorCeiling)),
        Splat(0.5 * kDetectorFloor));
    const __m128d fastUp = _mm_mul_pd(_mm_mul_pd(fastRise, detectorHalf), gainRest);
    const __m128d fastDown = _mm_mul_pd(_mm_mul_pd(fastFall, detectorHalf), gainRest);
    const __m128d slowUp = _mm_mul_pd(_mm_mul_pd(slowRise, detectorHalf), gainRest);
    const __m128d slowDown = _mm_mul_pd(_mm_mul_pd(slowFall, detectorHalf), gainRest);
    const __m128d fastUpKeep = _mm_mul_pd(fastRiseKeep, fastHalf);
    const __m128d fastDownKeep = _mm_mul_pd(fastFallKeep, fastHalf);
    const __m128d slowUpKeep = _mm_mul_pd(slowRiseKeep, slowHalf);
    const __m128d slowDownKeep = _mm_mul_pd(slowFallKeep, slowHalf);

    // 1.-2. Detector with the previous sample's gain (the polynomial's part last); each follower
    // takes its rise weight while the detector is above its state.
    if constexpr (kRiseDominates) {
      fastHalf = _mm_max_pd(_mm_fmadd_pd(fastUp, gainPoly, fastUpKeep), _mm_fmadd_pd(fastDown, gainPoly, fastDownKeep));
      slowHalf = _mm_max_pd(_mm_fmadd_pd(slowUp, gainPoly, slowUpKeep), _mm_fmadd_pd(slowDown, gainPoly, slowDownKeep));
    } else {
      const __m128d d = _mm_mul_pd(_mm_mul_pd(detectorHalf, gainRest), gainPoly);
      fastHalf = Select(_mm_fmadd_pd(fastDown, gainPoly, fastDownKeep), _mm_fmadd_pd(fastUp, gainPoly, fastUpKeep),
                        _mm_cmp_pd(d, fastHalf, _CMP_GT_OQ));
      slowHalf = Select(_mm_fmadd_pd(slowDown, gainPoly, slowDownKeep), _mm_fmadd_pd(slowUp, gainPoly, slowUpKeep),
                        _mm_cmp_pd(d, slowHalf, _CMP_GT_OQ));
    }

    // 3. Their mean, the level (never negative).
    const __m128d level = _mm_add_pd(slowHalf, fastHalf);
    const __m128i bits = _mm_castpd_si128(level);

    // 4. The curve in eighths of an octave of the gain raised to the mode's power. Which rule applies
    // is read from the bits beside the chain. In the knee the level lies between 1/2 and 2, where v
    // is the mantissa less 1 (from 1 up) or less 2 (below 1): v - kneeCentre is the mantissa less a
    // constant. The straight rule's factor is 0 where the rule takes nothing off.
    const __m128d inKnee =
        _mm_castsi128_pd(_mm_and_si128(_mm_cmpgt_epi64(bits, kneeAboveBits), _mm_cmpgt_epi64(kneeBelowBits, bits)));
    const __m128d factor = _mm_and_pd(straightFactor, _mm_castsi128_pd(_mm_cmpgt_epi64(bits, straightBits)));
    const __m128d m = _mm_or_pd(_mm_and_pd(level, Bits(0x000FFFFFFFFFFFFFull)), one);
    const __m128d u = _mm_sub_pd(m, Select(kneeFrom1, kneeFrom2, _mm_cmp_pd(level, one, _CMP_LT_OQ)));
    const __m128d knee = _mm_mul_pd(_mm_mul_pd(u, kneeFactor), u);
    const __m128d e = _mm_sub_pd(_mm_or_pd(_mm_castsi128_pd(_mm_srli_epi64(bits, 52)), Bits(0x4330000000000000ull)),
                                 Splat(4503599627370496.0 + 1024.0));
    const __m128d straight = _mm_mul_pd(_mm_sub_pd(_mm_sub_pd(thresholdV, m), e), factor);
    const __m128d y = Select(straight, knee, inKnee);

    // 5. The power of two. The table entry and 2^floor(k/8) come from k's bits (y + 1.5 * 2^52 holds
    // k in its low bits) beside the polynomial, which is the longer way; the followers take them
    // first.
    const __m128d k = _mm_round_pd(y, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m128d g = _mm_sub_pd(y, k);
    const __m128i kBits = _mm_castpd_si128(_mm_add_pd(y, Splat(6755399441055744.0)));
    const __m128i pick01 = _mm_slli_epi64(kBits, 1);                    // bit 1 picks within a register
    const __m128d pick2 = _mm_castsi128_pd(_mm_slli_epi64(kBits, 62));  // sign bits pick the register
    const __m128d pick4 = _mm_castsi128_pd(_mm_slli_epi64(kBits, 61));
    const __m128d low = Select(_mm_permutevar_pd(Lanes(kTable[0], kTable[1]), pick01),
                               _mm_permutevar_pd(Lanes(kTable[2], kTable[3]), pick01), pick2);
    const __m128d high = Select(_mm_permutevar_pd(Lanes(kTable[4], kTable[5]), pick01),
                                _mm_permutevar_pd(Lanes(kTable[6], kTable[7]), pick01), pick2);
    const __m128d entry = Select(low, high, pick4);
    // 2^floor(k/8) in the exponent bits, k's low bits shifted out below them; 0 below the lowest gain.
    const __m128d keep = _mm_and_pd(_mm_cmp_pd(y, Splat(kLowestEighths), _CMP_GE_OQ), Bits(0xFFF0000000000000ull));
    const __m128d power = _mm_and_pd(
        _mm_castsi128_pd(_mm_add_epi64(_mm_slli_epi64(kBits, 49), _mm_set1_epi64x(0x3FF0000000000000ll))), keep);
    gainRest = _mm_mul_pd(entry, power);
    // Estrin's scheme: three rounds of fused multiply-adds.
    const __m128d g2 = _mm_mul_pd(g, g);
    const __m128d g4 = _mm_mul_pd(g2, g2);
    const __m128d p01 = _mm_fmadd_pd(Splat(kC1), g, one);
    const __m128d p23 = _mm_fmadd_pd(Splat(kC3), g, Splat(kC2));
    const __m128d p45 = _mm_fmadd_pd(Splat(kC5), g, Splat(kC4));
    const __m128d p67 = _mm_fmadd_pd(Splat(kC7), g, Splat(kC6));
    gainPoly = _mm_fmadd_pd(_mm_fmadd_pd(p67, g2, p45), g4, _mm_fmadd_pd(p23, g2, p01));
    gain = _mm_mul_pd(gainPoly, gainRest);

    // 6. Output.
    const __m128d wet = _mm_mul_pd(x, gain);
    if constexpr (kMixed)
      return _mm_add_pd(_mm_mul_pd(wet, mix), _mm_mul_pd(raw, dryGain));
    else
      return wet;
  }

  void Store(Block& block) const {
    alignas(16) double g[2], gp[2], gr[2], f[2], s[2];
    _mm_store_pd(g, gain);
    _mm_store_pd(gp, gainPoly);
    _mm_store_pd(gr, gainRest);
    _mm_store_pd(f, _mm_add_pd(fastHalf, fastHalf));
    _mm_store_pd(s, _mm_add_pd(slowHalf, slowHalf));
    for (int lane = 0; lane < 2; ++lane) block.state[lane] = {g[lane], gp[lane], gr[lane], f[lane], s[lane]};
  }

 private:
  __m128d halfDetectorGain;
  __m128d fastRise, fastFall, slowRise, slowFall;
  __m128d fastRiseKeep, fastFallKeep, slowRiseKeep, slowFallKeep;
  __m128d mix, dryGain;
  __m128i kneeAboveBits, kneeBelowBits, straightBits;
  __m128d kneeFrom1, kneeFrom2, kneeFactor, thresholdV, straightFactor;
  // The followers at half their value, as in the baseline; the gain as the polynomial's value and the
  // rest of the power of two, whose product it is.
  __m128d fastHalf, slowHalf;
  __m128d gainRest, gainPoly, gain;
};

template <bool kRiseDominates, bool kMixed>
void Run(Block& block) {
  Compressor<kRiseDominates, kMixed> c(block);
  const double* const ia = block.in[0];
  const double* const ib = block.in[1];
  double* const oa = block.out[0];
  double* const ob = block.out[1];
  for (int i = 0; i < block.nFrames; ++i) {
    const __m128d out = c.Step(_mm_loadh_pd(_mm_load_sd(ia + i), ib + i));
    _mm_storel_pd(oa + i, out);
    _mm_storeh_pd(ob + i, out);
  }
  c.Store(block);
}

// ---------------------------------------------------------------------------------------------------
// A half-band step of both channels: the low half of the vector carries path 0 of channels 0 and 1, the
// high half their path 1, so that a frame of both channels is a half and no shuffle is needed to take
// one out or put one in. Section pair p holds section 2p (path 0) and 2p + 1 (path 1); with an odd
// count the last section belongs to path 0 and runs in the low half with the high half passed through.
// Each section: out = a (s - y) + x, as one fused multiply-add.
template <int N>
class Halfband {
 public:
  Halfband(const HalfbandState& c0, const HalfbandState& c1) : first(c0), second(c1) {
    for (int p = 0; p < kPairs; ++p) {
      a[p] = Paths(c0.coefficients, c1.coefficients, 2 * p);
      x[p] = Paths(c0.previousInputs, c1.previousInputs, 2 * p);
      y[p] = Paths(c0.previousOutputs, c1.previousOutputs, 2 * p);
    }
    if constexpr (kTail) {
      tailA = _mm256_setr_pd(c0.coefficients[N - 1], c1.coefficients[N - 1], 0.0, 0.0);
      tailX = _mm256_setr_pd(c0.previousInputs[N - 1], c1.previousInputs[N - 1], 0.0, 0.0);
      tailY = _mm256_setr_pd(c0.previousOutputs[N - 1], c1.previousOutputs[N - 1], 0.0, 0.0);
    }
  }

  // Lanes (s0, s1, s0, s1) in: two high-rate samples per channel out, the first frame (c0, c1) in the
  // low half and the second in the high half.
  [[gnu::always_inline]] __m256d Up(__m256d v) { return Run(v); }

  // Two consecutive high-rate frames in (earlier e, later l, each lanes (c0, c1)): the later to path
  // 0, the earlier to path 1; the low-rate frame out, 0.5 (path 0 + path 1) per channel.
  [[gnu::always_inline]] __m128d Down(__m128d e, __m128d l) {
    const __m256d r = Run(_mm256_set_m128d(e, l));
    return _mm_mul_pd(_mm_set1_pd(0.5), _mm_add_pd(_mm256_castpd256_pd128(r), _mm256_extractf128_pd(r, 1)));
  }

  // When both channels are one (mono), both halves agree and the second store repeats the first.
  void Store() const {
    alignas(32) double xs[4], ys[4];
    for (int p = 0; p < kPairs; ++p) {
      _mm256_store_pd(xs, x[p]);
      _mm256_store_pd(ys, y[p]);
      first.previousInputs[2 * p] = xs[0];
      first.previousInputs[2 * p + 1] = xs[2];
      first.previousOutputs[2 * p] = ys[0];
      first.previousOutputs[2 * p + 1] = ys[2];
      second.previousInputs[2 * p] = xs[1];
      second.previousInputs[2 * p + 1] = xs[3];
      second.previousOutputs[2 * p] = ys[1];
      second.previousOutputs[2 * p + 1] = ys[3];
    }
    if constexpr (kTail) {
      _mm256_store_pd(xs, tailX);
      _mm256_store_pd(ys, tailY);
      first.previousInputs[N - 1] = xs[0];
      first.previousOutputs[N - 1] = ys[0];
      second.previousInputs[N - 1] = xs[1];
      second.previousOutputs[N - 1] = ys[1];
    }
  }

 private:
  static constexpr int kPairs = N / 2;
  static constexpr bool kTail = (N % 2) != 0;

  // Sections i (path 0) and i + 1 (path 1) of both channels: (c0 path 0, c1 path 0, c0 path 1, c1 path 1).
  static __m256d Paths(const double* c0, const double* c1, int i) {
    return _mm256_setr_pd(c0[i], c1[i], c0[i + 1], c1[i + 1]);
  }

  [[gnu::always_inline]] __m256d Run(__m256d v) {
    for (int p = 0; p < kPairs; ++p) {
      const __m256d out = _mm256_fmadd_pd(a[p], _mm256_sub_pd(v, y[p]), x[p]);
      x[p] = v;
      y[p] = out;
      v = out;
    }
    if constexpr (kTail) {
      const __m256d out = _mm256_fmadd_pd(tailA, _mm256_sub_pd(v, tailY), tailX);
      tailX = _mm256_blend_pd(tailX, v, 0b0011);
      tailY = _mm256_blend_pd(tailY, out, 0b0011);
      v = _mm256_blend_pd(v, out, 0b0011);
    }
    return v;
  }

  const HalfbandState& first;
  const HalfbandState& second;
  __m256d a[kPairs], x[kPairs], y[kPairs];
  __m256d tailA, tailX, tailY;
};

// (c0, c1) to (c0, c1, c0, c1).
inline __m256d Spread(__m128d v) { return _mm256_set_m128d(v, v); }

// The first and second high-rate frame of an up-step's output, each (c0, c1).
inline __m128d FirstOf(__m256d v) { return _mm256_castpd256_pd128(v); }

inline __m128d SecondOf(__m256d v) { return _mm256_extractf128_pd(v, 1); }

// One host-rate frame through the steps up to 2^kExponent times the rate, the compressors there, and
// back down; the steps run in the order of the oversampler (each step's samples in time order).
template <int kExponent, bool kRiseDominates, bool kMixed>
void RunOversampled(OversampledBlock& block) {
  Block& b = block.compressor;
  Compressor<kRiseDominates, kMixed> c(b);
  Halfband<12> up2(block.up[0][0], block.up[1][0]), down2(block.down[0][0], block.down[1][0]);
  Halfband<4> up4(block.up[0][1], block.up[1][1]), down4(block.down[0][1], block.down[1][1]);
  Halfband<3> up8(block.up[0][2], block.up[1][2]), down8(block.down[0][2], block.down[1][2]);
  const double* const ia = b.in[0];
  const double* const ib = b.in[1];
  double* const oa = b.out[0];
  double* const ob = b.out[1];

  // Each host frame's way up as far as 4x (its 2x frame at 2x) is taken one frame ahead, before the
  // compressors of the frame before it: it does not wait on them, and coming first it runs while they
  // wait on their own results. The step to 8x comes in the frame's own turn, ahead of its compressors.
  constexpr int kAhead = kExponent == 1 ? 1 : 2;
  const auto upAhead = [&](int i, __m256d(&frames)[kAhead]) {
    const __m256d at2 = up2.Up(_mm256_setr_pd(ia[i], ib[i], ia[i], ib[i]));
    if constexpr (kExponent == 1) {
      frames[0] = at2;
    } else {
      frames[0] = up4.Up(Spread(FirstOf(at2)));
      frames[1] = up4.Up(Spread(SecondOf(at2)));
    }
  };
  __m256d current[kAhead] = {}, next[kAhead] = {};
  if (b.nFrames > 0) upAhead(0, current);
  for (int i = 0; i < b.nFrames; ++i) {
    if (i + 1 < b.nFrames) upAhead(i + 1, next);
    // The high-rate frames of this host frame, two per vector.
    constexpr int kHigh = 1 << (kExponent - 1);
    __m256d high[kHigh];
    if constexpr (kExponent == 3) {
      high[0] = up8.Up(Spread(FirstOf(current[0])));
      high[1] = up8.Up(Spread(SecondOf(current[0])));
      high[2] = up8.Up(Spread(FirstOf(current[1])));
      high[3] = up8.Up(Spread(SecondOf(current[1])));
    } else {
      for (int j = 0; j < kHigh; ++j) high[j] = current[j];
    }
    __m128d w[2 * kHigh];
    for (int j = 0; j < kHigh; ++j) {
      w[2 * j] = c.Step(FirstOf(high[j]));
      w[2 * j + 1] = c.Step(SecondOf(high[j]));
    }
    if constexpr (kExponent >= 3)
      for (int j = 0; j < 4; ++j) w[j] = down8.Down(w[2 * j], w[2 * j + 1]);
    if constexpr (kExponent >= 2)
      for (int j = 0; j < 2; ++j) w[j] = down4.Down(w[2 * j], w[2 * j + 1]);
    const __m128d out = down2.Down(w[0], w[1]);
    _mm_storel_pd(oa + i, out);
    _mm_storeh_pd(ob + i, out);
    for (int j = 0; j < kAhead; ++j) current[j] = next[j];
  }

  c.Store(b);
  up2.Store();
  down2.Store();
  if constexpr (kExponent >= 2) {
    up4.Store();
    down4.Store();
  }
  if constexpr (kExponent >= 3) {
    up8.Store();
    down8.Store();
  }
}

template <int kExponent>
void DispatchOversampled(OversampledBlock& block, bool riseDominates, bool mixed) {
  if (riseDominates)
    mixed ? RunOversampled<kExponent, true, true>(block) : RunOversampled<kExponent, true, false>(block);
  else
    mixed ? RunOversampled<kExponent, false, true>(block) : RunOversampled<kExponent, false, false>(block);
}

bool KneeWithinOctave(const Block& block) { return block.lane[0]->kneeWithinOctave && block.lane[1]->kneeWithinOctave; }

}  // namespace

void RunAvx2Fma(Block& block) {
  // A knee beyond the octave around 1 (no ratio mode has one) takes the baseline loop.
  if (!KneeWithinOctave(block)) {
    RunBaseline(block);
    return;
  }
  const bool riseDominates = block.lane[0]->riseDominates && block.lane[1]->riseDominates;
  const bool mixed = block.mix != 1.0;
  if (riseDominates)
    mixed ? Run<true, true>(block) : Run<true, false>(block);
  else
    mixed ? Run<false, true>(block) : Run<false, false>(block);
}

void RunOversampledAvx2Fma(OversampledBlock& block) {
  Block& b = block.compressor;
  if (!KneeWithinOctave(b)) {
    RunOversampledBaseline(block);
    return;
  }
  const bool riseDominates = b.lane[0]->riseDominates && b.lane[1]->riseDominates;
  const bool mixed = b.mix != 1.0;
  switch (block.factorExponent) {
    case 1:
      DispatchOversampled<1>(block, riseDominates, mixed);
      break;
    case 2:
      DispatchOversampled<2>(block, riseDominates, mixed);
      break;
    default:
      DispatchOversampled<3>(block, riseDominates, mixed);
      break;
  }
}

}  // namespace compressor_kernel
