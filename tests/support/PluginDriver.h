#pragma once

// Drives a plug-in object the way a VST 3 host does: a host context, processing set-up,
// activation and 64-bit process calls with a transport state.

#include <vector>

#include "core/VorlakK52.h"
#include "tests/support/Vst3Fakes.h"

namespace vorlak::test {

class PluginDriver {
 public:
  explicit PluginDriver(double rate = 48000.0, int maxBlock = 512, const char* hostName = "Test Host",
                        Steinberg::int32 sampleSize = Steinberg::Vst::kSample64)
      : host(hostName), plugin(new VorlakK52(iplug::InstanceInfo{})), maxBlock(maxBlock), sampleSize(sampleSize) {
    plugin->initialize(&host);
    Setup(rate, maxBlock);
  }
  ~PluginDriver() {
    plugin->setProcessing(0);
    plugin->setActive(0);
    plugin->terminate();
    plugin->release();
  }
  PluginDriver(const PluginDriver&) = delete;
  PluginDriver& operator=(const PluginDriver&) = delete;

  void Setup(double rate, int block) {
    plugin->setProcessing(0);
    plugin->setActive(0);
    maxBlock = block;
    Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, sampleSize, block, rate};
    plugin->setupProcessing(&setup);
    plugin->setActive(1);
    plugin->setProcessing(1);
  }

  // Sets a parameter as the host's controller would: stored, then applied with source Host.
  void Set(int index, double plain) {
    iplug::IParam* p = plugin->GetParam(index);
    p->Set(p->SnapAndClamp(plain));
    plugin->ApplyParamChange(index, ParamChangeSource::Host, -1);
  }
  double Get(int index) const { return plugin->GetParam(index)->Value(); }

  // One host block: `channels` is the bus width; out gets the result.
  template <typename Sample>
  void Process(std::vector<std::vector<Sample>>& in, std::vector<std::vector<Sample>>& out, int nFrames,
               bool playing = true) {
    // Fixed arrays: the driver itself must not allocate while allocations are being counted.
    Sample* inPtrs[8] = {};
    Sample* outPtrs[8] = {};
    for (size_t c = 0; c < in.size() && c < 8; ++c) inPtrs[c] = in[c].data();
    for (size_t c = 0; c < out.size() && c < 8; ++c) outPtrs[c] = out[c].data();
    Steinberg::Vst::AudioBusBuffers inBus{};
    inBus.numChannels = static_cast<Steinberg::int32>(in.size());
    if constexpr (sizeof(Sample) == 8)
      inBus.channelBuffers64 = inPtrs;
    else
      inBus.channelBuffers32 = inPtrs;
    Steinberg::Vst::AudioBusBuffers outBus{};
    outBus.numChannels = static_cast<Steinberg::int32>(out.size());
    if constexpr (sizeof(Sample) == 8)
      outBus.channelBuffers64 = outPtrs;
    else
      outBus.channelBuffers32 = outPtrs;
    Steinberg::Vst::ProcessContext context{};
    context.state = playing ? static_cast<Steinberg::uint32>(Steinberg::Vst::ProcessContext::kPlaying) : 0u;
    context.sampleRate = 48000.0;
    Steinberg::Vst::ProcessData data{};
    data.processMode = Steinberg::Vst::kRealtime;
    data.symbolicSampleSize = sizeof(Sample) == 8 ? Steinberg::Vst::kSample64 : Steinberg::Vst::kSample32;
    data.numSamples = nFrames;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.processContext = &context;
    plugin->process(&data);
  }

  TestHostApplication host;
  VorlakK52* plugin;
  int maxBlock;
  Steinberg::int32 sampleSize;
};

}  // namespace vorlak::test
