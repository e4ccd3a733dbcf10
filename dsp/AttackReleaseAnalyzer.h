#pragma once

#include <atomic>
#include <vector>

#include "dsp/InstructionSet.h"

// A first-in first-out run of doubles with a fixed upper size. Storage grows
// by doubling as entries arrive, up to the limit, and is kept when cleared, so
// once a queue has reached its limit pushing never allocates again.
class HistoryQueue {
 public:
  explicit HistoryQueue(int limit);

  int size() const { return count; }
  bool empty() const { return count == 0; }
  int limit() const { return maxCount; }

  // Oldest first.
  double operator[](int i) const { return storage[Wrap(head + i)]; }

  // Appends v. When the queue already held `limit` entries, the oldest is
  // removed, written to dropped, and true is returned.
  bool PushBack(double v, double& dropped);
  void PushBack(double v) {
    double ignored;
    PushBack(v, ignored);
  }

  // The n values appended in order, as n calls of PushBack would; once full, without a call per entry.
  void Append(const double* values, int n);

  void Clear();

  bool full() const { return count == maxCount; }
  // Only while full, for replacing many entries at once: the slots of the oldest entries from the
  // oldest on, up to the end of the storage (`length` of them, at least one). SkipOldest(n), n at most
  // that length, then makes the n entries written there the newest.
  double* OldestRun(int& length) {
    length = static_cast<int>(storage.size()) - head;
    return storage.data() + head;
  }
  void SkipOldest(int n) { head = static_cast<int>(Wrap(head + n)); }

  // Replaces out's contents with the entries, oldest first. Allocates only when
  // out's capacity is too small.
  void CopyTo(std::vector<double>& out) const;

 private:
  size_t Wrap(int i) const {
    const int cap = static_cast<int>(storage.size());
    return static_cast<size_t>(i >= cap ? i - cap : i);
  }
  void Grow();

  std::vector<double> storage;
  int head = 0;
  int count = 0;
  int maxCount;
};

// Watches the input's crest factor (frame magnitude over a moving RMS) and
// records how long it keeps rising and how long it keeps falling. The
// durations of completed runs feed the automatic attack and release.
class AttackReleaseAnalyzer {
 public:
  // samplingRate: one frame counts 1/samplingRate seconds. windowLength: the
  // RMS window in frames and the most entries a history keeps. Both are held
  // to at least 1.
  AttackReleaseAnalyzer(int samplingRate, int windowLength);

  // Reads one block; changes no sample. Allocates only while a history grows
  // towards its limit.
  void Process(double* const* channels, int nChannels, int nFrames);

  // Any thread: the next Process empties the histories and the window; the
  // run in progress and the last crest carry on.
  void RequestHistoryReset() { resetPending.store(true); }
  bool IsHistoryResetPending() const { return resetPending.load(); }
  // On the thread that runs Process: everything measured is forgotten at
  // once, as after construction; the storage is kept.
  void Reset();
  // Chosen at preparation, never per block: the crest pass in four lanes where the library carries it
  // and the processor has AVX2 (a set not available runs the baseline). The results are the same bit
  // for bit.
  void SetInstructionSet(InstructionSet set);

  // Copies of the two histories, oldest first; see HistoryQueue::CopyTo.
  void CopyHistories(std::vector<double>& rise, std::vector<double>& fall) const;

  // --- Readings (the thread that runs Process, or while it cannot run) -------

  int GetSamplingRate() const { return samplingRate; }
  int GetWindowLength() const { return windowLength; }
  // Durations of completed rising and falling runs in seconds, oldest first.
  const HistoryQueue& GetRiseTimes() const { return riseTimes; }
  const HistoryQueue& GetFallTimes() const { return fallTimes; }
  // The magnitudes in the RMS window, oldest first.
  const HistoryQueue& GetWindow() const { return history; }
  double GetSumSquares() const { return sumSquares; }
  // The last crest formed; 0 before the first.
  double GetPreviousCrest() const { return previousCrest; }
  // The durations of the rising or falling run in progress.
  double GetRiseAccumulator() const { return riseAccumulator; }
  double GetFallAccumulator() const { return fallAccumulator; }

  // Fixed for the analyser's life; also read as members outside the DSP code.
  const int samplingRate;
  const int windowLength;

 private:
  // One frame while the window fills (no crest yet, the history may grow).
  void StepFilling(double mono);
  // The rest of the block once the window is full (count frames from offset on); see Process.
  void RunFull(double* const* channels, int nChannels, int offset, int count, double frameTime);
  void TakeSquares(double* const* channels, int nChannels, int offset, int n, double* magnitude, double* added,
                   double* removed);

  // Set from any thread; the next Process empties the histories.
  std::atomic<bool> resetPending{false};
  InstructionSet kernels = InstructionSet::Baseline;
  HistoryQueue history;
  HistoryQueue riseTimes;
  HistoryQueue fallTimes;
  double sumSquares = 0.0;
  double previousCrest = 0.0;
  double riseAccumulator = 0.0;
  double fallAccumulator = 0.0;
};
