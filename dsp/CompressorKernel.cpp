// The compressor's per-sample loop, baseline build: two lanes (one per channel) in SSE2 registers, on
// its own and fused with the oversampler's half-band steps, which run with exactly the arithmetic of
// the oversampler's own loops (so that the fused pass gives its result bit for bit).
#include "dsp/CompressorKernel.h"

#include <limits>

#include "dsp/PairMath.h"
#include "dsp/PolyphaseOversampler.h"

namespace compressor_kernel {
namespace {

// Detector input is kept in a range where the followers stay finite and never fall into subnormal
// numbers: a ceiling far above any audio level (an infinite detector value would stick in the
// followers for good and mute the channel), and a floor of about -600 dB so that a long digital
// silence leaves the followers at a tiny normal number instead of decaying into subnormals.
constexpr double kDetectorCeiling = 1e300;
constexpr double kDetectorFloor = 1e-30;
// Exp2Over64 reaches down to 2^-1021; a gain below that is 0.
constexpr double kLowestExp = -1021.0 * 64.0;

// The per-sample loop, one sample of both lanes per Step. Per lane, everything from one sample's gain
// to the next is a single chain of dependent operations, so it is arranged to be short: no division,
// no call, no branch on the data, and whatever does not need the new gain is worked out beside the
// chain.
//
// kRiseDominates: every follower's rise weight is at least its fall weight (as in every mode this
// channel has: milliseconds up, seconds down). The weight that the comparison picks then always gives
// the larger of the two candidate states (their difference is (rise - fall) * (d - state)), so a
// maximum replaces comparison and selection.
//
// kMixed: the output is mixed with the input (mix below 1); otherwise the wet signal is written.
template <bool kRiseDominates, bool kMixed>
class Compressor {
 public:
  explicit Compressor(const Block& block) {
    const Lane& a = *block.lane[0];
    const Lane& b = *block.lane[1];
    detectorGain = Pair{a.detectorGain, b.detectorGain};
    fastRise = Pair{a.fastRise, b.fastRise};
    fastFall = Pair{a.fastFall, b.fastFall};
    slowRise = Pair{a.slowRise, b.slowRise};
    slowFall = Pair{a.slowFall, b.slowFall};
    fastRiseKeep = 1.0 - fastRise;
    fastFallKeep = 1.0 - fastFall;
    slowRiseKeep = 1.0 - slowRise;
    slowFallKeep = 1.0 - slowFall;
    kneeAbove = Pair{a.kneeAbove, b.kneeAbove};
    kneeBelow = Pair{a.kneeBelow, b.kneeBelow};
    thresholdAbove = Pair{a.thresholdAbove, b.thresholdAbove};
    kneeCentre = Pair{a.kneeCentre, b.kneeCentre};
    kneeFactor = Pair{a.kneeFactor, b.kneeFactor};
    thresholdV = Pair{a.thresholdV, b.thresholdV};
    straightFactor = Pair{a.straightFactor, b.straightFactor};
    mix = Splat(block.mix);
    dryGain = Splat(1.0 - block.mix);

    gain = Pair{block.state[0].gain, block.state[1].gain};
    gainPoly = Pair{block.state[0].gainPoly, block.state[1].gainPoly};
    gainRest = Pair{block.state[0].gainRest, block.state[1].gainRest};
    // The followers are kept at half their value: the mean of the two is then one addition, and
    // halving is exact, so nothing else changes.
    fastHalf = 0.5 * Pair{block.state[0].fast, block.state[1].fast};
    slowHalf = 0.5 * Pair{block.state[0].slow, block.state[1].slow};
  }

  [[gnu::always_inline]] Pair Step(Pair raw) {
    constexpr std::uint64_t kFractionMask = 0x000FFFFFFFFFFFFFull;
    constexpr std::uint64_t kOneBits = 0x3FF0000000000000ull;
    constexpr std::uint64_t kTwo52Bits = 0x4330000000000000ull;  // 2^52
    // Unbiases the exponent and takes the 1 off the mantissa in one go.
    constexpr double kTwo52PlusBias = 4503599627370496.0 + 1023.0 + 1.0;
    const Pair zero = Splat(0.0);

    // Beside the chain: NaN and infinite samples count as silence; the detector's input with the
    // rest of the last gain, halved like the followers, and the parts of both candidate follower
    // states that need no gain.
    const Pair x = Select(LessEqual(Abs(raw), Splat(std::numeric_limits<double>::max())), raw, zero);
    const Pair detectorHalf = 0.5 * (Min(Abs(x) * detectorGain, Splat(kDetectorCeiling)) + kDetectorFloor);
    const Pair fastUp = (fastRise * detectorHalf) * gainRest;
    const Pair fastDown = (fastFall * detectorHalf) * gainRest;
    const Pair slowUp = (slowRise * detectorHalf) * gainRest;
    const Pair slowDown = (slowFall * detectorHalf) * gainRest;
    const Pair fastUpKeep = fastRiseKeep * fastHalf;
    const Pair fastDownKeep = fastFallKeep * fastHalf;
    const Pair slowUpKeep = slowRiseKeep * slowHalf;
    const Pair slowDownKeep = slowFallKeep * slowHalf;

    // 1.-2. Detector with the previous sample's gain (its polynomial factor last); each follower
    // takes its rise weight while the detector is above its state.
    if constexpr (kRiseDominates) {
      fastHalf = Max(fastUp * gainPoly + fastUpKeep, fastDown * gainPoly + fastDownKeep);
      slowHalf = Max(slowUp * gainPoly + slowUpKeep, slowDown * gainPoly + slowDownKeep);
    } else {
      const Pair d = (detectorHalf * gainRest) * gainPoly;
      fastHalf = Select(Greater(d, fastHalf), fastUp * gainPoly + fastUpKeep, fastDown * gainPoly + fastDownKeep);
      slowHalf = Select(Greater(d, slowHalf), slowUp * gainPoly + slowUpKeep, slowDown * gainPoly + slowDownKeep);
    }

    // 3. Their mean, read as (mantissa - 1) + exponent: v below. The level is never negative, so
    // the positive branch set applies and the sign bit is clear.
    const PairBits bits = AsBits(slowHalf + fastHalf);
    const Pair e = AsPair((bits >> 52) | kTwo52Bits) - kTwo52PlusBias;
    const Pair m = AsPair((bits & kFractionMask) | kOneBits);
    const Pair v = m + e;

    // 4. Curve, knee or straight rule chosen per lane without a branch, in units of the power of
    // two that gives the gain raised to the mode's power. The offsets are taken from the mantissa
    // before the exponent is added, which shortens the chain by one addition.
    const PairBits inKnee = Less(v, kneeBelow) & Greater(v, kneeAbove);
    const Pair u = (m - kneeCentre) + e;
    const Pair knee = (u * kneeFactor) * u;
    const Pair straight = Select(Greater(v, thresholdAbove), Min(((thresholdV - m) - e) * straightFactor, zero), zero);
    const Pair y = Select(inKnee, knee, straight);
    Exp2Over64Parts(y, GreaterEqual(y, Splat(kLowestExp)), gainPoly, gainRest);
    gain = gainPoly * gainRest;

    // 5. Output.
    const Pair wet = x * gain;
    if constexpr (kMixed)
      return wet * mix + raw * dryGain;
    else
      return wet;
  }

  // When both lanes ran one channel, they agree and the second store repeats the first.
  void Store(Block& block) const {
    for (int lane = 0; lane < 2; ++lane)
      block.state[lane] = {gain[lane], gainPoly[lane], gainRest[lane], 2.0 * fastHalf[lane], 2.0 * slowHalf[lane]};
  }

 private:
  Pair detectorGain;
  Pair fastRise, fastFall, fastRiseKeep, fastFallKeep;
  Pair slowRise, slowFall, slowRiseKeep, slowFallKeep;
  Pair kneeAbove, kneeBelow, thresholdAbove;
  Pair kneeCentre, kneeFactor, thresholdV, straightFactor;
  Pair mix, dryGain;
  // The gain and its two factors (gain = gainPoly * gainRest): the rest goes into the detector's
  // products beside the chain, the polynomial's value, ready first, last.
  Pair gain, gainPoly, gainRest, fastHalf, slowHalf;
};

template <bool kRiseDominates, bool kMixed>
void Run(Block& block) {
  Compressor<kRiseDominates, kMixed> c(block);
  const double* const ia = block.in[0];
  const double* const ib = block.in[1];
  double* const oa = block.out[0];
  double* const ob = block.out[1];
  for (int i = 0; i < block.nFrames; ++i) {
    const Pair out = c.Step(Pair{ia[i], ib[i]});
    oa[i] = out[0];
    ob[i] = out[1];
  }
  c.Store(block);
}

// ---------------------------------------------------------------------------------------------------
// One half-band step of one channel: path 0 in lane 0, path 1 in lane 1, section 2p of path 0 beside
// section 2p + 1 of path 1; with an odd count the last section belongs to path 0. Each section:
// the oversampler's own AllPassSection.
template <int N>
class Halfband {
 public:
  explicit Halfband(const HalfbandState& s) : state(s) {
    for (int p = 0; p < kPairs; ++p) {
      a[p] = Pair{s.coefficients[2 * p], s.coefficients[2 * p + 1]};
      x[p] = Pair{s.previousInputs[2 * p], s.previousInputs[2 * p + 1]};
      y[p] = Pair{s.previousOutputs[2 * p], s.previousOutputs[2 * p + 1]};
    }
    if constexpr (kTail) {
      tailA = s.coefficients[N - 1];
      tailX = s.previousInputs[N - 1];
      tailY = s.previousOutputs[N - 1];
    }
  }

  // One sample in, two high-rate samples out (path 0's first).
  [[gnu::always_inline]] Pair Up(double s) { return Run(Pair{s, s}); }

  // Two consecutive high-rate samples in (earlier, later): the later to path 0, the earlier to path
  // 1; one low-rate sample out.
  [[gnu::always_inline]] double Down(double earlier, double later) {
    const Pair r = Run(Pair{later, earlier});
    return 0.5 * (r[0] + r[1]);
  }

  void Store() const {
    for (int p = 0; p < kPairs; ++p) {
      state.previousInputs[2 * p] = x[p][0];
      state.previousInputs[2 * p + 1] = x[p][1];
      state.previousOutputs[2 * p] = y[p][0];
      state.previousOutputs[2 * p + 1] = y[p][1];
    }
    if constexpr (kTail) {
      state.previousInputs[N - 1] = tailX;
      state.previousOutputs[N - 1] = tailY;
    }
  }

 private:
  static constexpr int kPairs = N / 2;
  static constexpr bool kTail = (N % 2) != 0;

  [[gnu::always_inline]] Pair Run(Pair v) {
    for (int p = 0; p < kPairs; ++p) v = AllPassSection(a[p], v, x[p], y[p]);
    if constexpr (kTail) v[0] = AllPassSection(tailA, static_cast<double>(v[0]), tailX, tailY);
    return v;
  }

  const HalfbandState& state;
  Pair a[kPairs], x[kPairs], y[kPairs];
  double tailA = 0.0, tailX = 0.0, tailY = 0.0;
};

// One host-rate frame through the steps up to 2^kExponent times the rate, the compressors there, and
// back down. Each step sees its samples in time order, as in the oversampler; the compressors see every
// high-rate frame in time order, as in the oversampler's slices.
template <int kExponent, bool kRiseDominates, bool kMixed>
void RunOversampled(OversampledBlock& block) {
  constexpr int kFactor = 1 << kExponent;
  Block& b = block.compressor;
  Compressor<kRiseDominates, kMixed> c(b);
  // Per channel (both lanes of a mono pair name the same states and agree exactly).
  Halfband<12> up2[2] = {Halfband<12>(block.up[0][0]), Halfband<12>(block.up[1][0])};
  Halfband<4> up4[2] = {Halfband<4>(block.up[0][1]), Halfband<4>(block.up[1][1])};
  Halfband<3> up8[2] = {Halfband<3>(block.up[0][2]), Halfband<3>(block.up[1][2])};
  Halfband<12> down2[2] = {Halfband<12>(block.down[0][0]), Halfband<12>(block.down[1][0])};
  Halfband<4> down4[2] = {Halfband<4>(block.down[0][1]), Halfband<4>(block.down[1][1])};
  Halfband<3> down8[2] = {Halfband<3>(block.down[0][2]), Halfband<3>(block.down[1][2])};

  for (int i = 0; i < b.nFrames; ++i) {
    // The high-rate frames of this host frame, per channel, in time order.
    double high[2][kFactor];
    for (int ch = 0; ch < 2; ++ch) {
      const Pair at2 = up2[ch].Up(b.in[ch][i]);
      if constexpr (kExponent == 1) {
        high[ch][0] = at2[0];
        high[ch][1] = at2[1];
      } else {
        double at4[4];
        for (int j = 0; j < 2; ++j) {
          const Pair r = up4[ch].Up(at2[j]);
          at4[2 * j] = r[0];
          at4[2 * j + 1] = r[1];
        }
        if constexpr (kExponent == 2) {
          for (int j = 0; j < 4; ++j) high[ch][j] = at4[j];
        } else {
          for (int j = 0; j < 4; ++j) {
            const Pair r = up8[ch].Up(at4[j]);
            high[ch][2 * j] = r[0];
            high[ch][2 * j + 1] = r[1];
          }
        }
      }
    }
    double wet[2][kFactor];
    for (int j = 0; j < kFactor; ++j) {
      const Pair out = c.Step(Pair{high[0][j], high[1][j]});
      wet[0][j] = out[0];
      wet[1][j] = out[1];
    }
    for (int ch = 0; ch < 2; ++ch) {
      double* w = wet[ch];
      if constexpr (kExponent >= 3)
        for (int j = 0; j < 4; ++j) w[j] = down8[ch].Down(w[2 * j], w[2 * j + 1]);
      if constexpr (kExponent >= 2)
        for (int j = 0; j < 2; ++j) w[j] = down4[ch].Down(w[2 * j], w[2 * j + 1]);
      b.out[ch][i] = down2[ch].Down(w[0], w[1]);
    }
  }

  c.Store(b);
  for (int ch = 0; ch < 2; ++ch) {
    up2[ch].Store();
    down2[ch].Store();
    if constexpr (kExponent >= 2) {
      up4[ch].Store();
      down4[ch].Store();
    }
    if constexpr (kExponent >= 3) {
      up8[ch].Store();
      down8[ch].Store();
    }
  }
}

template <int kExponent>
void DispatchOversampled(OversampledBlock& block, bool riseDominates, bool mixed) {
  if (riseDominates)
    mixed ? RunOversampled<kExponent, true, true>(block) : RunOversampled<kExponent, true, false>(block);
  else
    mixed ? RunOversampled<kExponent, false, true>(block) : RunOversampled<kExponent, false, false>(block);
}

}  // namespace

void RunBaseline(Block& block) {
  const bool riseDominates = block.lane[0]->riseDominates && block.lane[1]->riseDominates;
  const bool mixed = block.mix != 1.0;
  if (riseDominates)
    mixed ? Run<true, true>(block) : Run<true, false>(block);
  else
    mixed ? Run<false, true>(block) : Run<false, false>(block);
}

void RunOversampledBaseline(OversampledBlock& block) {
  const Block& b = block.compressor;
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
