#pragma once
// What the strict-host suite's programs share: a built module loaded through its entry points
// only, instances set up as a careful host sets them up (the shared fakes speaking the module's
// conventions), audio buffers of either sample size, parameter changes that never allocate (so
// that a process call that allocates is the plug-in's doing), and small readings a host makes:
// whether output is finite, how many threads the process runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/ComPtr.h"
#include "host/Instance.h"
#include "host/Module.h"
#include "module/ModuleTestSupport.h"
#include "platform/vst3/IAudioProcessor.h"
#include "platform/vst3/IComponent.h"
#include "platform/vst3/IEditController.h"
#include "platform/vst3/Strings.h"
#include "support/Vst3Fakes.h"

namespace vorlak::stricthost {

using moduletest::Modules;
using moduletest::ModuleUnderTest;

// The plug-in's parameter ids, as hosts store them in projects.
namespace Id {
inline constexpr Steinberg::Vst::ParamID Input = 0, Output = 1, Ratio = 2, Attack = 3, Release = 4, CompOff = 5,
                                         Analog = 6, Hiss = 7, TargetGR = 8, AutoGR = 9, AutoAttRel = 10,
                                         InputTrim = 11, OutputTrim = 12, LinkIO = 13, MakeupGain = 14, AutoGain = 15,
                                         AutoGainTarget = 16, PluginBypass = 17, Oversampling = 18, DryWet = 19,
                                         Bypass = 65536;
inline constexpr int kPluginParams = 20;
}  // namespace Id

// Every parameter id the controller lists, the framework bypass last.
std::vector<Steinberg::Vst::ParamID> AllParamIds();

// One built module, loaded with dlopen and reached through GetPluginFactory, with its effect class.
class LoadedModule {
 public:
  explicit LoadedModule(const ModuleUnderTest& m);
  bool Ok() const { return error.empty(); }
  const std::string& Error() const { return error; }
  const Steinberg::Conventions& Codes() const { return module.Conventions(); }
  const host::ComPtr<Steinberg::IPluginFactory>& Factory() const { return factory; }
  const Steinberg::int8* ClassId() const { return cid; }

 private:
  host::Module module;
  host::ComPtr<Steinberg::IPluginFactory> factory;
  Steinberg::TUID cid{};
  std::string error;
};

// One initialised instance with its host application and a component handler that records each
// call and its thread. The fakes are declared before the instance so that they outlive it.
class Plug {
 public:
  explicit Plug(const LoadedModule& module, const char* hostName = "vorlak strict host");
  ~Plug();
  Plug(const Plug&) = delete;
  Plug& operator=(const Plug&) = delete;

  bool Ok() const { return instance && instance->Ok(); }
  std::string Error() const { return instance ? instance->Error() : "no instance"; }
  const Steinberg::Conventions& Codes() const { return *codes; }
  Steinberg::Vst::IComponent& Component() const { return *instance->Component(); }
  Steinberg::Vst::IAudioProcessor& Processor() const { return *instance->Processor(); }
  Steinberg::Vst::IEditController& Controller() const { return *instance->Controller(); }

  // setupProcessing with these figures.
  Steinberg::tresult Setup(double rate, Steinberg::int32 maxBlock,
                           Steinberg::int32 sampleSize = Steinberg::Vst::kSample32,
                           Steinberg::int32 mode = Steinberg::Vst::kRealtime);
  // Stereo buses, set-up, activation and processing on: the state in which hosts process. False
  // (with the failing call in `why`) when any step is refused.
  bool Start(double rate, Steinberg::int32 maxBlock, Steinberg::int32 sampleSize = Steinberg::Vst::kSample32,
             std::string* why = nullptr);
  // Processing off, then deactivation, as hosts end it; harmless when not started.
  void Stop();

  // Every parameter's normalised value as the controller reports it, in AllParamIds order.
  std::vector<double> Values() const;
  // Display text of a value, or "<refused>".
  std::string Text(Steinberg::Vst::ParamID id, double normalised) const;

  test::TestHostApplication application;
  test::RecordingComponentHandler handler;

 private:
  const Steinberg::Conventions* codes;
  std::unique_ptr<host::Instance> instance;
  bool started = false;
};

// A parameter queue with room for a fixed number of points: adding and reading never allocate.
class FixedQueue final : public Steinberg::Vst::IParamValueQueue {
 public:
  static constexpr int kCapacity = 64;
  FixedQueue() = default;

  void Reset(Steinberg::Vst::ParamID queueId, const Steinberg::Conventions* conventions) {
    id = queueId;
    speaks = conventions;
    count = 0;
  }
  Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 addRef() override { return 1; }
  Steinberg::uint32 release() override { return 1; }
  Steinberg::Vst::ParamID getParameterId() override { return id; }
  Steinberg::int32 getPointCount() override { return count; }
  Steinberg::tresult getPoint(Steinberg::int32 index, Steinberg::int32* sampleOffset,
                              Steinberg::Vst::ParamValue* value) override;
  Steinberg::tresult addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                              Steinberg::int32* index) override;

  double LastValue() const { return count > 0 ? values[static_cast<size_t>(count - 1)] : std::nan(""); }

 private:
  Steinberg::Vst::ParamID id = 0;
  const Steinberg::Conventions* speaks = nullptr;
  Steinberg::int32 count = 0;
  std::array<Steinberg::int32, kCapacity> offsets{};
  std::array<double, kCapacity> values{};
};

// The parameter changes of one process call, in or out, in fixed storage: a host's audio thread
// hands these over without allocating, so every allocation seen during a call is the plug-in's.
class FixedChanges final : public Steinberg::Vst::IParameterChanges {
 public:
  static constexpr int kCapacity = 32;
  explicit FixedChanges(const Steinberg::Conventions& conventions) : speaks(&conventions) {}

  FixedChanges& Add(Steinberg::Vst::ParamID id, Steinberg::int32 offset, double value);
  void Clear() { count = 0; }
  // The queue of `id`, or nullptr.
  FixedQueue* Find(Steinberg::Vst::ParamID id);
  Steinberg::int32 PointCount() const;

  Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 addRef() override { return 1; }
  Steinberg::uint32 release() override { return 1; }
  Steinberg::int32 getParameterCount() override { return count; }
  Steinberg::Vst::IParamValueQueue* getParameterData(Steinberg::int32 index) override;
  Steinberg::Vst::IParamValueQueue* addParameterData(const Steinberg::Vst::ParamID* id,
                                                     Steinberg::int32* index) override;

 private:
  const Steinberg::Conventions* speaks;
  Steinberg::int32 count = 0;
  std::array<FixedQueue, kCapacity> queues{};
};

// One input and one output bus of `channels` channels and room for `frames` frames, in the sample
// size the host announced. The buffers are the host's: the plug-in only reads and writes them.
template <typename Sample>
class AudioIO {
 public:
  AudioIO(int channels, int frames)
      : in(static_cast<size_t>(channels), std::vector<Sample>(static_cast<size_t>(frames))),
        out(in),
        inPtrs(static_cast<size_t>(channels)),
        outPtrs(static_cast<size_t>(channels)) {
    for (size_t c = 0; c < in.size(); ++c) {
      inPtrs[c] = in[c].data();
      outPtrs[c] = out[c].data();
    }
    inBus.numChannels = outBus.numChannels = channels;
    Pointers(inBus) = inPtrs.data();
    Pointers(outBus) = outPtrs.data();
  }
  AudioIO(const AudioIO&) = delete;
  AudioIO& operator=(const AudioIO&) = delete;

  static constexpr Steinberg::int32 kSampleSize =
      sizeof(Sample) == sizeof(double) ? Steinberg::Vst::kSample64 : Steinberg::Vst::kSample32;

  static Sample**& Pointers(Steinberg::Vst::AudioBusBuffers& bus) {
    if constexpr (sizeof(Sample) == sizeof(double))
      return bus.channelBuffers64;
    else
      return bus.channelBuffers32;
  }

  // Fills every input channel from `signal` (channel c from signal[c % size]) starting at `from`.
  void Fill(const std::vector<std::vector<double>>& signal, size_t from, int frames) {
    for (size_t c = 0; c < in.size(); ++c)
      for (int k = 0; k < frames; ++k)
        in[c][static_cast<size_t>(k)] =
            static_cast<Sample>(signal[c % signal.size()][(from + static_cast<size_t>(k)) % signal[0].size()]);
  }
  void FillConstant(Sample v) {
    for (auto& ch : in) std::fill(ch.begin(), ch.end(), v);
  }
  // Process data for `frames` frames over these buses.
  Steinberg::Vst::ProcessData Data(int frames, Steinberg::Vst::IParameterChanges* inChanges = nullptr,
                                   Steinberg::Vst::IParameterChanges* outChanges = nullptr) {
    Steinberg::Vst::ProcessData d{};
    d.processMode = Steinberg::Vst::kRealtime;
    d.symbolicSampleSize = kSampleSize;
    d.numSamples = frames;
    d.numInputs = d.numOutputs = 1;
    d.inputs = &inBus;
    d.outputs = &outBus;
    d.inputParameterChanges = inChanges;
    d.outputParameterChanges = outChanges;
    context.state = Steinberg::Vst::ProcessContext::kPlaying;
    d.processContext = &context;
    return d;
  }
  // True when the first `frames` output samples of every channel are finite.
  bool OutputFinite(int frames) const {
    for (const auto& ch : out)
      for (int k = 0; k < frames; ++k)
        if (!std::isfinite(static_cast<double>(ch[static_cast<size_t>(k)]))) return false;
    return true;
  }
  double OutputPeak(int frames) const {
    double peak = 0.0;
    for (const auto& ch : out)
      for (int k = 0; k < frames; ++k)
        peak = std::max(peak, std::fabs(static_cast<double>(ch[static_cast<size_t>(k)])));
    return peak;
  }

  std::vector<std::vector<Sample>> in, out;
  std::vector<Sample*> inPtrs, outPtrs;
  Steinberg::Vst::AudioBusBuffers inBus{}, outBus{};
  Steinberg::Vst::ProcessContext context{};
};

// The drum signal, stereo, `seconds` long at `rate`, at a level that drives the compressor.
std::vector<std::vector<double>> Drums(double rate, double seconds, double level = 0.8);

// The analog stages draw their component tolerances from the C library's generator, which a module
// shares with the process that loads it. Seeding it alike before creating each of two instances
// gives them the same tolerances: with the hiss off, two such instances fed alike give the same
// samples, and any difference is the host's doing.
void SameTolerancesForTheNextInstance();

// Threads the process runs now (entries of /proc/self/task). Call it first after SettleThreads:
// ThreadSanitizer starts a thread of its own once the process has started one, and the count must
// not take that for the plug-in's.
int ThreadCount();
void SettleThreads();

// Pumps the calling thread's loop (the UI thread's) for about `ms` milliseconds: the plug-in's
// timer ticks and its host notifications arrive here.
void PumpFor(int ms);

// UTF-16 text for getParamValueByString.
void ToTChar(const std::string& text, Steinberg::String128& out);

// The name a parameterised test takes from the module.
inline std::string ProfileName(const ::testing::TestParamInfo<ModuleUnderTest>& info) { return info.param.profile; }

}  // namespace vorlak::stricthost
