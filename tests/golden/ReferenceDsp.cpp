/*
 * Implements the reference DSP objects one sample at a time. Two envelope followers and a knee
 * curve set the compressor's gain. An analog stage chains shelves, high-passes, saturation and
 * hiss. Cascaded half-band all-pass pairs carry a channel up to 8x and back. A VU meter with two
 * followers derives a level and an automatic gain. Each object keeps its own filter history, and
 * design calls must precede Step for the coefficients to match the rate.
 */
#include "golden/ReferenceDsp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/HalfbandCoefficients.h"

namespace golden {

namespace {
// exp(db * kDbToLog) equals 10^(db / 20), and kLogToDb is its reciprocal.
constexpr double kDbToLog = 0.1151292546497;
constexpr double kLogToDb = 8.685889638065037;
constexpr double kPi = 3.14159265358979323846;
}  // namespace

double DbToGain(double db) { return std::exp(db * kDbToLog); }
// Uses the magnitude, so a negative gain maps like its absolute value; zero gives -infinity.
double GainToDb(double gain) { return kLogToDb * std::log(std::fabs(gain)); }

// ---------------------------------------------------------------------------------------------

double Follower::Step(double x) {
  // One-pole smoothing with separate coefficients for rising and falling input; c 1 jumps to x, c
  // 0 holds.
  const double c = x > state ? rise : fall;
  state = c * x + (1.0 - c) * state;
  return state;
}

double FollowerCoefficient(double seconds, int rate) {
  // E.g. 0.044 s at 44100 Hz gives about 0.000515.
  return 1.0 - std::exp(-1.0 / (static_cast<double>(rate) * seconds));
}

double FastDecibels(double level) {
  uint64_t bits;
  std::memcpy(&bits, &level, sizeof bits);
  // Unbiased exponent plus the 52-bit fraction approximates log2, scaled to dB by log10(2) * 20;
  // exact at powers of two, e.g. 0.5 gives -6.02 and 1 gives 0.
  const int exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
  const double mantissa = 1.0 + static_cast<double>(bits & 0xFFFFFFFFFFFFFull) / 4503599627370496.0;
  return (mantissa - 1.0 + exponent) * 0.3010299956639812 * 20.0;
}

void KneeCurve::SetRatio(double r) {
  ratio = r;
  // Slope is the share of overshoot removed; ratio 20 gives 0.95.
  slope = 1.0 - 1.0 / r;
}

// Threshold and knee setters each recompute the knee edges, so the knee stays centred whichever is
// set last.
void KneeCurve::SetPositiveThreshold(double t) {
  positiveThreshold = t;
  positiveKneeLow = t - positiveKnee * 0.5;
  positiveKneeHigh = t + positiveKnee * 0.5;
}

void KneeCurve::SetNegativeThreshold(double t) {
  negativeThreshold = t;
  negativeKneeLow = t - negativeKnee * 0.5;
  negativeKneeHigh = t + negativeKnee * 0.5;
}

void KneeCurve::SetPositiveKnee(double w) {
  positiveKnee = w;
  positiveKneeLow = positiveThreshold - w * 0.5;
  positiveKneeHigh = positiveThreshold + w * 0.5;
}

void KneeCurve::SetNegativeKnee(double w) {
  negativeKnee = w;
  negativeKneeLow = negativeThreshold - w * 0.5;
  negativeKneeHigh = negativeThreshold + w * 0.5;
}

// The sign of level picks the threshold set. Inside the knee, reduction is -(l - low)^2 * slope /
// (2 * knee), zero at the lower edge. Above the knee it is the overshoot times slope, so the
// returned gain never exceeds 1.
double KneeCurve::Gain(double level) const {
  const bool negative = level < 0.0;
  const double threshold = negative ? negativeThreshold : positiveThreshold;
  const double low = negative ? negativeKneeLow : positiveKneeLow;
  const double high = negative ? negativeKneeHigh : positiveKneeHigh;
  const double knee = negative ? negativeKnee : positiveKnee;
  const double l = FastDecibels(std::fabs(level));
  double db;
  if (l < high && knee > 0.0 && l > low)
    db = (low - l) * ((l - low) / knee * 0.5 * slope);
  else if (l > threshold)
    db = std::min((threshold - l) * slope, 0.0);
  else
    db = 0.0;
  return std::exp(db * kDbToLog);
}

namespace {
struct RatioRow {
  double thresholdDb, detectorGain;
  int exponent;
  double curveThreshold, knee;
};
// One row per ratio mode 0..4: threshold read by the makeup logic, detector input gain, power
// applied to the curve gain, curve threshold and knee width.
constexpr RatioRow kRatioRows[5] = {
    {-29.0, 17.78279410038821, 6, 0.0354813389233599, 8.7},
    {-26.0, 13.335214321632558, 10, 0.05011872336273021, 5.2},
    {-25.0, 10.964781961431331, 25, 0.056234132519038124, 3.0},
    {-24.0, 8.91250938133707, 50, 0.0630957344480228, 0.7},
    {-26.4, 17.78279410038821, 25, 0.04786300923226673, 0.7},
};
}  // namespace

void Compressor::SetRatioMode(int mode) {
  ratioMode = mode;
  // An out-of-range mode is recorded but leaves every other setting as it was.
  if (mode < 0 || mode > 4) return;
  const RatioRow& row = kRatioRows[mode];
  detectorGain = row.detectorGain;
  exponent = row.exponent;
  // Every mode shares a 20:1 curve with mirrored thresholds and equal knees; modes differ in
  // detector gain, exponent, threshold and knee.
  curve.SetRatio(20.0);
  curve.SetPositiveThreshold(row.curveThreshold);
  curve.SetNegativeThreshold(-row.curveThreshold);
  curve.SetNegativeKnee(row.knee);
  curve.SetPositiveKnee(row.knee);
  thresholdDb = row.thresholdDb;
  DeriveAttack();
  DeriveRelease();
}

void Compressor::DeriveAttack() {
  fast.rise = FollowerCoefficient(attackMs / 1000.0, fast.rate);
  // The slow rise is fixed: 0.1 s in mode 4, 0.044 s otherwise.
  slow.rise = FollowerCoefficient(ratioMode == 4 ? 0.1 : 0.044, slow.rate);
}

void Compressor::DeriveRelease() {
  // Mode 4 halves release, and both followers fall at the same speed.
  const double seconds = ratioMode == 4 ? 0.5 * releaseMs / 1000.0 : releaseMs / 1000.0;
  fast.fall = FollowerCoefficient(seconds, fast.rate);
  slow.fall = FollowerCoefficient(seconds, slow.rate);
}

void Compressor::SetAttack(double x) {
  x = std::clamp(x, 0.0, 1.0);
  // x 0..1 maps to 0.2..0.8 ms.
  attackMs = 0.6 * x + 0.2;
  DeriveAttack();
}

void Compressor::SetRelease(double x) {
  x = std::clamp(x, 0.0, 1.0);
  // x 0..1 maps to 1100..5500 ms; release 5 (n 0.667) arrives as 0.333 and gives about 2567 ms.
  releaseMs = 4400.0 * x + 1100.0;
  DeriveRelease();
}

void Compressor::SetSamplingRate(int rate) {
  // Only the rates are stored; coefficients change at the next ratio, attack or release call.
  fast.rate = rate;
  slow.rate = rate;
}

double Compressor::Step(double x) {
  // The detector sees x through the previous gain, so the followers track the compressed level.
  const double d = std::fabs(x * gain * detectorGain);
  fast.Step(d);
  slow.Step(d);
  const double level = 0.5 * slow.state + 0.5 * fast.state;
  // E.g. a curve gain of 0.99 with exponent 25 gives about 0.78.
  gain = std::pow(curve.Gain(level), static_cast<double>(exponent));
  return ((inputGain * x) * gain) * outputGain;
}

// ---------------------------------------------------------------------------------------------

double FastTanh(double x) {
  const double ax = std::fabs(x);
  const double x2 = x * x;
  // Dividing by |n| plus a constant keeps the result strictly inside (-1, 1).
  const double n = x * ((x2 * (0.0139332362248817 * x2 * x2 + 0.757118539838817)) * ax + (ax + 0.773062670268356));
  return n / (std::fabs(n) + 0.795956503022967);
}

double Shaper(double x) {
  const double f = 0.5 * x + 0.5;
  // Input is halved and shifted by 0.5 before the tanh, then doubled and recentred; f beyond ±1
  // clips to ±1.
  const double g = f > 1.0 ? 1.0 : f < -1.0 ? -1.0 : FastTanh(f);
  return (g + g - 1.0) + 0.07576568547998053;
}

void OnePole::DesignHighPass(double corner, int rate) {
  // The corner-to-rate ratio is rounded to float before the exponential.
  const float q = static_cast<float>(corner) / static_cast<float>(rate);
  const double b = std::exp(-2.0 * kPi * static_cast<double>(q));
  // a0 = -a1 puts a zero at DC, so constant input decays away; b is the pole, nearer 1 for lower
  // corners.
  a0 = 0.5 * (1.0 + b);
  a1 = -0.5 * (1.0 + b);
  b1 = b;
}

double OnePole::Step(double x) {
  x += 1e-23;
  const double y = x * a0 + a1 * lastInput + b1 * lastOutput;
  lastInput = x;
  lastOutput = y;
  return y;
}

void LowShelf::Design(double f0, double gainDb, double shelfSlope, int rate) {
  // A is the square root of the linear gain, e.g. 10 dB gives about 1.778; shelfSlope is the
  // cookbook S.
  const double A = std::pow(10.0, gainDb / 40.0);
  const double w0 = 2.0 * kPi * (f0 / static_cast<double>(rate));
  const double cw = std::cos(w0);
  const double alpha = std::sin(w0) / 2.0 * std::sqrt((A + 1.0 / A) * (1.0 / shelfSlope - 1.0) + 2.0);
  const double k = 2.0 * std::sqrt(A) * alpha;
  const double nb0 = A * ((A + 1.0) - (A - 1.0) * cw + k);
  const double nb1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cw);
  const double nb2 = A * ((A + 1.0) - (A - 1.0) * cw - k);
  const double na0 = (A + 1.0) + (A - 1.0) * cw + k;
  const double na1 = -2.0 * ((A - 1.0) + (A + 1.0) * cw);
  const double na2 = (A + 1.0) + (A - 1.0) * cw - k;
  b0 = nb0 / na0;
  b1 = nb1 / na0;
  b2 = nb2 / na0;
  a1 = na1 / na0;
  a2 = na2 / na0;
}

double LowShelf::Step(double x) {
  const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
  x2 = x1;
  x1 = x;
  y2 = y1;
  y1 = y;
  return y;
}

int32_t Hiss::Step() {
  // Returns the old wordB, then advances both words; every Hiss starts from the same words, so
  // each stage's noise sequence is identical.
  const int32_t value = static_cast<int32_t>(wordB);
  wordA ^= wordB;
  wordB += wordA;
  return value;
}

// Filters are built for 44100 Hz at once; tolerance moves both high-pass corners, e.g. 0.2 gives 4
// Hz.
Stage::Stage(double tolerance) : tolerance(tolerance) { SetSamplingRate(44100); }

void Stage::SetSamplingRate(int rate) {
  samplingRate = rate;
  // Shelves 2 and 3 undo the gain of 0 and 1 around the saturator, with the same frequencies and
  // slopes.
  shelves[0].Design(120.0, 10.0, 1.4, rate);
  shelves[1].Design(850.0, 6.0, 0.4, rate);
  shelves[2].Design(120.0, -10.0, 1.4, rate);
  shelves[3].Design(850.0, -6.0, 0.4, rate);
  highPass1.DesignHighPass(3.0 + 5.0 * tolerance, rate);
  highPass2.DesignHighPass(3.0 + 5.0 * tolerance, rate);
  // The default 18 dB gives about 7.94; Step divides by it on entry and multiplies back near the
  // end.
  makeupGain = DbToGain(gainDb);
}

namespace {
// Branch-free clamp to [-1, 1], e.g. 3 gives 2 - 1 = 1.
double LimitToUnit(double x) { return std::fabs(0.5 * x + 0.5) - std::fabs(0.5 * x - 0.5); }
}  // namespace

double Stage::Step(double x) {
  x *= 1.0 / makeupGain;
  x = highPass1.Step(x);
  if (!analogDisabled) {
    x = shelves[0].Step(x);
    x = shelves[1].Step(x);
    x = LimitToUnit(FastTanh(x));
    x = shelves[2].Step(x);
    x = shelves[3].Step(x);
  }
  x *= levelGain;
  if (!analogDisabled) x = Shaper(x);
  x *= 1.25458;
  if (hissOn) {
    const double scale = static_cast<double>(static_cast<float>(4.656612873077393e-10));
    // The noise word is scaled by a float-rounded constant and then by hissLevel.
    x += static_cast<double>(noise.Step()) * (scale * hissLevel);
  }
  x = highPass2.Step(x);
  x *= makeupGain;
  // With analog off, the final clamp is skipped and the output can exceed ±1.
  if (!analogDisabled) x = LimitToUnit(x);
  return x;
}

// ---------------------------------------------------------------------------------------------

HalfBand::HalfBand(const double* coefficients, int count)
    : a(coefficients, coefficients + count), previousIn(count, 0.0), previousOut(count, 0.0) {}

void HalfBand::Clear() {
  std::fill(previousIn.begin(), previousIn.end(), 0.0);
  std::fill(previousOut.begin(), previousOut.end(), 0.0);
}

// Runs the all-pass sections first, first + 2, first + 4, ... in turn.
double HalfBand::Path(int first, double s) {
  // Each section is a first-order all-pass with its own history; a branch takes every other
  // coefficient, so the sections alternate between the two branches.
  for (size_t i = static_cast<size_t>(first); i < a.size(); i += 2) {
    const double out = a[i] * (s - previousOut[i]) + previousIn[i];
    previousIn[i] = s;
    previousOut[i] = out;
    s = out;
  }
  return s;
}

void HalfBand::Up(double s, double& early, double& late) {
  // Both branches get the same input, and their outputs become the two high-rate samples, early
  // first.
  early = Path(0, s);
  late = Path(1, s);
}

double HalfBand::Down(double early, double late) {
  // The pairing is crossed: late goes through branch 0, early through branch 1, and their mean is
  // the low-rate sample.
  const double p0 = Path(0, late);
  const double p1 = Path(1, early);
  return 0.5 * (p0 + p1);
}

ChannelResampler::ChannelResampler() {
  up.emplace_back(HalfbandCoefficients::step2, 12);
  up.emplace_back(HalfbandCoefficients::step4, 4);
  up.emplace_back(HalfbandCoefficients::step8, 3);
  // down is a copy, so decimation history stays apart from interpolation history.
  down = up;
}

void ChannelResampler::Clear() {
  for (auto& s : up) s.Clear();
  for (auto& s : down) s.Clear();
}

std::vector<double> ChannelResampler::Up(double s, int exponent) {
  // Each step doubles the list through that step's stage, e.g. exponent 2 gives 4 samples;
  // exponent 0 returns s alone.
  std::vector<double> samples{s};
  for (int step = 0; step < exponent; ++step) {
    std::vector<double> next;
    for (double v : samples) {
      double early, late;
      up[static_cast<size_t>(step)].Up(v, early, late);
      next.push_back(early);
      next.push_back(late);
    }
    samples = next;
  }
  return samples;
}

double ChannelResampler::Down(const std::vector<double>& high, int exponent) {
  std::vector<double> samples = high;
  // Walks the stages back from the highest rate, halving the list each time; expects the
  // 2^exponent samples that Up produces.
  for (int step = exponent - 1; step >= 0; --step) {
    std::vector<double> next;
    for (size_t i = 0; i + 1 < samples.size(); i += 2)
      next.push_back(down[static_cast<size_t>(step)].Down(samples[i], samples[i + 1]));
    samples = next;
  }
  return samples[0];
}

// ---------------------------------------------------------------------------------------------

void VuMeter::SetSamplingRate(int rate) {
  // One coefficient for rise and fall, chosen so a held value falls to 0.001 within 0.3 s; e.g.
  // 48000 Hz gives about 0.00048.
  const double c = 1.0 - std::pow(0.001, 1.0 / (0.3 * rate));
  follower1.rate = follower2.rate = rate;
  follower1.rise = follower1.fall = c;
  follower2.rise = follower2.fall = c;
}

void VuMeter::ResetLevelFinding() {
  gain = 1.0;
  // A reference of -100 lets the next block at or above the floor set a new gain.
  referenceDb = -100.0;
  follower1.state = 0.0;
  follower2.state = 0.0;
}

void VuMeter::Process(const std::vector<std::vector<double>>& channels, int nChannels, int nFrames) {
  double peak = 0.0;
  for (int i = 0; i < nFrames; ++i) {
    double loudest = 0.0;
    for (int c = 0; c < nChannels; ++c)
      loudest = std::max(loudest, std::fabs(channels[static_cast<size_t>(c)][static_cast<size_t>(i)]));
    // The loudest channel per frame, scaled, passes through two cascaded followers; the block
    // keeps the highest second-follower value.
    follower1.Step(std::fabs(loudest * 1.566751070108135));
    follower2.Step(std::fabs(follower1.state));
    peak = std::max(peak, follower2.state);
  }
  // Silence gives -infinity, which never passes the floor test below.
  levelDb = std::log(std::fabs(peak)) * kLogToDb + offsetDb;
  // Gain is recomputed only when the level beats the best since the last reset and reaches the
  // floor; the boost is capped at 30 dB, e.g. target 0 and level -12 give about 3.98.
  if (levelDb > referenceDb && levelDb >= floorDb) {
    referenceDb = levelDb;
    gain = std::exp(std::min(30.0, targetDb - levelDb) * kDbToLog);
  }
}

}  // namespace golden
