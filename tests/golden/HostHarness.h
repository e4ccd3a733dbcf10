#pragma once

// The host side of the golden comparison: a bare host context, automation queues for the
// process call, and a runner that drives a VorlakK52 through its VST 3 interfaces exactly as a
// host would (initialise, set up, activate, process 64-bit blocks with a transport state).

#include <array>
#include <vector>

#include "core/VorlakK52.h"
#include "platform/vst3/IAudioProcessor.h"

namespace golden {

// A host context that offers nothing beyond itself: the instance stays unidentified.
class BareHostContext final : public Steinberg::FUnknown {
 public:
  Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 addRef() override { return 1; }
  Steinberg::uint32 release() override { return 1; }
};

class HostParamQueue final : public Steinberg::Vst::IParamValueQueue {
 public:
  HostParamQueue(Steinberg::Vst::ParamID id, Steinberg::int32 offset, double value)
      : id(id), offset(offset), value(value) {}
  Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 addRef() override { return 1; }
  Steinberg::uint32 release() override { return 1; }
  Steinberg::Vst::ParamID getParameterId() override { return id; }
  Steinberg::int32 getPointCount() override { return 1; }
  Steinberg::tresult getPoint(Steinberg::int32 index, Steinberg::int32* sampleOffset,
                              Steinberg::Vst::ParamValue* v) override;
  Steinberg::tresult addPoint(Steinberg::int32, Steinberg::Vst::ParamValue, Steinberg::int32*) override {
    return Steinberg::kNotImplemented;
  }

 private:
  Steinberg::Vst::ParamID id;
  Steinberg::int32 offset;
  double value;
};

class HostParamChanges final : public Steinberg::Vst::IParameterChanges {
 public:
  void Add(int id, int offset, double normalised) {
    queues.emplace_back(static_cast<Steinberg::Vst::ParamID>(id), offset, normalised);
  }
  bool Empty() const { return queues.empty(); }
  Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 addRef() override { return 1; }
  Steinberg::uint32 release() override { return 1; }
  Steinberg::int32 getParameterCount() override { return static_cast<Steinberg::int32>(queues.size()); }
  Steinberg::Vst::IParamValueQueue* getParameterData(Steinberg::int32 index) override;
  Steinberg::Vst::IParamValueQueue* addParameterData(const Steinberg::Vst::ParamID*, Steinberg::int32*) override {
    return nullptr;
  }

 private:
  std::vector<HostParamQueue> queues;
};

// One plug-in instance behind its VST 3 interfaces.
class PluginUnderTest {
 public:
  PluginUnderTest();
  ~PluginUnderTest();
  PluginUnderTest(const PluginUnderTest&) = delete;
  PluginUnderTest& operator=(const PluginUnderTest&) = delete;

  VorlakK52& Plugin() { return *plugin; }
  // Tolerances of the four analog stages: pre 0, pre 1, post 0, post 1.
  std::array<double, 4> StageTolerances() const;

  bool SetMono();
  bool SetParamNormalised(int id, double normalised);
  bool Start(double sampleRate, int maxBlock);
  // One block, channel-major; `out` receives the result.
  bool Process(const std::vector<std::vector<double>>& in, std::vector<std::vector<double>>& out, int channels,
               int nFrames, bool playing, HostParamChanges* changes);

 private:
  BareHostContext context;
  VorlakK52* plugin;
  double sampleRate = 0.0;
  long long projectTime = 0;
};

}  // namespace golden
