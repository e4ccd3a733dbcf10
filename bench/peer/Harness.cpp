/*
 * Measure gives each contender a TypedRunner that holds the whole signal in that contender's
 * sample type. It runs an untimed warm-up for all of them, then interleaved passes that each time
 * one contender's blocks with the thread CPU clock and store nanoseconds per frame. DenormalMode
 * holds the flush-to-zero setting for the whole measurement. FormatResults turns the results into
 * a table, the contenders' descriptions and each group's ratios to its peer.
 */
#include "bench/peer/Harness.h"

#include <time.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <stdexcept>

namespace vorlak::peer {

namespace {

// Seconds and nanoseconds are folded into one signed 64-bit count, which spans centuries, so a
// difference of two readings cannot overflow.
std::int64_t ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Takes its own copy, so sorting leaves the caller's pass-order values alone. An even count
// averages the middle two: {1, 3, 4, 9} gives 3.5; empty gives NaN.
double MedianOf(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// One contender's buffers in its own sample type and its place in the looping signal.
class Runner {
 public:
  virtual ~Runner() = default;
  // Runs `blocks` blocks from the current position; returns thread CPU nanoseconds if `timed`.
  virtual std::int64_t Run(int blocks, bool timed) = 0;
  virtual double OutputPeakDb() const = 0;
};

template <typename Sample>
class TypedRunner final : public Runner {
 public:
  // Measure has checked that the length is a whole multiple of the block, so blockCount blocks
  // cover the signal exactly. The output is sized to the full signal, so each block writes its own
  // stretch.
  TypedRunner(ProcessFn<Sample> fn, const StereoSignal& signal, int blockFrames)
      : process(std::move(fn)), block(blockFrames), blockCount(signal.Frames() / static_cast<size_t>(blockFrames)) {
    in[0].assign(signal.left.begin(), signal.left.end());
    in[1].assign(signal.right.begin(), signal.right.end());
    out[0].assign(signal.Frames(), Sample{});
    out[1].assign(signal.Frames(), Sample{});
  }

  std::int64_t Run(int blocks, bool timed) override {
    const Sample* const inL = in[0].data();
    const Sample* const inR = in[1].data();
    Sample* const outL = out[0].data();
    Sample* const outR = out[1].data();
    const ProcessFn<Sample>& fn = process;
    // The position carries over between calls and wraps after the last block, so a timed pass
    // starts where its warm-up stopped. With a 94-block signal, 4 warm-up blocks starting at block
    // 0 leave the pass to start at block 4.
    size_t pos = position;
    // Only the process calls and the pointer arithmetic that feeds them are inside the clock pair.
    const std::int64_t start = timed ? ThreadCpuNs() : 0;
    for (int b = 0; b < blocks; ++b) {
      const size_t offset = pos * block;
      const Sample* const ins[2] = {inL + offset, inR + offset};
      Sample* const outs[2] = {outL + offset, outR + offset};
      fn(ins, outs, block);
      if (++pos == blockCount) pos = 0;
    }
    const std::int64_t stop = timed ? ThreadCpuNs() : 0;
    position = pos;
    // An untimed run returns 0, because both readings are then 0.
    return stop - start;
  }

  // The peak covers every block's latest output. Silence gives -infinity; a peak of 0.5 gives
  // about -6.02 dB.
  double OutputPeakDb() const override {
    double peak = 0.0;
    for (const auto& channel : out)
      for (Sample v : channel) peak = std::max(peak, std::fabs(static_cast<double>(v)));
    return peak > 0 ? 20.0 * std::log10(peak) : -INFINITY;
  }

 private:
  ProcessFn<Sample> process;
  size_t block;
  size_t blockCount;
  size_t position = 0;
  std::vector<Sample> in[2];
  std::vector<Sample> out[2];
};

// Saves the SSE control register on construction and puts it back on destruction, so the flush
// setting affects only this thread and only for the object's lifetime.
class DenormalMode {
 public:
  explicit DenormalMode(bool flush) : saved(_mm_getcsr()) {
    if (flush) _mm_setcsr(saved | 0x8040);  // FTZ (bit 15) | DAZ (bit 6)
  }
  ~DenormalMode() { _mm_setcsr(saved); }
  DenormalMode(const DenormalMode&) = delete;
  DenormalMode& operator=(const DenormalMode&) = delete;

 private:
  unsigned saved;
};

}  // namespace

// Min and Max also give NaN for a contender with no passes, as Median does through MedianOf.
double ContenderResult::Median() const { return MedianOf(nsPerFrame); }
double ContenderResult::Min() const {
  return nsPerFrame.empty() ? NAN : *std::min_element(nsPerFrame.begin(), nsPerFrame.end());
}
double ContenderResult::Max() const {
  return nsPerFrame.empty() ? NAN : *std::max_element(nsPerFrame.begin(), nsPerFrame.end());
}

std::vector<ContenderResult> Measure(const std::vector<Contender>& contenders, const StereoSignal& signal,
                                     const TimingOptions& options) {
  if (options.blockFrames <= 0) throw std::invalid_argument("block size must be positive");
  if (signal.right.size() != signal.left.size()) throw std::invalid_argument("signal channels differ in length");
  if (signal.Frames() == 0 || signal.Frames() % static_cast<size_t>(options.blockFrames) != 0)
    throw std::invalid_argument("signal length " + std::to_string(signal.Frames()) + " is not a positive multiple of " +
                                std::to_string(options.blockFrames) + " frames");
  // By default one pass is the whole signal: 48128 frames in 512-frame blocks is 94 timed blocks.
  const int timedBlocks = options.timedBlocks > 0
                              ? options.timedBlocks
                              : static_cast<int>(signal.Frames() / static_cast<size_t>(options.blockFrames));

  std::vector<std::unique_ptr<Runner>> runners;
  std::vector<ContenderResult> results;
  for (const Contender& c : contenders) {
    // The variant's alternative decides the runner's sample type. An empty process function throws
    // before anything runs, and runners and results keep the contenders' order.
    runners.push_back(std::visit(
        [&](const auto& fn) -> std::unique_ptr<Runner> {
          using Fn = std::decay_t<decltype(fn)>;
          if (!fn) throw std::invalid_argument("contender " + c.name + " has no process function");
          if constexpr (std::is_same_v<Fn, ProcessFn<float>>)
            return std::make_unique<TypedRunner<float>>(fn, signal, options.blockFrames);
          else
            return std::make_unique<TypedRunner<double>>(fn, signal, options.blockFrames);
        },
        c.process));
    ContenderResult r;
    r.name = c.name;
    r.group = c.group;
    r.peer = c.peer;
    results.push_back(std::move(r));
  }

  // Set before the warm-up, so warm-up blocks run under the same floating-point mode as timed
  // ones.
  DenormalMode denormals(options.flushDenormals);
  for (auto& runner : runners) runner->Run(options.initialWarmupBlocks, false);
  const double framesPerPass = static_cast<double>(timedBlocks) * options.blockFrames;
  const size_t n = runners.size();
  for (int pass = 0; pass < options.passes; ++pass) {
    for (size_t k = 0; k < n; ++k) {
      // With three runners the order is 0 1 2 in pass 0, 1 2 0 in pass 1 and 2 0 1 in pass 2.
      const size_t i = (static_cast<size_t>(pass) + k) % n;  // rotate who goes first
      runners[i]->Run(options.passWarmupBlocks, false);
      const std::int64_t ns = runners[i]->Run(timedBlocks, true);
      // For example, 4812800 ns over 94 blocks of 512 frames (48128 frames) is 100 ns per frame.
      results[i].nsPerFrame.push_back(static_cast<double>(ns) / framesPerPass);
    }
  }
  for (size_t i = 0; i < n; ++i) {
    results[i].outputPeakDb = runners[i]->OutputPeakDb();
    // Descriptions are taken only after all timing, so their cost never enters a pass.
    if (contenders[i].describe) results[i].description = contenders[i].describe();
  }
  return results;
}

std::string FormatResults(const std::vector<ContenderResult>& results, double sampleRate) {
  std::ostringstream s;
  char line[512];
  size_t width = 9;
  // The name column is at least as wide as the "contender" heading, which is 9 characters.
  for (const auto& r : results) width = std::max(width, r.name.size());
  const int w = static_cast<int>(width);
  std::snprintf(line, sizeof line, "%-*s %-5s %10s %9s %9s %7s %8s %9s\n", w, "contender", "group", "min", "median",
                "max", "spread", "%core RT", "out peak");
  s << line;
  std::snprintf(line, sizeof line, "%-*s %-5s %10s %9s %9s %7s %8s %9s\n", w, "", "", "ns/frame", "ns/frame",
                "ns/frame", "max/min", "(min)", "dBFS");
  s << line;
  for (const auto& r : results) {
    // Share of one core that real-time playback of this contender takes: ns per frame times frames per second.
    const double percentRealTime = r.Min() * sampleRate * 1e-9 * 100.0;
    // A minimum of 100 ns/frame at 48 kHz prints 0.48%. Spread is max over min, so 1.000 means
    // every pass took the same time.
    std::snprintf(line, sizeof line, "%-*s %-5s %10.2f %9.2f %9.2f %7.3f %7.2f%% %9.2f\n", w, r.name.c_str(),
                  r.group.c_str(), r.Min(), r.Median(), r.Max(), r.Max() / r.Min(), percentRealTime, r.outputPeakDb);
    s << line;
  }
  bool anyDescription = false;
  for (const auto& r : results)
    if (!r.description.empty()) {
      if (!anyDescription) s << '\n';
      anyDescription = true;
      s << r.name << ": " << r.description << '\n';
    }

  // Ratios within each group. The headline divides pass i of a contender by pass i of the peer (they
  // ran next to each other), so a slow stretch of the machine cancels out, and takes the median of those.
  std::map<std::string, const ContenderResult*> peers;
  // Only the first peer listed in a group is used. Peers get no ratio row, and neither do
  // contenders whose group has no peer.
  for (const auto& r : results)
    if (r.peer && !peers.count(r.group)) peers[r.group] = &r;
  bool header = false;
  for (const auto& r : results) {
    if (r.peer) continue;
    auto it = peers.find(r.group);
    if (it == peers.end()) continue;
    const ContenderResult& p = *it->second;
    std::vector<double> paired;
    // Pairs run only as far as both lists go; every result from Measure has one value per pass.
    for (size_t i = 0; i < r.nsPerFrame.size() && i < p.nsPerFrame.size(); ++i)
      paired.push_back(r.nsPerFrame[i] / p.nsPerFrame[i]);
    if (!header) {
      s << "\nratio to the peer of the same group (below 0.5 means at most half the peer's time):\n";
      header = true;
    }
    std::snprintf(line, sizeof line, "  %s / %s: %.3f (median of paired passes); %.3f (minima), %.3f (medians)\n",
                  r.name.c_str(), p.name.c_str(), MedianOf(paired), r.Min() / p.Min(), r.Median() / p.Median());
    s << line;
  }
  return s.str();
}

}  // namespace vorlak::peer
