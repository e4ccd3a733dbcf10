#include "dsp/CompressorChannel.h"

#include <cmath>
#include <limits>

#include "dsp/Decibels.h"
#include "dsp/PairMath.h"

namespace {

constexpr double kLog2e = 1.4426950408889634;

// Detector input is kept in a range where the followers stay finite and never
// fall into subnormal numbers: a ceiling far above any audio level (an
// infinite detector value would stick in the followers for good and mute the
// channel), and a floor of about -600 dB so that a long digital silence leaves
// the followers at a tiny normal number instead of decaying into subnormals.
constexpr double kDetectorCeiling = 1e300;
constexpr double kDetectorFloor = 1e-30;
// Exp2Over64 reaches down to 2^-1021; a gain below that is 0.
constexpr double kLowestExp = -1021.0 * 64.0;

struct ModeRow
{
    double thresholdDb;
    double detectorGain; // linear
    std::int32_t exponent;
    double curveThreshold; // used by the curve as a dB value, as it stands
    double knee;
};

constexpr ModeRow kModes[5] = {
    {-29.0, 17.78279410038821, 6, 0.0354813389233599, 8.7},    // "4"
    {-26.0, 13.335214321632558, 10, 0.05011872336273021, 5.2}, // "8"
    {-25.0, 10.964781961431331, 25, 0.056234132519038124, 3.0}, // "12"
    {-24.0, 8.91250938133707, 50, 0.0630957344480228, 0.7},    // "20"
    {-26.4, 17.78279410038821, 25, 0.04786300923226673, 0.7},  // "All"
};

constexpr int kAllMode = 4;

// FastDecibels is v * 0.3010299956639812 * 20 with v = (mantissa - 1) +
// exponent. The loop below works with v itself, which saves the two products on
// every sample; the curve's bounds are carried over to v exactly, so every
// comparison decides as it would on the decibel value.
constexpr double kDbPerV = 0.3010299956639812 * 20.0;

double VToDb(double v)
{
    return v * 0.3010299956639812 * 20.0;
}

// The largest v whose decibel value is at most dB (VToDb never decreases).
double LastVAtOrBelow(double dB)
{
    if (!std::isfinite(dB))
        return dB;
    double v = dB / kDbPerV;
    while (VToDb(v) > dB)
        v = std::nextafter(v, -HUGE_VAL);
    while (VToDb(std::nextafter(v, HUGE_VAL)) <= dB)
        v = std::nextafter(v, HUGE_VAL);
    return v;
}

// The smallest v whose decibel value is at least dB.
double FirstVAtOrAbove(double dB)
{
    if (!std::isfinite(dB))
        return dB;
    double v = dB / kDbPerV;
    while (VToDb(v) < dB)
        v = std::nextafter(v, HUGE_VAL);
    while (VToDb(std::nextafter(v, -HUGE_VAL)) >= dB)
        v = std::nextafter(v, -HUGE_VAL);
    return v;
}

// Per-block constants of one channel, then of the two lanes.
struct ChannelSetup
{
    double detectorGain;
    double fastRise, fastFall, slowRise, slowFall;
    double kneeAbove; // v > kneeAbove  <=>  level dB > kneeLow
    double kneeBelow; // v < kneeBelow  <=>  level dB < kneeHigh (-inf: knee off)
    double thresholdAbove; // v > thresholdAbove  <=>  level dB > threshold
    double kneeCentre, kneeFactor; // knee: kneeFactor * (v - kneeCentre)^2
    double thresholdV, straightFactor; // straight: (thresholdV - v) * straightFactor
    double inputGain, outputGain;
};

ChannelSetup MakeChannelSetup(const CompressorChannel& c)
{
    const SoftKneeCurve::Branch b = c.GetCurve().PositiveBranch();
    // gain^exponent = e^(exponent * dB * ln(10)/20): one power of two (scaled by
    // 64 for Exp2Over64) instead of an exponential and a power.
    const double expScale = static_cast<double>(c.GetExponent()) * (kDbToNeper * kLog2e * 64.0);
    ChannelSetup s;
    s.detectorGain = c.GetDetectorGain();
    s.fastRise = c.GetFastFollower().GetRiseCoefficient();
    s.fastFall = c.GetFastFollower().GetFallCoefficient();
    s.slowRise = c.GetSlowFollower().GetRiseCoefficient();
    s.slowFall = c.GetSlowFollower().GetFallCoefficient();
    s.kneeAbove = LastVAtOrBelow(b.kneeLow);
    s.kneeBelow = FirstVAtOrAbove(b.kneeHigh);
    s.thresholdAbove = LastVAtOrBelow(b.threshold);
    // (kneeLow - dB) * ((dB - kneeLow) * kneeScale) with dB = v * kDbPerV
    s.kneeCentre = b.kneeLow / kDbPerV;
    s.kneeFactor = -b.kneeScale * expScale * kDbPerV * kDbPerV;
    // min((threshold - dB) * slope, 0)
    s.thresholdV = b.threshold / kDbPerV;
    s.straightFactor = b.slope * expScale * kDbPerV;
    s.inputGain = c.GetInputGain();
    s.outputGain = c.GetOutputGain();
    return s;
}

struct PairSetup
{
    Pair detectorGain;
    Pair fastRise, fastFall, fastRiseKeep, fastFallKeep;
    Pair slowRise, slowFall, slowRiseKeep, slowFallKeep;
    Pair kneeAbove, kneeBelow, thresholdAbove;
    Pair kneeCentre, kneeFactor, thresholdV, straightFactor;
    Pair inputGain, outputGain;
};

PairSetup MakeSetup(const CompressorChannel& ca, const CompressorChannel& cb)
{
    const ChannelSetup a = MakeChannelSetup(ca);
    const ChannelSetup b = MakeChannelSetup(cb);
    PairSetup s;
    s.detectorGain = Pair{a.detectorGain, b.detectorGain};
    s.fastRise = Pair{a.fastRise, b.fastRise};
    s.fastFall = Pair{a.fastFall, b.fastFall};
    s.slowRise = Pair{a.slowRise, b.slowRise};
    s.slowFall = Pair{a.slowFall, b.slowFall};
    s.fastRiseKeep = 1.0 - s.fastRise;
    s.fastFallKeep = 1.0 - s.fastFall;
    s.slowRiseKeep = 1.0 - s.slowRise;
    s.slowFallKeep = 1.0 - s.slowFall;
    s.kneeAbove = Pair{a.kneeAbove, b.kneeAbove};
    s.kneeBelow = Pair{a.kneeBelow, b.kneeBelow};
    s.thresholdAbove = Pair{a.thresholdAbove, b.thresholdAbove};
    s.kneeCentre = Pair{a.kneeCentre, b.kneeCentre};
    s.kneeFactor = Pair{a.kneeFactor, b.kneeFactor};
    s.thresholdV = Pair{a.thresholdV, b.thresholdV};
    s.straightFactor = Pair{a.straightFactor, b.straightFactor};
    s.inputGain = Pair{a.inputGain, b.inputGain};
    s.outputGain = Pair{a.outputGain, b.outputGain};
    return s;
}

// What one channel carries from sample to sample: its own members, which the
// loop reads at the start of a block and writes back at the end.
struct Lane
{
    double& gain;
    EnvelopeFollower& fast;
    EnvelopeFollower& slow;
};

// The per-sample loop. Per lane, everything from one sample's gain to the next
// is a single chain of dependent operations, so it is arranged to be short: no
// division, no call, no branch on the data, and whatever does not need the new
// gain is worked out beside the chain.
//
// kRiseDominates: every follower's rise weight is at least its fall weight (as
// in every mode this channel has: milliseconds up, seconds down). The weight
// that the comparison picks then always gives the larger of the two candidate
// states (their difference is (rise - fall) * (d - state)), so a maximum
// replaces comparison and selection.
template <bool kRiseDominates>
void RunLanes(const PairSetup& s, const Lane& ca, double* sa, const Lane& cb, double* sb, int nFrames)
{
    Pair gain{ca.gain, cb.gain};
    // The followers are kept at half their value: the mean of the two is then
    // one addition, and halving is exact, so nothing else changes.
    Pair fastHalf = 0.5 * Pair{ca.fast.GetState(), cb.fast.GetState()};
    Pair slowHalf = 0.5 * Pair{ca.slow.GetState(), cb.slow.GetState()};

    constexpr std::uint64_t kFractionMask = 0x000FFFFFFFFFFFFFull;
    constexpr std::uint64_t kOneBits = 0x3FF0000000000000ull;
    constexpr std::uint64_t kTwo52Bits = 0x4330000000000000ull; // 2^52
    // Unbiases the exponent and takes the 1 off the mantissa in one go.
    constexpr double kTwo52PlusBias = 4503599627370496.0 + 1023.0 + 1.0;
    const Pair zero = Splat(0.0);

    for (int i = 0; i < nFrames; ++i)
    {
        const Pair raw{sa[i], sb[i]};
        // Beside the chain: NaN and infinite samples count as silence; the
        // detector's input without the gain, halved like the followers, and
        // the parts of both candidate follower states that need no gain.
        const Pair x = Select(LessEqual(Abs(raw), Splat(std::numeric_limits<double>::max())), raw, zero);
        const Pair detectorHalf =
            0.5 * (Min(Abs(x) * s.detectorGain, Splat(kDetectorCeiling)) + kDetectorFloor);
        const Pair fastUp = s.fastRise * detectorHalf;
        const Pair fastDown = s.fastFall * detectorHalf;
        const Pair slowUp = s.slowRise * detectorHalf;
        const Pair slowDown = s.slowFall * detectorHalf;
        const Pair fastUpKeep = s.fastRiseKeep * fastHalf;
        const Pair fastDownKeep = s.fastFallKeep * fastHalf;
        const Pair slowUpKeep = s.slowRiseKeep * slowHalf;
        const Pair slowDownKeep = s.slowFallKeep * slowHalf;

        // 1.-2. Detector with the previous sample's gain; each follower takes
        // its rise weight while the detector is above its state.
        if constexpr (kRiseDominates)
        {
            fastHalf = Max(fastUp * gain + fastUpKeep, fastDown * gain + fastDownKeep);
            slowHalf = Max(slowUp * gain + slowUpKeep, slowDown * gain + slowDownKeep);
        }
        else
        {
            const Pair d = detectorHalf * gain;
            fastHalf = Select(Greater(d, fastHalf), fastUp * gain + fastUpKeep, fastDown * gain + fastDownKeep);
            slowHalf = Select(Greater(d, slowHalf), slowUp * gain + slowUpKeep, slowDown * gain + slowDownKeep);
        }

        // 3. Their mean, read as (mantissa - 1) + exponent: v below. The level
        // is never negative, so the positive branch set applies and the sign
        // bit is clear.
        const PairBits bits = AsBits(slowHalf + fastHalf);
        const Pair e = AsPair((bits >> 52) | kTwo52Bits) - kTwo52PlusBias;
        const Pair m = AsPair((bits & kFractionMask) | kOneBits);
        const Pair v = m + e;

        // 4. Curve, knee or straight rule chosen per lane without a branch, in
        // units of the power of two that gives the gain raised to the mode's
        // power. The offsets are taken from the mantissa before the exponent
        // is added, which shortens the chain by one addition.
        const PairBits inKnee = Less(v, s.kneeBelow) & Greater(v, s.kneeAbove);
        const Pair u = (m - s.kneeCentre) + e;
        const Pair knee = (u * s.kneeFactor) * u;
        const Pair straight = Select(Greater(v, s.thresholdAbove),
                                     Min(((s.thresholdV - m) - e) * s.straightFactor, zero), zero);
        const Pair y = Select(inKnee, knee, straight);
        gain = Exp2Over64(y, GreaterEqual(y, Splat(kLowestExp)));

        // 5. Output.
        const Pair out = ((s.inputGain * x) * gain) * s.outputGain;
        sa[i] = out[0];
        sb[i] = out[1];
    }

    // When both lanes ran one channel, they agree and the second store repeats
    // the first.
    ca.gain = gain[0];
    ca.fast.SetState(2.0 * fastHalf[0]);
    ca.slow.SetState(2.0 * slowHalf[0]);
    cb.gain = gain[1];
    cb.fast.SetState(2.0 * fastHalf[1]);
    cb.slow.SetState(2.0 * slowHalf[1]);
}

} // namespace

void CompressorChannel::RunPair(CompressorChannel& ca, double* sa, CompressorChannel& cb, double* sb, int nFrames)
{
    const PairSetup s = MakeSetup(ca, cb);
    const Lane a{ca.gain, ca.fast, ca.slow};
    const Lane b{cb.gain, cb.fast, cb.slow};
    const PairBits riseDominates = GreaterEqual(s.fastRise, s.fastFall) & GreaterEqual(s.slowRise, s.slowFall);
    if ((riseDominates[0] & riseDominates[1]) != 0)
        RunLanes<true>(s, a, sa, b, sb, nFrames);
    else
        RunLanes<false>(s, a, sa, b, sb, nFrames);
}

void CompressorChannel::SetRatioMode(int mode)
{
    ratioMode = mode;
    if (static_cast<unsigned>(mode) > 4u)
        return;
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
}

void CompressorChannel::SetAttack(double x)
{
    x = x > 1.0 ? 1.0 : (x >= 0.0 ? x : 0.0); // NaN gives 0
    attackMs = 0.6 * x + 0.2;
    UpdateRiseCoefficients();
}

void CompressorChannel::SetRelease(double x)
{
    x = x > 1.0 ? 1.0 : (x >= 0.0 ? x : 0.0);
    releaseMs = 4400.0 * x + 1100.0;
    UpdateFallCoefficients();
}

void CompressorChannel::SetSamplingRate(int rate)
{
    fast.SetSamplingRate(rate);
    slow.SetSamplingRate(rate);
}

void CompressorChannel::Reset()
{
    gain = 1.0;
    fast.Reset();
    slow.Reset();
}

void CompressorChannel::ReplaceFollowersForTest(const EnvelopeFollower& fastFollowerIn,
                                                const EnvelopeFollower& slowFollowerIn)
{
    fast = fastFollowerIn;
    slow = slowFollowerIn;
}

void CompressorChannel::UpdateRiseCoefficients()
{
    fast.SetCoefficients(FollowerCoefficient(attackMs / 1000.0, fast.GetSamplingRate()),
                         fast.GetFallCoefficient());
    slow.SetCoefficients(FollowerCoefficient(ratioMode == kAllMode ? 0.1 : 0.044, slow.GetSamplingRate()),
                         slow.GetFallCoefficient());
}

void CompressorChannel::UpdateFallCoefficients()
{
    const double seconds = ratioMode == kAllMode ? 0.5 * releaseMs / 1000.0 : releaseMs / 1000.0;
    fast.SetCoefficients(fast.GetRiseCoefficient(), FollowerCoefficient(seconds, fast.GetSamplingRate()));
    slow.SetCoefficients(slow.GetRiseCoefficient(), FollowerCoefficient(seconds, slow.GetSamplingRate()));
}

void CompressorChannel::Process(double* samples, int nFrames)
{
    if (nFrames <= 0)
        return;
    // Both lanes run the same channel on the same samples and agree exactly, so
    // a single channel costs what a pair costs.
    RunPair(*this, samples, *this, samples, nFrames);
}

void CompressorChannel::ProcessPair(CompressorChannel& first, double* firstSamples,
                                    CompressorChannel& second, double* secondSamples, int nFrames)
{
    if (nFrames <= 0)
        return;
    if (&first == &second)
    {
        first.Process(firstSamples, nFrames);
        first.Process(secondSamples, nFrames);
        return;
    }
    RunPair(first, firstSamples, second, secondSamples, nFrames);
}
