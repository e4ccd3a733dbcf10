/*
 * Builds VorlakK52 contenders for the peer benchmark and times the stages of its chain. MakePlugin
 * creates a PluginDriver set to the setup's oversampling choice and auto attack/release flag.
 * OwnChainContender wraps that driver in a Contender whose process function is ProcessCall, one
 * VST 3 call per block. MeasureOwnStages drives its own plug-in block by block with a TscProbe
 * attached to the chain and keeps each stage's least self time over the passes. It then converts
 * ticks to nanoseconds per frame with TicksPerNs and formats the result as a table.
 */
#include "bench/peer/OwnChain.h"

#include <time.h>
#include <x86intrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>

#include "core/AudioChain.h"
#include "core/ParamIndex.h"
#include "dsp/InstructionSet.h"
#include "support/PluginDriver.h"

namespace vorlak::peer {

namespace {

using Stage = AudioChain::Stage;
using vorlak::test::PluginDriver;

// Returns shared ownership of the driver; callers keep only the raw driver->plugin pointer, so the
// driver must outlive every use of that pointer.
std::shared_ptr<PluginDriver> MakePlugin(const OwnChainSetup& setup, double sampleRate, int maxBlock) {
  auto driver = std::make_shared<PluginDriver>(sampleRate, maxBlock);
  driver->Set(ParamIndex::Oversampling, setup.oversampling);
  driver->Set(ParamIndex::AutoAttRel, setup.autoAttackRelease ? 1.0 : 0.0);
  return driver;
}

// One host process call: 64-bit buffers, playing transport, no automation.
void ProcessCall(VorlakK52& plugin, double sampleRate, const double* const* in, double* const* out, int frames) {
  // The plug-in only reads its inputs (the chain runs on its own copies); VST 3 passes them as
  // non-const pointers anyway.
  double* inPtrs[2] = {const_cast<double*>(in[0]), const_cast<double*>(in[1])};
  double* outPtrs[2] = {out[0], out[1]};
  Steinberg::Vst::AudioBusBuffers inBus{};
  inBus.numChannels = 2;
  inBus.channelBuffers64 = inPtrs;
  Steinberg::Vst::AudioBusBuffers outBus{};
  outBus.numChannels = 2;
  outBus.channelBuffers64 = outPtrs;
  // Only the playing state and the sample rate are set; every other transport field stays
  // value-initialised.
  Steinberg::Vst::ProcessContext context{};
  context.state = static_cast<Steinberg::uint32>(Steinberg::Vst::ProcessContext::kPlaying);
  context.sampleRate = sampleRate;
  // Parameter changes and events stay null, so each call processes audio with whatever parameter
  // values the plug-in already holds.
  Steinberg::Vst::ProcessData data{};
  data.processMode = Steinberg::Vst::kRealtime;
  data.symbolicSampleSize = Steinberg::Vst::kSample64;
  data.numSamples = frames;
  data.numInputs = 1;
  data.numOutputs = 1;
  data.inputs = &inBus;
  data.outputs = &outBus;
  data.processContext = &context;
  plugin.process(&data);
}

// Converts the linear block gain to decibels, so a gain of 0.5 prints as -6.0 dB; the text is cut
// at 199 characters.
std::string Describe(const VorlakK52& plugin) {
  char text[200];
  std::snprintf(text, sizeof text, "%dx oversampling, %s kernels, gain reduction at the end %.1f dB",
                plugin.OversamplingRatio(), InstructionSetName(plugin.Chain().KernelSet()),
                20.0 * std::log10(plugin.BlockGain()));
  return text;
}

// Time-stamp counter ticks per nanosecond, against the monotonic clock over 50 ms.
double TicksPerNs() {
  auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
  };
  const double t0 = now();
  const std::uint64_t c0 = __rdtsc();
  // Busy-waits 50 ms of monotonic time (50e6 ns) so that the tick count spans a long interval.
  while (now() - t0 < 50e6) {
  }
  const double t1 = now();
  const std::uint64_t c1 = __rdtsc();
  // Each counter read follows its clock read, so both intervals open and close in the same order;
  // for example, 150,000,000 ticks over 50e6 ns gives 3 ticks per ns.
  return static_cast<double>(c1 - c0) / (t1 - t0);
}

// Self time of every stage (a nested stage's time is taken out of the stage around it), in ticks.
class TscProbe final : public AudioChain::StageProbe {
 public:
  // Beyond kMaxDepth only the depth counter moves, so Begin/End pairs stay balanced even though
  // those stages are not recorded.
  void Begin(Stage stage) override {
    if (depth < kMaxDepth) open[depth] = {stage, __rdtsc(), 0};
    ++depth;
  }
  void End(Stage) override {
    const std::uint64_t now = __rdtsc();
    // Pops the innermost open stage; a frame that was too deep to record is skipped here.
    if (--depth >= kMaxDepth || depth < 0) return;
    const Open& o = open[depth];
    const std::uint64_t elapsed = now - o.start;
    // Self time is elapsed minus nested time, clamped at zero; an outer stage of 1000 ticks
    // holding a 300-tick inner stage is credited 700, and the inner stage 300.
    self[static_cast<size_t>(o.stage)] += elapsed - std::min(elapsed, o.children);
    // The parent is charged the child's whole elapsed time, which includes the child's own
    // children, so each tick lands in exactly one stage.
    if (depth > 0 && depth - 1 < kMaxDepth) open[depth - 1].children += elapsed;
  }
  // Zeros only the totals; call it between blocks, when no stage is open.
  void Clear() { self.fill(0); }
  const std::array<std::uint64_t, AudioChain::kStageCount>& Self() const { return self; }

 private:
  struct Open {
    Stage stage;
    std::uint64_t start;
    std::uint64_t children;
  };
  static constexpr int kMaxDepth = 8;
  std::array<Open, kMaxDepth> open{};
  int depth = 0;
  std::array<std::uint64_t, AudioChain::kStageCount> self{};
};

class DenormalsFlushed {
 public:
  // Saves MXCSR, ORs in fixed bits, and restores the saved value on destruction; copying is
  // deleted so the restore happens exactly once.
  DenormalsFlushed() : saved(_mm_getcsr()) { _mm_setcsr(saved | 0x8040); }
  ~DenormalsFlushed() { _mm_setcsr(saved); }
  DenormalsFlushed(const DenormalsFlushed&) = delete;
  DenormalsFlushed& operator=(const DenormalsFlushed&) = delete;

 private:
  unsigned saved;
};

}  // namespace

std::string OwnChainLabel(const OwnChainSetup& setup) {
  static const char* const kChoices[] = {"Auto (4x)", "2x", "4x", "8x"};
  // Choices 0 to 3 index the table and anything else gives "?"; for example, {3, true} yields "8x,
  // auto Att/Rel".
  std::string label = setup.oversampling >= 0 && setup.oversampling <= 3 ? kChoices[setup.oversampling] : "?";
  if (setup.autoAttackRelease) label += ", auto Att/Rel";
  return label;
}

Contender OwnChainContender(const OwnChainSetup& setup, double sampleRate, int maxBlock, std::string name,
                            std::string group) {
  auto driver = MakePlugin(setup, sampleRate, maxBlock);
  VorlakK52* plugin = driver->plugin;
  Contender c;
  c.name = std::move(name);
  c.group = std::move(group);
  c.peer = false;
  // Captures the raw plug-in pointer; it stays valid because c.state below shares ownership of the
  // driver with every copy of the Contender.
  c.process = ProcessFn<double>([plugin, sampleRate](const double* const* in, double* const* out, int frames) {
    ProcessCall(*plugin, sampleRate, in, out, frames);
  });
  c.describe = [plugin] { return Describe(*plugin); };
  c.state = std::move(driver);
  return c;
}

std::string MeasureOwnStages(const OwnChainSetup& setup, const StereoSignal& signal, const TimingOptions& options) {
  const int block = options.blockFrames;
  // Whole blocks only; any frames left after the last full block are never played.
  const size_t blockCount = signal.Frames() / static_cast<size_t>(block);
  // Zero means the whole signal, for example 192000 / 512 = 375 blocks.
  const int timedBlocks = options.timedBlocks > 0 ? options.timedBlocks : static_cast<int>(blockCount);
  auto driver = MakePlugin(setup, signal.sampleRate, block);
  VorlakK52& plugin = *driver->plugin;
  std::vector<double> out[2] = {std::vector<double>(static_cast<size_t>(block)),
                                std::vector<double>(static_cast<size_t>(block))};
  size_t position = 0;
  // position persists across the warm-up and all passes, wrapping at blockCount, so each pass
  // continues through the signal where the previous one stopped.
  auto run = [&](int blocks, std::uint64_t* callTicks) {
    for (int b = 0; b < blocks; ++b) {
      const size_t offset = position * static_cast<size_t>(block);
      const double* in[2] = {signal.left.data() + offset, signal.right.data() + offset};
      double* o[2] = {out[0].data(), out[1].data()};
      const std::uint64_t start = callTicks ? __rdtsc() : 0;
      ProcessCall(plugin, signal.sampleRate, in, o, block);
      if (callTicks) *callTicks += __rdtsc() - start;
      if (++position == blockCount) position = 0;
    }
  };

  // Stays in force for every run below, both warm-up and timed.
  const DenormalsFlushed denormals;
  run(options.initialWarmupBlocks, nullptr);
  TscProbe probe;
  // The bench owns the plug-in and no block is running: attaching the probe is safe here.
  const_cast<AudioChain&>(plugin.Chain()).SetStageProbe(&probe);
  std::array<double, AudioChain::kStageCount> least;
  least.fill(INFINITY);
  double leastCall = INFINITY, leastRest = INFINITY;
  for (int pass = 0; pass < options.passes; ++pass) {
    run(options.passWarmupBlocks, nullptr);
    probe.Clear();
    std::uint64_t callTicks = 0;
    run(timedBlocks, &callTicks);
    std::uint64_t staged = 0;
    for (int s = 0; s < AudioChain::kStageCount; ++s) {
      // Minima are taken per stage independently, so the rows may come from different passes.
      least[static_cast<size_t>(s)] =
          std::min(least[static_cast<size_t>(s)], static_cast<double>(probe.Self()[static_cast<size_t>(s)]));
      staged += probe.Self()[static_cast<size_t>(s)];
    }
    leastCall = std::min(leastCall, static_cast<double>(callTicks));
    // Overhead is the call time minus the stage times of the same pass, clamped at zero.
    leastRest = std::min(leastRest, static_cast<double>(callTicks - std::min(callTicks, staged)));
  }
  const_cast<AudioChain&>(plugin.Chain()).SetStageProbe(nullptr);

  // Turns total ticks into nanoseconds per frame; at 3 ticks/ns with 375 blocks of 512 frames, the
  // divisor is 576000.
  const double perFrame = 1.0 / (TicksPerNs() * static_cast<double>(timedBlocks) * block);
  auto ns = [&](Stage s) { return least[static_cast<size_t>(s)] * perFrame; };
  const double call = leastCall * perFrame;
  std::ostringstream text;
  char line[200];
  std::snprintf(line, sizeof line, "stages of VorlakK52 %s (%s kernels), ns per stereo frame, least of %d passes:\n",
                OwnChainLabel(setup).c_str(), InstructionSetName(plugin.Chain().KernelSet()), options.passes);
  text << line;
  auto row = [&](const char* what, double v) {
    // Each row's share is relative to the least whole-call time.
    std::snprintf(line, sizeof line, "  %-42s %8.2f  %5.1f %%\n", what, v, 100.0 * v / call);
    text << line;
  };
  const double stages = ns(Stage::Compressors) + ns(Stage::PreStages) + ns(Stage::PostStages) + ns(Stage::Oversampled) +
                        ns(Stage::InputTrimAndMeter) + ns(Stage::OutputTrimAndMeter) + ns(Stage::DryWetMix) +
                        ns(Stage::Analyser);
  // The AVX2 kernels run the oversampler's steps inside the compressor pass (one pass over the host
  // frames), so their time is the compressor loop's there and the up/down-sampling row holds the rest.
  const bool fused = plugin.Chain().KernelSet() == InstructionSet::Avx2Fma;
  row(fused ? "compressor loop with up/down-sampling" : "compressor loop", ns(Stage::Compressors));
  row("analog stages, pre + post", ns(Stage::PreStages) + ns(Stage::PostStages));
  row("  pre", ns(Stage::PreStages));
  row("  post", ns(Stage::PostStages));
  row(fused ? "up/down-sampling (rest)" : "up/down-sampling", ns(Stage::Oversampled));
  row("meters with trims, input + output", ns(Stage::InputTrimAndMeter) + ns(Stage::OutputTrimAndMeter));
  row("  input", ns(Stage::InputTrimAndMeter));
  row("  output", ns(Stage::OutputTrimAndMeter));
  row("dry/wet mix (none at 100 % wet)", ns(Stage::DryWetMix));
  row("analyser", ns(Stage::Analyser));
  row("block overhead (rest of the process call)", leastRest * perFrame);
  row("sum of the above", stages + leastRest * perFrame);
  row("whole process call (least pass)", call);
  return text.str();
}

}  // namespace vorlak::peer
