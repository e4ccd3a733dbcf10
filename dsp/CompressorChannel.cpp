#include "dsp/CompressorChannel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "dsp/Decibels.h"
#include "dsp/PolyphaseOversampler.h"

namespace {

constexpr double kLog2e = 1.4426950408889634;

struct ModeRow {
  double thresholdDb;
  double detectorGain;  // linear
  std::int32_t exponent;
  double curveThreshold;  // used by the curve as a dB value, as it stands
  double knee;
};

constexpr ModeRow kModes[5] = {
    {-29.0, 17.78279410038821, 6, 0.0354813389233599, 8.7},      // "4"
    {-26.0, 13.335214321632558, 10, 0.05011872336273021, 5.2},   // "8"
    {-25.0, 10.964781961431331, 25, 0.056234132519038124, 3.0},  // "12"
    {-24.0, 8.91250938133707, 50, 0.0630957344480228, 0.7},      // "20"
    {-26.4, 17.78279410038821, 25, 0.04786300923226673, 0.7},    // "All"
};

constexpr int kAllMode = 4;

// FastDecibels is v * 0.3010299956639812 * 20 with v = (mantissa - 1) + exponent. The loop works with v
// itself, which saves the two products on every sample; the curve's bounds are carried over to v
// exactly, so every comparison decides as it would on the decibel value.
constexpr double kDbPerV = 0.3010299956639812 * 20.0;

double VToDb(double v) { return v * 0.3010299956639812 * 20.0; }

// The first guess below lies within a few steps of the answer. Near 0 the steps would go through the
// subnormal numbers, which a thread that treats them as zero (as hosts' audio threads and some hosts'
// main threads do) sees as all equal, so it would never get past them: the walk is bounded. Every v
// the loop forms (mantissa 1 to 2 plus a whole exponent) is 0 or at least 2^-52 in size, so a bound
// anywhere among the subnormals decides every comparison the same way.
constexpr int kMaxSteps = 64;

// The largest v whose decibel value is at most dB (VToDb never decreases).
double LastVAtOrBelow(double dB) {
  if (!std::isfinite(dB)) return dB;
  double v = dB / kDbPerV;
  for (int i = 0; i < kMaxSteps && VToDb(v) > dB; ++i) v = std::nextafter(v, -HUGE_VAL);
  for (int i = 0; i < kMaxSteps && VToDb(std::nextafter(v, HUGE_VAL)) <= dB; ++i) v = std::nextafter(v, HUGE_VAL);
  return v;
}

// The smallest v whose decibel value is at least dB.
double FirstVAtOrAbove(double dB) {
  if (!std::isfinite(dB)) return dB;
  double v = dB / kDbPerV;
  for (int i = 0; i < kMaxSteps && VToDb(v) < dB; ++i) v = std::nextafter(v, HUGE_VAL);
  for (int i = 0; i < kMaxSteps && VToDb(std::nextafter(v, -HUGE_VAL)) >= dB; ++i) v = std::nextafter(v, -HUGE_VAL);
  return v;
}

// v of a positive level given by its bits, exactly as the loop forms it: m + e, with m the mantissa
// (1 to 2) and e the exponent field minus 1024.
double VOfBits(std::int64_t bits) {
  const auto u = static_cast<std::uint64_t>(bits);
  const double m = std::bit_cast<double>((u & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
  const double e = static_cast<double>(static_cast<int>(u >> 52) - 1024);
  return m + e;
}

// The largest bits of a finite positive level whose v is at most `limit` (-1 when there is none), so
// that v > limit exactly when bits > the result. v never decreases as the bits grow.
std::int64_t LastBitsAtOrBelow(double limit) {
  constexpr std::int64_t kLargest = 0x7FEFFFFFFFFFFFFFll;
  if (!(VOfBits(0) <= limit)) return -1;
  std::int64_t lo = 0, hi = kLargest;  // VOfBits(lo) <= limit
  if (VOfBits(hi) <= limit) return hi;
  while (hi - lo > 1) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    (VOfBits(mid) <= limit ? lo : hi) = mid;
  }
  return lo;
}

// The smallest bits of a finite positive level whose v is at least `limit`, so that v < limit exactly
// when bits < the result (past the largest level when there is none).
std::int64_t FirstBitsAtOrAbove(double limit) {
  constexpr std::int64_t kLargest = 0x7FEFFFFFFFFFFFFFll;
  if (!(VOfBits(kLargest) >= limit)) return kLargest + 1;
  std::int64_t lo = 0, hi = kLargest;  // VOfBits(hi) >= limit
  if (VOfBits(lo) >= limit) return lo;
  while (hi - lo > 1) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    (VOfBits(mid) >= limit ? hi : lo) = mid;
  }
  return hi;
}

}  // namespace

void CompressorChannel::UpdateKernelLane() {
  const SoftKneeCurve::Branch b = curve.PositiveBranch();
  // gain^exponent = e^(exponent * dB * ln(10)/20): one power of two (scaled by 64) instead of an
  // exponential and a power.
  const double expScale = static_cast<double>(exponent) * (kDbToNeper * kLog2e * 64.0);
  compressor_kernel::Lane& s = lane;
  s.detectorGain = detectorGain;
  s.fastRise = fast.GetRiseCoefficient();
  s.fastFall = fast.GetFallCoefficient();
  s.slowRise = slow.GetRiseCoefficient();
  s.slowFall = slow.GetFallCoefficient();
  s.riseDominates = s.fastRise >= s.fastFall && s.slowRise >= s.slowFall;
  s.kneeAbove = LastVAtOrBelow(b.kneeLow);
  s.kneeBelow = FirstVAtOrAbove(b.kneeHigh);
  s.thresholdAbove = LastVAtOrBelow(b.threshold);
  s.kneeAboveBits = LastBitsAtOrBelow(s.kneeAbove);
  s.kneeBelowBits = FirstBitsAtOrAbove(s.kneeBelow);
  s.thresholdAboveBits = LastBitsAtOrBelow(s.thresholdAbove);
  // (kneeLow - dB) * ((dB - kneeLow) * kneeScale) with dB = v * kDbPerV
  s.kneeCentre = b.kneeLow / kDbPerV;
  s.kneeFactor = -b.kneeScale * expScale * kDbPerV * kDbPerV;
  // min((threshold - dB) * slope, 0)
  s.thresholdV = b.threshold / kDbPerV;
  s.straightFactor = b.slope * expScale * kDbPerV;
  s.straightBits = std::max(s.thresholdAboveBits, LastBitsAtOrBelow(s.thresholdV));
  s.kneeWithinOctave = s.kneeAbove >= -1.0 && s.kneeBelow <= 1.0;
}

compressor_kernel::Block CompressorChannel::MakeBlock(CompressorChannel& ca, const double* ia, double* oa,
                                                      CompressorChannel& cb, const double* ib, double* ob, int nFrames,
                                                      double mix) {
  compressor_kernel::Block block;
  block.lane[0] = &ca.lane;
  block.lane[1] = &cb.lane;
  block.state[0] = {ca.gain, ca.gainPoly, ca.gainRest, ca.fast.GetState(), ca.slow.GetState()};
  block.state[1] = {cb.gain, cb.gainPoly, cb.gainRest, cb.fast.GetState(), cb.slow.GetState()};
  block.in[0] = ia;
  block.in[1] = ib;
  block.out[0] = oa;
  block.out[1] = ob;
  block.nFrames = nFrames;
  block.mix = mix;
  return block;
}

void CompressorChannel::TakeState(const compressor_kernel::State& st) {
  gain = st.gain;
  gainPoly = st.gainPoly;
  gainRest = st.gainRest;
  fast.SetState(st.fast);
  slow.SetState(st.slow);
}

void CompressorChannel::RunPair(CompressorChannel& ca, const double* ia, double* oa, CompressorChannel& cb,
                                const double* ib, double* ob, int nFrames, double mix) {
  compressor_kernel::Block block = MakeBlock(ca, ia, oa, cb, ib, ob, nFrames, mix);
  if (ca.kernels == InstructionSet::Avx2Fma)
    compressor_kernel::RunAvx2Fma(block);
  else
    compressor_kernel::RunBaseline(block);
  // When both lanes ran one channel, they agree and the second store repeats the first.
  ca.TakeState(block.state[0]);
  cb.TakeState(block.state[1]);
}

void CompressorChannel::ProcessOversampled(PolyphaseOversampler& oversampler, int channels, CompressorChannel& first,
                                           CompressorChannel& second, double* const* io, int nFrames, double mix) {
  const int exponent = oversampler.GetFactorExponent();
  if (nFrames <= 0 || exponent < 1 || exponent > 3 || channels < 1 || channels > 2) return;
  // Mono: both lanes run the first channel with the oversampler's first channel's steps.
  CompressorChannel& b = channels == 2 ? second : first;
  const int secondChannel = channels == 2 ? 1 : 0;
  compressor_kernel::OversampledBlock block;
  block.compressor = MakeBlock(first, io[0], io[0], b, io[secondChannel], io[secondChannel], nFrames, mix);
  block.factorExponent = exponent;
  for (int step = 0; step < 3; ++step) {
    block.up[0][step] = oversampler.StepState(true, 0, step);
    block.up[1][step] = oversampler.StepState(true, secondChannel, step);
    block.down[0][step] = oversampler.StepState(false, 0, step);
    block.down[1][step] = oversampler.StepState(false, secondChannel, step);
  }
  if (first.kernels == InstructionSet::Avx2Fma)
    compressor_kernel::RunOversampledAvx2Fma(block);
  else
    compressor_kernel::RunOversampledBaseline(block);
  first.TakeState(block.compressor.state[0]);
  b.TakeState(block.compressor.state[1]);
  oversampler.SettleStates(channels, channels);
}

void CompressorChannel::SetRatioMode(int mode) {
  ratioMode = mode;
  if (static_cast<unsigned>(mode) > 4u) return;
  const ModeRow& row = kModes[mode];
  detectorGain = row.detectorGain;
  exponent = row.exponent;
  curve.SetRatio(20.0);
  curve.SetPositiveThreshold(row.curveThreshold);
  curve.SetNegativeThreshold(-row.curveThreshold);
  curve.SetNegativeKnee(row.knee);
  curve.SetPositiveKnee(row.knee);
  thresholdDb = row.thresholdDb;
  // The timing depends on the mode ("All" differs), so it follows at once
  // whatever order mode, attack and release were set in.
  UpdateRiseCoefficients();
  UpdateFallCoefficients();
  UpdateKernelLane();
}

void CompressorChannel::SetAttack(double x) {
  x = x > 1.0 ? 1.0 : (x >= 0.0 ? x : 0.0);  // NaN gives 0
  attackMs = 0.6 * x + 0.2;
  UpdateRiseCoefficients();
  UpdateKernelLane();
}

void CompressorChannel::SetRelease(double x) {
  x = x > 1.0 ? 1.0 : (x >= 0.0 ? x : 0.0);
  releaseMs = 4400.0 * x + 1100.0;
  UpdateFallCoefficients();
  UpdateKernelLane();
}

void CompressorChannel::SetSamplingRate(int rate) {
  fast.SetSamplingRate(rate);
  slow.SetSamplingRate(rate);
}

void CompressorChannel::Reset() {
  gain = 1.0;
  gainPoly = 1.0;
  gainRest = 1.0;
  fast.Reset();
  slow.Reset();
}

void CompressorChannel::ReplaceFollowersForTest(const EnvelopeFollower& fastFollowerIn,
                                                const EnvelopeFollower& slowFollowerIn) {
  fast = fastFollowerIn;
  slow = slowFollowerIn;
  UpdateKernelLane();
}

void CompressorChannel::UpdateRiseCoefficients() {
  fast.SetCoefficients(FollowerCoefficient(attackMs / 1000.0, fast.GetSamplingRate()), fast.GetFallCoefficient());
  slow.SetCoefficients(FollowerCoefficient(ratioMode == kAllMode ? 0.1 : 0.044, slow.GetSamplingRate()),
                       slow.GetFallCoefficient());
}

void CompressorChannel::UpdateFallCoefficients() {
  const double seconds = ratioMode == kAllMode ? 0.5 * releaseMs / 1000.0 : releaseMs / 1000.0;
  fast.SetCoefficients(fast.GetRiseCoefficient(), FollowerCoefficient(seconds, fast.GetSamplingRate()));
  slow.SetCoefficients(slow.GetRiseCoefficient(), FollowerCoefficient(seconds, slow.GetSamplingRate()));
}

void CompressorChannel::SetInstructionSet(InstructionSet set) {
  kernels = InstructionSetAvailable(set) ? set : InstructionSet::Baseline;
}

void CompressorChannel::Process(double* samples, int nFrames) { ProcessMixed(samples, samples, nFrames, 1.0); }

void CompressorChannel::ProcessMixed(const double* in, double* out, int nFrames, double mix) {
  if (nFrames <= 0) return;
  // Both lanes run the same channel on the same samples and agree exactly, so a single channel goes
  // through the very kernel a pair does, and costs what a pair costs.
  RunPair(*this, in, out, *this, in, out, nFrames, mix);
}

void CompressorChannel::ProcessPair(CompressorChannel& first, double* firstSamples, CompressorChannel& second,
                                    double* secondSamples, int nFrames) {
  ProcessPairMixed(first, firstSamples, firstSamples, second, secondSamples, secondSamples, nFrames, 1.0);
}

void CompressorChannel::ProcessPairMixed(CompressorChannel& first, const double* firstIn, double* firstOut,
                                         CompressorChannel& second, const double* secondIn, double* secondOut,
                                         int nFrames, double mix) {
  if (nFrames <= 0) return;
  if (&first == &second) {
    first.ProcessMixed(firstIn, firstOut, nFrames, mix);
    first.ProcessMixed(secondIn, secondOut, nFrames, mix);
    return;
  }
  RunPair(first, firstIn, firstOut, second, secondIn, secondOut, nFrames, mix);
}
