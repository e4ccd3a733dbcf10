#pragma once

#include <cmath>
#include <cstdint>

#include "dsp/AnalogStageKernel.h"
#include "dsp/InstructionSet.h"

// Rational approximation of tanh; its magnitude always stays below 1.
inline double FastTanh(double x) {
  const double ax = std::fabs(x);
  const double x2 = x * x;
  const double n = x * ((x2 * (0.0139332362248817 * x2 * x2 + 0.757118539838817)) * ax + (ax + 0.773062670268356));
  return n / (std::fabs(n) + 0.795956503022967);
}

// First-order IIR section. The tiny constant added to every input keeps the state away from
// subnormal numbers in silence.
class OnePoleFilter {
 public:
  double Step(double x) {
    x += 1e-23;
    const double y = x * a0 + a1 * lastInput + b1 * lastOutput;
    lastInput = x;
    lastOutput = y;
    return y;
  }

  // High-pass for a corner of f Hz at rate r. The corner ratio is formed in single precision,
  // as the filter has always been voiced. The state carries over.
  void SetHighPass(double f, double r) {
    const double q = static_cast<double>(static_cast<float>(f) / static_cast<float>(r));
    const double b = std::exp(-2.0 * 3.141592653589793 * q);
    SetCoefficients(0.5 * (1.0 + b), -0.5 * (1.0 + b), b);
  }
  // y = a0 x + a1 x[n-1] + b1 y[n-1]; the state carries over.
  void SetCoefficients(double a0In, double a1In, double b1In) {
    a0 = a0In;
    a1 = a1In;
    b1 = b1In;
  }
  // Silence in the past: both delayed values 0.
  void Reset() { SetState(0.0, 0.0); }
  // Carries on from these delayed values. For owners that run several sections side by side in
  // the lanes of a vector and hand the state back after a block.
  void SetState(double lastInputIn, double lastOutputIn) {
    lastInput = lastInputIn;
    lastOutput = lastOutputIn;
  }

  double GetA0() const { return a0; }
  double GetA1() const { return a1; }
  double GetB1() const { return b1; }
  // The last input (with the offset added) and output.
  double GetLastInput() const { return lastInput; }
  double GetLastOutput() const { return lastOutput; }

 private:
  double lastInput = 0.0;
  double lastOutput = 0.0;
  double a0 = 1.0;
  double a1 = 0.0;
  double b1 = 0.0;
};

// RBJ audio-EQ-cookbook low shelf (shelf-slope form), one channel, direct form I.
class LowShelf {
 public:
  // Coefficients for a shelf at f0 Hz with gainDb at `rate`; the state carries over.
  void Design(double f0, double gainDb, double slope, int rate);
  void Process(double* samples, int nFrames);

  double Step(double x) {
    // The feedback term through y1 comes last, so that only one multiply and one subtraction
    // stand between one output and the next.
    const double y = (b0 * x + b1 * x1 + b2 * x2 - a2 * y2) - a1 * y1;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }

  // Silence in the past: every delayed value 0.
  void Reset() { SetState(0.0, 0.0, 0.0, 0.0); }
  // Carries on from these delayed inputs (x1 the latest) and outputs (y1 the latest). For owners
  // that run several shelves side by side in the lanes of a vector and hand the state back.
  void SetState(double x1In, double x2In, double y1In, double y2In) {
    x1 = x1In;
    x2 = x2In;
    y1 = y1In;
    y2 = y2In;
  }

  // Normalised coefficients (a0 = 1).
  double GetB0() const { return b0; }
  double GetB1() const { return b1; }
  double GetB2() const { return b2; }
  double GetA1() const { return a1; }
  double GetA2() const { return a2; }
  double GetX1() const { return x1; }
  double GetX2() const { return x2; }
  double GetY1() const { return y1; }
  double GetY2() const { return y2; }

 private:
  double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
  double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
};

// Pre-emphasis, soft saturation and de-emphasis around it.
class EmphasisShelves {
 public:
  // Designed for `rate` from the start.
  explicit EmphasisShelves(int rate);

  // Redesigns all four shelves for `rate`; their states carry over.
  void SetSamplingRate(int rate);
  // Every shelf silent; the design stays.
  void Reset();
  void Process(double* samples, int nFrames);

  int GetSamplingRate() const { return samplingRate; }
  // 0 and 1 lift before the saturator, 2 and 3 take it back after.
  const LowShelf& GetSection(int i) const { return sections[i]; }

 private:
  // The stage runs the four sections inline with its other filters.
  friend class AnalogStage;

  void Design();

  int samplingRate;
  LowShelf sections[4];
};

// White noise from two 32-bit words; every generator starts from the same words, so all
// channels hiss alike.
class HissNoise {
 public:
  double Step() {
    const double value = static_cast<double>(static_cast<std::int32_t>(wordB));
    wordA ^= wordB;
    wordB += wordA;
    return value;
  }

  // Back to the starting words.
  void Reset() { *this = HissNoise(); }

  // Brings a word (-2^31..2^31) to -1..1.
  static constexpr float GetScale() { return 4.656612873077393e-10f; }  // 2^-31

  // The two words, for a loop that steps the generator itself.
  std::uint32_t GetWordA() const { return wordA; }
  std::uint32_t GetWordB() const { return wordB; }
  void SetWords(std::uint32_t a, std::uint32_t b) {
    wordA = a;
    wordB = b;
  }

 private:
  std::uint32_t wordA = 0x67452301u;
  std::uint32_t wordB = 0xefcdab89u;
};

// One channel's analog colour: high-pass, emphasis around a saturator, a level-dependent shaper,
// optional hiss, a second high-pass, the internal gain structure and a final hard clip.
class AnalogStage {
 public:
  // A stage whose components deviate by `tolerance` (the high-pass corners move with it), of
  // circuit `type`, with an internal gain of `gainDb` (the stage divides its input by it and
  // multiplies its output by it again) and hiss at `hissLevel` (linear, full scale 1). It starts
  // at 44100 Hz with hiss and colour on and a level of 1.
  AnalogStage(double tolerance, int type, double gainDb, double hissLevel);

  // One component tolerance from rand(): -0.09 to +0.10 in steps of 0.01. The generator is never
  // seeded here, so the draws of a process follow one another.
  static double DrawTolerance();

  // --- Settings --------------------------------------------------------------------------------

  // Redesigns every filter for `rate`; filter states carry over.
  void SetSamplingRate(int rate);
  // The level into the shaper, linear.
  void SetLevelGain(double level) { levelGain = level; }
  void SetHissEnabled(bool enabled) { hissOn = enabled; }
  // Off: no emphasis, saturation, shaping or final clip; the gain structure and hiss remain.
  void SetAnalogEnabled(bool enabled) { analogDisabled = !enabled; }

  // Every filter silent and the hiss from its first word; the settings stay.
  void Reset();
  // The build of the per-sample loop to run; a set the processor or the build lacks falls back to
  // the baseline. The AVX2/FMA build fuses each filter's feedback terms and differs from the
  // baseline by rounding; a single channel then runs through the two-channel loop, so that a pair
  // still gives each channel's own result bit for bit.
  void SetInstructionSet(InstructionSet set);
  InstructionSet GetInstructionSet() const { return kernels; }

  // --- Processing ------------------------------------------------------------------------------

  void Process(double* samples, int nFrames);
  // Two channels' stages in one pass, each with exactly the result of its own Process: the two
  // run side by side in the two lanes of one vector. Stages whose switches differ run one after
  // the other instead.
  static void ProcessPair(AnalogStage& first, double* firstSamples, AnalogStage& second, double* secondSamples,
                          int nFrames);

  // --- Readings --------------------------------------------------------------------------------

  double GetTolerance() const { return tolerance; }
  int GetType() const { return type; }
  double GetGainDb() const { return gainDb; }
  double GetHissLevel() const { return hissLevel; }
  int GetSamplingRate() const { return samplingRate; }
  double GetLevelGain() const { return levelGain; }
  bool IsHissEnabled() const { return hissOn; }
  bool IsAnalogEnabled() const { return !analogDisabled; }
  // The internal gain, linear.
  double GetMakeupGain() const { return makeupGain; }
  const EmphasisShelves& GetShelves() const { return shelves; }
  const OnePoleFilter& GetHighPass1() const { return highPass1; }
  const OnePoleFilter& GetHighPass2() const { return highPass2; }
  const HissNoise& GetNoise() const { return noise; }

  // Fixed for the stage's life; also read as a member outside the DSP code.
  const double tolerance;

 private:
  // The two high-passes for the current rate and tolerance.
  void UpdateHighPass();

  template <bool Analog, bool Hiss>
  void Run(double* samples, int nFrames);
  template <bool Analog, bool Hiss>
  static void RunPair(AnalogStage& a, double* xa, AnalogStage& b, double* xb, int nFrames);
  // Two stages (which may be the same object) through the AVX2/FMA loop.
  static void RunPairAvx2Fma(AnalogStage& a, double* xa, AnalogStage& b, double* xb, int nFrames);
  analog_kernel::Lane KernelLane() const;
  void TakeKernelLane(const analog_kernel::Lane& lane);

  const int type;
  const double gainDb;
  const double hissLevel;
  int samplingRate = 44100;
  bool hissOn = true;
  bool analogDisabled = false;
  double makeupGain;
  double levelGain = 1.0;
  EmphasisShelves shelves{samplingRate};
  OnePoleFilter highPass1;
  OnePoleFilter highPass2;
  HissNoise noise;
  InstructionSet kernels = DetectInstructionSet();
};
