#include "dsp/AttackReleaseAnalyzer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "dsp/AttackReleaseAnalyzerKernel.h"
#include "dsp/PairMath.h"

namespace {

// Frames per pass of the analysis once its window is full: the passes' values stay on the stack.
constexpr int kChunk = 128;

// The frame's channels mixed down. A non-finite sample would stay in the running sum of squares for
// the analyser's whole life and stop every measurement; it counts as silence.
inline double Mono(double* const* channels, int nChannels, int j) {
  double sum = 0.0;
  for (int c = 0; c < nChannels; ++c) sum += channels[c][j];
  const double mono = sum / static_cast<double>(nChannels);
  return std::isfinite(mono) ? mono : 0.0;
}

// The same for two channels, without the loop over them (0.5 (a + b) is (a + b) / 2 exactly).
inline double StereoMono(const double* left, const double* right, int j) {
  const double mono = (left[j] + right[j]) * 0.5;
  return std::isfinite(mono) ? mono : 0.0;
}

inline Pair Load(const double* p) {
  Pair v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void Store(double* p, Pair v) { std::memcpy(p, &v, sizeof v); }

inline Pair SquareRoot(Pair v) {
#if defined(__SSE2__)
  return _mm_sqrt_pd(v);
#else
  return Pair{std::sqrt(v[0]), std::sqrt(v[1])};
#endif
}

}  // namespace

HistoryQueue::HistoryQueue(int limit) : maxCount(std::max(1, limit)) {}

void HistoryQueue::Grow() {
  const int oldCap = static_cast<int>(storage.size());
  const int newCap = std::min(maxCount, std::max(64, 2 * oldCap));
  std::vector<double> grown(static_cast<size_t>(newCap));
  for (int i = 0; i < count; ++i) grown[static_cast<size_t>(i)] = (*this)[i];
  storage.swap(grown);
  head = 0;
}

bool HistoryQueue::PushBack(double v, double& dropped) {
  if (count == maxCount) {
    // Full: the new entry takes the oldest one's slot.
    dropped = storage[static_cast<size_t>(head)];
    storage[static_cast<size_t>(head)] = v;
    head = static_cast<int>(Wrap(head + 1));
    return true;
  }
  if (count == static_cast<int>(storage.size())) Grow();
  storage[Wrap(head + count)] = v;
  ++count;
  return false;
}

void HistoryQueue::Append(const double* values, int n) {
  int i = 0;
  for (; i < n && count < maxCount; ++i) PushBack(values[i]);
  while (i < n) {
    int length;
    double* slot = OldestRun(length);
    length = std::min(length, n - i);
    std::copy_n(values + i, length, slot);
    SkipOldest(length);
    i += length;
  }
}

void HistoryQueue::Clear() {
  head = 0;
  count = 0;
}

void HistoryQueue::CopyTo(std::vector<double>& out) const {
  out.resize(static_cast<size_t>(count));
  const int cap = static_cast<int>(storage.size());
  const int firstPart = std::min(count, cap - head);
  if (count > 0) {
    std::copy_n(storage.begin() + head, firstPart, out.begin());
    std::copy_n(storage.begin(), count - firstPart, out.begin() + firstPart);
  }
}

// A rate or window below one frame would divide by zero in every frame.
AttackReleaseAnalyzer::AttackReleaseAnalyzer(int samplingRate_, int windowLength_)
    : samplingRate(std::max(1, samplingRate_)),
      windowLength(std::max(1, windowLength_)),
      history(windowLength),
      riseTimes(windowLength),
      fallTimes(windowLength) {}

void AttackReleaseAnalyzer::Reset() {
  history.Clear();
  riseTimes.Clear();
  fallTimes.Clear();
  sumSquares = 0.0;
  previousCrest = 0.0;
  riseAccumulator = 0.0;
  fallAccumulator = 0.0;
}

void AttackReleaseAnalyzer::SetInstructionSet(InstructionSet set) {
  kernels = InstructionSetAvailable(set) ? set : InstructionSet::Baseline;
}

void AttackReleaseAnalyzer::Process(double* const* channels, int nChannels, int nFrames) {
  if (resetPending.exchange(false, std::memory_order_acq_rel)) {
    // The run in progress and the last crest carry on; only what was
    // recorded is forgotten.
    history.Clear();
    riseTimes.Clear();
    fallTimes.Clear();
    sumSquares = 0.0;
  }
  if (channels == nullptr || nChannels < 1 || nFrames < 1) return;

  const double frameTime = 1.0 / static_cast<double>(samplingRate);
  int j = 0;
  while (j < nFrames) {
    if (!history.full()) {
      StepFilling(Mono(channels, nChannels, j));
      ++j;
      continue;
    }
    // Once full, the window stays full for the rest of the block.
    RunFull(channels, nChannels, j, nFrames - j, frameTime);
    break;
  }
}

void AttackReleaseAnalyzer::StepFilling(double mono) {
  // The window is not full yet: no crest, no run.
  sumSquares += mono * mono;
  history.PushBack(std::fabs(mono));
}

// The window's slots taken from the oldest on, a stretch at a time: the magnitudes of n frames go into
// the window and to magnitude[], what each frame adds to the running sum of squares to added[] and
// what it takes off to removed[], none of it a chain from frame to frame.
void AttackReleaseAnalyzer::TakeSquares(double* const* channels, int nChannels, int offset, int n, double* magnitude,
                                        double* added, double* removed) {
  for (int k = 0; k < n;) {
    int length;
    double* slot = history.OldestRun(length);
    length = std::min(length, n - k);
    // One frame as a frame-by-frame step takes it.
    const auto take = [&](int i, double mono) {
      const double oldest = slot[i];
      slot[i] = magnitude[k + i] = std::fabs(mono);
      added[k + i] = mono * mono;
      removed[k + i] = oldest * oldest;
    };
    int i = 0;
    if (nChannels == 2) {
      const double* left = channels[0] + offset + k;
      const double* right = channels[1] + offset + k;
      for (; i + 1 < length; i += 2) {
        const Pair x = (Load(left + i) + Load(right + i)) * Splat(0.5);
        // Not finite: silence, +0 as StereoMono gives.
        const PairBits finite = LessEqual(Abs(x), Splat(std::numeric_limits<double>::max()));
        const Pair mono = AsPair(AsBits(x) & finite);
        const Pair m = Abs(mono);
        const Pair oldest = Load(slot + i);
        Store(slot + i, m);
        Store(magnitude + k + i, m);
        Store(added + k + i, mono * mono);
        Store(removed + k + i, oldest * oldest);
      }
      for (; i < length; ++i) take(i, StereoMono(left, right, i));
    } else {
      for (; i < length; ++i) take(i, Mono(channels, nChannels, offset + k + i));
    }
    history.SkipOldest(length);
    k += length;
  }
}

// The same steps as a frame at a time, chunk by chunk, each step without a branch on the signal: the
// squares and magnitudes (see TakeSquares); the running sum of squares; every frame's crest, several
// at a time; and the runs, with the durations that end in a chunk collected first and appended to the
// histories after it, in order. The running sum and the runs are the two chains from frame to frame;
// they do not wait on each other, so one loop takes a chunk's sums beside the runs of the chunk before.
// Every value is formed by the same operations in the same order as frame by frame.
void AttackReleaseAnalyzer::RunFull(double* const* channels, int nChannels, int offset, int count, double frameTime) {
  alignas(16) double magnitude[kChunk];
  alignas(16) double sums[kChunk];  // what is added first, then the running sum
  alignas(16) double removed[kChunk];
  alignas(16) double crests[2][kChunk];
  double riseEnded[kChunk];
  double fallEnded[kChunk];

  double s = sumSquares;
  const auto sumStep = [&](int k) {
    s += sums[k];
    s -= removed[k];
    sums[k] = s;
  };

  // Rise in lane 0, fall in lane 1. A lane grows while its way is taken; when the other way is
  // taken, a lane that is not 0 ends its run (its duration goes to the history) and restarts at 0.
  Pair running = Pair{riseAccumulator, fallAccumulator};
  double previous = previousCrest;
  int risesEnded = 0, fallsEnded = 0;
  const Pair step = Splat(frameTime), zero = Splat(0.0);
  const auto runStep = [&](const double* crest, int k) {
    const double c = crest[k];
    const PairBits way = std::bit_cast<PairBits>(Pair{c, previous} > Pair{previous, c});    // (up, down)
    const PairBits other = std::bit_cast<PairBits>(Pair{previous, c} > Pair{c, previous});  // (down, up)
    const PairBits ends = other & std::bit_cast<PairBits>(running != zero);
    riseEnded[risesEnded] = running[0];
    fallEnded[fallsEnded] = running[1];
    risesEnded += static_cast<int>(ends[0] & 1u);
    fallsEnded += static_cast<int>(ends[1] & 1u);
    // The ways exclude each other and a lane is never -0: a lane taking neither way adds +0 and keeps
    // its value, one taking the other way becomes +0, one taking its way grows by a step.
    running = AsPair(AsBits(running) & ~other) + AsPair(AsBits(step) & way);
    previous = c;
  };
  // A fall ends where a rise starts and the other way round, so the histories take their entries
  // in the order of the frames either way.
  const auto recordRuns = [&] {
    riseTimes.Append(riseEnded, risesEnded);
    fallTimes.Append(fallEnded, fallsEnded);
    risesEnded = fallsEnded = 0;
  };

  const double* pending = nullptr;  // the crests of the chunk before, whose runs are still to come
  int pendingCount = 0;
  for (int start = 0, buffer = 0; start < count; start += kChunk, buffer ^= 1) {
    const int n = std::min(kChunk, count - start);
    TakeSquares(channels, nChannels, offset + start, n, magnitude, sums, removed);
    const int both = std::min(n, pendingCount);
    int k = 0;
    for (; k < both; ++k) {
      sumStep(k);
      runStep(pending, k);
    }
    for (; k < n; ++k) sumStep(k);
    for (; k < pendingCount; ++k) runStep(pending, k);
    recordRuns();

    // Silence in the whole window, or a sum rounded below zero, gives a crest that is not a number;
    // it then compares neither way, and neither does the frame after it.
    double* crest = crests[buffer];
    k = 0;
#if defined(VORLAK_DSP_AVX2)
    if (kernels == InstructionSet::Avx2Fma) {
      analyser_kernel::CrestsAvx2(magnitude, sums, static_cast<double>(windowLength), crest, n);
      k = n;
    }
#endif
    const Pair window = Splat(static_cast<double>(windowLength));
    for (; k + 1 < n; k += 2) Store(crest + k, Load(magnitude + k) / SquareRoot(Load(sums + k) / window));
    for (; k < n; ++k) crest[k] = magnitude[k] / std::sqrt(sums[k] / static_cast<double>(windowLength));
    pending = crest;
    pendingCount = n;
  }
  for (int k = 0; k < pendingCount; ++k) runStep(pending, k);
  recordRuns();

  sumSquares = s;
  riseAccumulator = running[0];
  fallAccumulator = running[1];
  previousCrest = previous;
}

void AttackReleaseAnalyzer::CopyHistories(std::vector<double>& rise, std::vector<double>& fall) const {
  riseTimes.CopyTo(rise);
  fallTimes.CopyTo(fall);
}
