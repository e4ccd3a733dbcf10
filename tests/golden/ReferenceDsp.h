#pragma once

// A second, deliberately plain model of the signal-processing objects, written for the golden
// comparison: one sample at a time, no block tricks, no paired lanes, no shared code with dsp/
// beyond the half-band coefficient table. Slow on purpose; it only has to be obviously right.

#include <cstdint>
#include <vector>

namespace golden {

double DbToGain(double db);
double GainToDb(double gain);

// ---------------------------------------------------------------------------------------------
// Compressor channel

struct Follower {
  double state = 0.0;
  int rate = 0;
  double rise = 0.0;
  double fall = 0.0;
  double Step(double x);
};

// 1 - e^(-1 / (rate * seconds)); a rate of 0 follows at once.
double FollowerCoefficient(double seconds, int rate);

// The decibel estimate that replaces log2 of the mantissa with the mantissa itself.
double FastDecibels(double level);

struct KneeCurve {
  double positiveThreshold = 0.0;
  double negativeThreshold = 0.0;
  double positiveKneeLow = -3.0;
  double positiveKneeHigh = 3.0;
  double negativeKneeLow = -3.0;
  double negativeKneeHigh = 3.0;
  double positiveKnee = 6.0;
  double negativeKnee = 6.0;
  double ratio = 1.0;
  double slope = 1.0;

  void SetRatio(double r);
  void SetPositiveThreshold(double t);
  void SetNegativeThreshold(double t);
  void SetPositiveKnee(double w);
  void SetNegativeKnee(double w);
  double Gain(double level) const;
};

struct Compressor {
  double inputGain = 1.0;
  double outputGain = 1.0;
  int ratioMode = 0;
  double attackMs = 0.8;
  double releaseMs = 50.0;
  int exponent = 1;
  double thresholdDb = 0.0;
  KneeCurve curve;
  double detectorGain = 1.0;
  double gain = 1.0;
  Follower fast;
  Follower slow;

  void SetRatioMode(int mode);
  void SetAttack(double x);
  void SetRelease(double x);
  void SetSamplingRate(int rate);
  double Step(double x);

 private:
  void DeriveAttack();
  void DeriveRelease();
};

// ---------------------------------------------------------------------------------------------
// Analog stage

double FastTanh(double x);
// The level-dependent shaper with its small fixed offset.
double Shaper(double x);

struct OnePole {
  double lastInput = 0.0;
  double lastOutput = 0.0;
  double a0 = 0.0, a1 = 0.0, b1 = 0.0;
  void DesignHighPass(double corner, int rate);
  double Step(double x);
};

// RBJ cookbook low shelf, direct form I, coefficients normalised by a0.
struct LowShelf {
  double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
  double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
  void Design(double f0, double gainDb, double shelfSlope, int rate);
  double Step(double x);
};

struct Hiss {
  uint32_t wordA = 0x67452301u;
  uint32_t wordB = 0xefcdab89u;
  int32_t Step();
};

struct Stage {
  double tolerance = 0.0;
  int samplingRate = 44100;
  bool hissOn = true;
  bool analogDisabled = false;
  double gainDb = 18.0;
  double makeupGain = 1.0;
  double levelGain = 1.0;
  double hissLevel = 3.1622776601691746e-06;
  LowShelf shelves[4];
  OnePole highPass1, highPass2;
  Hiss noise;

  explicit Stage(double tolerance = 0.0);
  void SetSamplingRate(int rate);
  double Step(double x);
};

// ---------------------------------------------------------------------------------------------
// Half-band oversampling, one channel

struct HalfBand {
  std::vector<double> a, previousIn, previousOut;
  explicit HalfBand(const double* coefficients, int count);
  void Clear();
  double Path(int first, double s);
  void Up(double s, double& early, double& late);
  double Down(double early, double late);
};

struct ChannelResampler {
  std::vector<HalfBand> up, down;  // index 0: 1x <-> 2x, 1: 2x <-> 4x, 2: 4x <-> 8x
  ChannelResampler();
  void Clear();
  // `exponent` steps up from one host sample: 2^exponent high-rate samples.
  std::vector<double> Up(double s, int exponent);
  double Down(const std::vector<double>& high, int exponent);
};

// ---------------------------------------------------------------------------------------------
// VU meter with automatic gain finding

struct VuMeter {
  double targetDb = 0.0;
  double levelDb = -120.0;
  double gain = 1.0;
  double referenceDb = -100.0;
  double floorDb = -60.0;
  double offsetDb = 18.0;
  Follower follower1, follower2;

  void SetSamplingRate(int rate);
  void ResetLevelFinding();
  // One block of `channels` (channel-major) samples.
  void Process(const std::vector<std::vector<double>>& channels, int nChannels, int nFrames);
};

}  // namespace golden
