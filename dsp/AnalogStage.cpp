#include "dsp/AnalogStage.h"

#include <algorithm>
#include <cstdlib>

#include "dsp/Decibels.h"

namespace {

constexpr double kPi = 3.141592653589793;

struct ShelfDesign {
  double f0;
  double gainDb;
  double slope;
};

// Pre-emphasis lifts lows and low mids before the saturator; de-emphasis takes the same back.
constexpr ShelfDesign kShelves[4] = {{120.0, 10.0, 1.4}, {850.0, 6.0, 0.4}, {120.0, -10.0, 1.4}, {850.0, -6.0, 0.4}};

// The highest corner a shelf is designed for, as a share of the rate. At or above half the rate the
// design's angle wraps round and the shelf turns unstable; at rates that low (a few hundred hertz to
// under 2 kHz) the shelves are voiced just below half the rate instead, each pair still the inverse
// of the other. At every rate of practice the corners lie far below this and stay as voiced.
constexpr double kHighestCornerShare = 0.45;

}  // namespace

void LowShelf::Design(double f0, double gainDb, double slope, int rate) {
  const double A = std::pow(10.0, gainDb / 40.0);
  const double w0 = 2.0 * kPi * (f0 / static_cast<double>(rate));
  const double cosw = std::cos(w0);
  const double alpha = std::sin(w0) / 2.0 * std::sqrt((A + 1.0 / A) * (1.0 / slope - 1.0) + 2.0);
  const double twoSqrtAAlpha = 2.0 * std::sqrt(A) * alpha;

  const double nb0 = A * ((A + 1.0) - (A - 1.0) * cosw + twoSqrtAAlpha);
  const double nb1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cosw);
  const double nb2 = A * ((A + 1.0) - (A - 1.0) * cosw - twoSqrtAAlpha);
  const double na0 = (A + 1.0) + (A - 1.0) * cosw + twoSqrtAAlpha;
  const double na1 = -2.0 * ((A - 1.0) + (A + 1.0) * cosw);
  const double na2 = (A + 1.0) + (A - 1.0) * cosw - twoSqrtAAlpha;

  b0 = nb0 / na0;
  b1 = nb1 / na0;
  b2 = nb2 / na0;
  a1 = na1 / na0;
  a2 = na2 / na0;
}

void LowShelf::Process(double* samples, int nFrames) {
  for (int i = 0; i < nFrames; ++i) samples[i] = Step(samples[i]);
}

EmphasisShelves::EmphasisShelves(int rate) : samplingRate(rate) { Design(); }

void EmphasisShelves::SetSamplingRate(int rate) {
  samplingRate = rate;
  Design();
}

void EmphasisShelves::Reset() {
  for (LowShelf& s : sections) s.Reset();
}

void EmphasisShelves::Design() {
  const double highestCorner = kHighestCornerShare * static_cast<double>(samplingRate);
  for (int i = 0; i < 4; ++i)
    sections[i].Design(std::min(kShelves[i].f0, highestCorner), kShelves[i].gainDb, kShelves[i].slope, samplingRate);
}

void EmphasisShelves::Process(double* samples, int nFrames) {
  sections[0].Process(samples, nFrames);
  sections[1].Process(samples, nFrames);
  for (int i = 0; i < nFrames; ++i) {
    const double t = FastTanh(samples[i]);
    samples[i] = std::fabs(0.5 * t + 0.5) - std::fabs(0.5 * t - 0.5);
  }
  sections[2].Process(samples, nFrames);
  sections[3].Process(samples, nFrames);
}

double AnalogStage::DrawTolerance() { return static_cast<double>(std::rand() % 20 - 9) / 100.0; }

AnalogStage::AnalogStage(double toleranceIn, int typeIn, double gainDbIn, double hissLevelIn)
    : tolerance(toleranceIn), type(typeIn), gainDb(gainDbIn), hissLevel(hissLevelIn), makeupGain(DbToGain(gainDbIn)) {
  UpdateHighPass();
}

void AnalogStage::SetSamplingRate(int rate) {
  samplingRate = rate;
  shelves.SetSamplingRate(rate);
  UpdateHighPass();
  makeupGain = DbToGain(gainDb);
}

void AnalogStage::Reset() {
  shelves.Reset();
  highPass1.Reset();
  highPass2.Reset();
  noise.Reset();
}

void AnalogStage::UpdateHighPass() {
  const double corner = 3.0 + 5.0 * tolerance;
  highPass1.SetHighPass(corner, samplingRate);
  highPass2.SetHighPass(corner, samplingRate);
}

void AnalogStage::SetInstructionSet(InstructionSet set) {
  kernels = InstructionSetAvailable(set) ? set : InstructionSet::Baseline;
}

analog_kernel::Lane AnalogStage::KernelLane() const {
  analog_kernel::Lane lane;
  lane.inverseMakeup = 1.0 / makeupGain;
  lane.level = levelGain;
  lane.makeup = makeupGain;
  lane.hissScale = static_cast<double>(HissNoise::GetScale()) * hissLevel;
  const OnePoleFilter* highPasses[2] = {&highPass1, &highPass2};
  analog_kernel::OnePole* onePoles[2] = {&lane.highPass1, &lane.highPass2};
  for (int i = 0; i < 2; ++i)
    *onePoles[i] = {highPasses[i]->GetA0(), highPasses[i]->GetA1(), highPasses[i]->GetB1(),
                    highPasses[i]->GetLastInput(), highPasses[i]->GetLastOutput()};
  for (int i = 0; i < 4; ++i) {
    const LowShelf& s = shelves.sections[i];
    lane.shelves[i] = {s.GetB0(), s.GetB1(), s.GetB2(), s.GetA1(), s.GetA2(),
                       s.GetX1(), s.GetX2(), s.GetY1(), s.GetY2()};
  }
  lane.noiseA = noise.GetWordA();
  lane.noiseB = noise.GetWordB();
  return lane;
}

void AnalogStage::TakeKernelLane(const analog_kernel::Lane& lane) {
  highPass1.SetState(lane.highPass1.lastInput, lane.highPass1.lastOutput);
  highPass2.SetState(lane.highPass2.lastInput, lane.highPass2.lastOutput);
  for (int i = 0; i < 4; ++i) {
    const analog_kernel::Shelf& s = lane.shelves[i];
    shelves.sections[i].SetState(s.x1, s.x2, s.y1, s.y2);
  }
  noise.SetWords(lane.noiseA, lane.noiseB);
}

void AnalogStage::RunPairAvx2Fma(AnalogStage& a, double* xa, AnalogStage& b, double* xb, int nFrames) {
  analog_kernel::PairBlock block;
  block.lane[0] = a.KernelLane();
  block.lane[1] = b.KernelLane();
  block.samples[0] = xa;
  block.samples[1] = xb;
  block.nFrames = nFrames;
  block.analog = !a.analogDisabled;
  block.hiss = a.hissOn;
  analog_kernel::RunPairAvx2Fma(block);
  // When both lanes ran one stage, they agree and the second hand-back repeats the first.
  a.TakeKernelLane(block.lane[0]);
  b.TakeKernelLane(block.lane[1]);
}

void AnalogStage::Process(double* samples, int nFrames) {
  if (nFrames <= 0) return;
  if (kernels == InstructionSet::Avx2Fma) {
    // Both lanes run this stage on the same samples and agree exactly.
    RunPairAvx2Fma(*this, samples, *this, samples, nFrames);
    return;
  }
  if (analogDisabled)
    hissOn ? Run<false, true>(samples, nFrames) : Run<false, false>(samples, nFrames);
  else
    hissOn ? Run<true, true>(samples, nFrames) : Run<true, false>(samples, nFrames);
}

// All steps for one sample before the next: every filter sees the same samples in the same order
// as it would running block by block, so the result is the same, while the processor overlaps the
// feedback loops of the different filters instead of waiting on each in turn.
template <bool Analog, bool Hiss>
void AnalogStage::Run(double* samples, int nFrames) {
  const double inverseMakeup = 1.0 / makeupGain;
  const double level = levelGain;
  const double makeup = makeupGain;
  const double hissScale = static_cast<double>(HissNoise::GetScale()) * hissLevel;
  OnePoleFilter hp1 = highPass1, hp2 = highPass2;
  LowShelf s0 = shelves.sections[0], s1 = shelves.sections[1], s2 = shelves.sections[2], s3 = shelves.sections[3];
  HissNoise hiss = noise;

  for (int i = 0; i < nFrames; ++i) {
    double x = hp1.Step(samples[i] * inverseMakeup);
    if constexpr (Analog) {
      x = s1.Step(s0.Step(x));
      const double t = FastTanh(x);
      x = s3.Step(s2.Step(std::fabs(0.5 * t + 0.5) - std::fabs(0.5 * t - 0.5)));
      x *= level;
      const double f = 0.5 * x + 0.5;
      const double g = f > 1.0 ? 1.0 : (f < -1.0 ? -1.0 : FastTanh(f));
      x = (g + g - 1.0) + 0.07576568547998053;
    } else {
      x *= level;
    }
    x *= 1.25458;
    if constexpr (Hiss) x += hiss.Step() * hissScale;
    x = hp2.Step(x) * makeup;
    if constexpr (Analog) x = std::fabs(0.5 * x + 0.5) - std::fabs(0.5 * x - 0.5);
    samples[i] = x;
  }

  highPass1 = hp1;
  highPass2 = hp2;
  shelves.sections[0] = s0;
  shelves.sections[1] = s1;
  shelves.sections[2] = s2;
  shelves.sections[3] = s3;
  noise = hiss;
}

// ---------------------------------------------------------------------------------------------
// Two stages in the two lanes of a vector. Every lane performs the same IEEE operations in the same
// order as the scalar code above, so each channel's result is bit for bit what Process gives.

namespace {

typedef double Pair __attribute__((vector_size(16)));
typedef long long PairMask __attribute__((vector_size(16)));
typedef std::int32_t WordPair __attribute__((vector_size(8)));

inline Pair Splat(double v) { return Pair{v, v}; }

inline Pair Abs(Pair v) {
  const PairMask sign = {static_cast<long long>(0x7FFFFFFFFFFFFFFFull), static_cast<long long>(0x7FFFFFFFFFFFFFFFull)};
  return reinterpret_cast<Pair>(reinterpret_cast<PairMask>(v) & sign);
}

inline Pair Select(PairMask m, Pair a, Pair b) {
  return reinterpret_cast<Pair>((reinterpret_cast<PairMask>(a) & m) | (reinterpret_cast<PairMask>(b) & ~m));
}

inline Pair FastTanhPair(Pair x) {
  const Pair ax = Abs(x);
  const Pair x2 = x * x;
  const Pair n = x * ((x2 * (Splat(0.0139332362248817) * x2 * x2 + Splat(0.757118539838817))) * ax +
                      (ax + Splat(0.773062670268356)));
  return n / (Abs(n) + Splat(0.795956503022967));
}

struct OnePolePair {
  Pair lastInput, lastOutput, a0, a1, b1;
  OnePolePair(const OnePoleFilter& l, const OnePoleFilter& r)
      : lastInput{l.GetLastInput(), r.GetLastInput()},
        lastOutput{l.GetLastOutput(), r.GetLastOutput()},
        a0{l.GetA0(), r.GetA0()},
        a1{l.GetA1(), r.GetA1()},
        b1{l.GetB1(), r.GetB1()} {}
  // OnePoleFilter::Step in two parts: the feed-forward sum, which takes the input (with the offset
  // already added) and needs no output, and the feedback term added to it.
  Pair FeedForward(Pair x) {
    const Pair sum = x * a0 + a1 * lastInput;
    lastInput = x;
    return sum;
  }
  Pair Feedback(Pair sum) {
    const Pair y = sum + b1 * lastOutput;
    lastOutput = y;
    return y;
  }
  void Store(OnePoleFilter& l, OnePoleFilter& r) const {
    l.SetState(lastInput[0], lastOutput[0]);
    r.SetState(lastInput[1], lastOutput[1]);
  }
};

struct ShelfPair {
  Pair b0, b1, b2, a1, a2, x1, x2, y1, y2;
  ShelfPair(const LowShelf& l, const LowShelf& r)
      : b0{l.GetB0(), r.GetB0()},
        b1{l.GetB1(), r.GetB1()},
        b2{l.GetB2(), r.GetB2()},
        a1{l.GetA1(), r.GetA1()},
        a2{l.GetA2(), r.GetA2()},
        x1{l.GetX1(), r.GetX1()},
        x2{l.GetX2(), r.GetX2()},
        y1{l.GetY1(), r.GetY1()},
        y2{l.GetY2(), r.GetY2()} {}
  // LowShelf::Step in two parts: the sum over the inputs, then the terms over the outputs.
  Pair FeedForward(Pair x) {
    const Pair sum = b0 * x + b1 * x1 + b2 * x2;
    x2 = x1;
    x1 = x;
    return sum;
  }
  Pair Feedback(Pair sum) {
    const Pair y = (sum - a2 * y2) - a1 * y1;
    y2 = y1;
    y1 = y;
    return y;
  }
  Pair Step(Pair x) { return Feedback(FeedForward(x)); }
  void Store(LowShelf& l, LowShelf& r) const {
    l.SetState(x1[0], x2[0], y1[0], y2[0]);
    r.SetState(x1[1], x2[1], y1[1], y2[1]);
  }
};

// Frames per pass of the two-channel loop: the scratch of a pass stays in the first-level cache.
constexpr int kPassFrames = 64;

}  // namespace

void AnalogStage::ProcessPair(AnalogStage& a, double* xa, AnalogStage& b, double* xb, int nFrames) {
  if (nFrames <= 0) return;
  if (a.analogDisabled != b.analogDisabled || a.hissOn != b.hissOn || a.kernels != b.kernels) {
    a.Process(xa, nFrames);
    b.Process(xb, nFrames);
    return;
  }
  if (a.kernels == InstructionSet::Avx2Fma) {
    RunPairAvx2Fma(a, xa, b, xb, nFrames);
    return;
  }
  if (a.analogDisabled)
    a.hissOn ? RunPair<false, true>(a, xa, b, xb, nFrames) : RunPair<false, false>(a, xa, b, xb, nFrames);
  else
    a.hissOn ? RunPair<true, true>(a, xa, b, xb, nFrames) : RunPair<true, false>(a, xa, b, xb, nFrames);
}

// The block goes through in parts of kPassFrames, each in several passes. The feedback loops, where
// each sample waits on the one before, run in three of them: the first high-pass with the
// pre-emphasis, the de-emphasis, the second high-pass. Each saturator's division ends a pass of its
// own, so that the work waiting on its result does not fill the processor's queues while many
// divisions are in flight. Every value still comes from the same IEEE operations in the same order
// as in Run.
template <bool Analog, bool Hiss>
void AnalogStage::RunPair(AnalogStage& a, double* xa, AnalogStage& b, double* xb, int nFrames) {
  const Pair inverseMakeup{1.0 / a.makeupGain, 1.0 / b.makeupGain};
  const Pair level{a.levelGain, b.levelGain};
  const Pair makeup{a.makeupGain, b.makeupGain};
  const Pair hissScale{static_cast<double>(HissNoise::GetScale()) * a.hissLevel,
                       static_cast<double>(HissNoise::GetScale()) * b.hissLevel};
  OnePolePair hp1(a.highPass1, b.highPass1), hp2(a.highPass2, b.highPass2);
  ShelfPair s0(a.shelves.sections[0], b.shelves.sections[0]), s1(a.shelves.sections[1], b.shelves.sections[1]);
  ShelfPair s2(a.shelves.sections[2], b.shelves.sections[2]), s3(a.shelves.sections[3], b.shelves.sections[3]);
  HissNoise noiseA = a.noise, noiseB = b.noise;
  const Pair half = Splat(0.5), one = Splat(1.0);
  Pair work[kPassFrames];
  Pair shaped[Analog ? kPassFrames : 1];
  WordPair hiss[Hiss ? kPassFrames : 1];
  // The second high-pass's feed-forward sums of a part whose feedback runs along with the
  // de-emphasis of the next part (two loops waiting on their own last outputs overlap), and where
  // its outputs go.
  Pair ending[kPassFrames];
  int pending = 0;
  double* endA = xa;
  double* endB = xb;
  const auto end = [&](int i) {
    Pair x = hp2.Feedback(ending[i]) * makeup;
    if constexpr (Analog) x = Abs(half * x + half) - Abs(half * x - half);
    endA[i] = x[0];
    endB[i] = x[1];
  };
  // The hiss words (HissNoise::Step before the conversion) go along with the first feedback pass, on
  // the integer units it leaves idle.
  std::uint32_t wa = noiseA.GetWordA(), wb = noiseA.GetWordB(), va = noiseB.GetWordA(), vb = noiseB.GetWordB();
  const auto hissWords = [&](int i) {
    if constexpr (Hiss) {
      hiss[i] = WordPair{static_cast<std::int32_t>(wb), static_cast<std::int32_t>(vb)};
      wa ^= wb;
      wb += wa;
      va ^= vb;
      vb += va;
    }
  };

  for (int start = 0; start < nFrames; start += kPassFrames) {
    const int n = nFrames - start < kPassFrames ? nFrames - start : kPassFrames;
    double* const ya = xa + start;
    double* const yb = xb + start;
    for (int i = 0; i < n; ++i) work[i] = hp1.FeedForward(Pair{ya[i], yb[i]} * inverseMakeup + Splat(1e-23));
    if constexpr (Analog) {
      for (int i = 0; i < n; ++i) {
        work[i] = s1.Step(s0.Step(hp1.Feedback(work[i])));
        hissWords(i);
      }
      for (int i = 0; i < n; ++i) work[i] = FastTanhPair(work[i]);
      for (int i = 0; i < n; ++i) {
        const Pair t = work[i];
        work[i] = s2.FeedForward(Abs(half * t + half) - Abs(half * t - half));
      }
      const int both = n < pending ? n : pending;
      for (int i = 0; i < both; ++i) {
        work[i] = s3.Step(s2.Feedback(work[i]));
        end(i);
      }
      for (int i = both; i < n; ++i) work[i] = s3.Step(s2.Feedback(work[i]));
      for (int i = both; i < pending; ++i) end(i);
      // The level shaper's input, then its tanh.
      for (int i = 0; i < n; ++i) work[i] = half * (work[i] * level) + half;
      for (int i = 0; i < n; ++i) shaped[i] = FastTanhPair(work[i]);
    } else {
      for (int i = 0; i < n; ++i) {
        work[i] = hp1.Feedback(work[i]);
        hissWords(i);
      }
    }
    for (int i = 0; i < n; ++i) {
      Pair x;
      if constexpr (Analog) {
        const Pair f = work[i];
        const Pair g = Select(f > one, one, Select(f < -one, -one, shaped[i]));
        x = (g + g - one) + Splat(0.07576568547998053);
      } else {
        x = work[i] * level;
      }
      x = x * Splat(1.25458);
      if constexpr (Hiss) x = x + __builtin_convertvector(hiss[i], Pair) * hissScale;
      ending[i] = hp2.FeedForward(x + Splat(1e-23));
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
  noiseA.SetWords(wa, wb);
  noiseB.SetWords(va, vb);

  hp1.Store(a.highPass1, b.highPass1);
  hp2.Store(a.highPass2, b.highPass2);
  s0.Store(a.shelves.sections[0], b.shelves.sections[0]);
  s1.Store(a.shelves.sections[1], b.shelves.sections[1]);
  s2.Store(a.shelves.sections[2], b.shelves.sections[2]);
  s3.Store(a.shelves.sections[3], b.shelves.sections[3]);
  a.noise = noiseA;
  b.noise = noiseB;
}
