// Times several audio processors ("contenders") on the same stereo signal, so that their costs can be
// compared as a ratio measured in one run.
//
// What is timed: thread CPU time (CLOCK_THREAD_CPUTIME_ID) around a loop that does nothing but call the
// contender's process function once per block. The signal is converted to each contender's sample type
// (float for LADSPA, double for our chain) and laid out in whole-signal buffers before any timing, and
// each call gets pointers into those buffers, so conversion, copying and buffer preparation stay outside
// the timed region. Thread CPU time leaves out time the thread spent descheduled, which matters on a
// machine shared with builds; it still includes slow-downs from shared caches and busy sibling cores.
//
// One clock pair spans a whole pass of blocks rather than each block: reading the thread CPU clock is a
// system call of a few hundred nanoseconds, a few percent of one block, and would be charged to every
// contender alike, pulling their ratio towards 1.
//
// Passes of the contenders are interleaved (A B C, B C A, C A B, ...), so a change of machine load
// during the run falls on all of them rather than on whichever happened to be measured last.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "bench/peer/TestSignal.h"

namespace vorlak::peer {

// One block: in[0..1] and out[0..1] point at `frames` samples of the left and right channel.
template <typename Sample>
using ProcessFn = std::function<void(const Sample* const* in, Sample* const* out, int frames)>;

struct Contender {
  std::string name;
  // Contenders in the same group are compared with each other, e.g. "4x" or "8x" oversampling.
  std::string group;
  // The reference of its group: other contenders' times are divided by its time.
  bool peer = false;
  std::variant<ProcessFn<float>, ProcessFn<double>> process;
  // Whatever the process function needs alive (a plug-in instance, our chain). Released with the contender.
  std::shared_ptr<void> state;
  // Optional, outside timing: a line to print after the run (latency, meters, ...).
  std::function<std::string()> describe;
};

struct TimingOptions {
  int blockFrames = 512;
  // Untimed blocks once before the first pass: first-touch page faults, lazy allocation, filter history.
  int initialWarmupBlocks = 94;  // about one second at 48 kHz
  // Untimed blocks before each pass, so each pass starts with the contender's code and data back in cache
  // after the other contenders' passes.
  int passWarmupBlocks = 4;
  // Timed blocks per pass; 0 means the whole signal once (every block of material counted equally).
  int timedBlocks = 0;
  int passes = 21;
  // Flush-to-zero and denormals-are-zero while running, as a DAW's audio thread sets them.
  bool flushDenormals = true;
};

struct ContenderResult {
  std::string name;
  std::string group;
  bool peer = false;
  std::vector<double> nsPerFrame;  // one value per pass, in pass order
  double Median() const;
  double Min() const;
  double Max() const;
  double outputPeakDb = 0.0;  // over the last processed pass of output, a sanity check that it did work
  std::string description;
};

// Runs every contender's warm-up, then `passes` interleaved timed passes. The signal's length must be a
// multiple of blockFrames. Contenders are run one after another on the calling thread.
std::vector<ContenderResult> Measure(const std::vector<Contender>& contenders, const StereoSignal& signal,
                                     const TimingOptions& options);

// The table of results and, for every group that has a peer and other contenders, their ratios to it.
std::string FormatResults(const std::vector<ContenderResult>& results, double sampleRate);

}  // namespace vorlak::peer
