#pragma once
// One block's audio for a processing call: a buffer per channel, in and out, and the buses that point
// at them (32-bit samples for float, 64-bit for double). The buses point into the object: it stays
// where it is made.

#include <cstddef>
#include <type_traits>
#include <vector>

#include "platform/vst3/IAudioProcessor.h"

namespace vorlak::host {

template <class Sample>
class BlockBuffers {
  static_assert(std::is_same_v<Sample, float> || std::is_same_v<Sample, double>);

 public:
  BlockBuffers(int channels, int frames)
      : in(static_cast<std::size_t>(channels), std::vector<Sample>(static_cast<std::size_t>(frames))), out(in) {
    for (std::size_t c = 0; c < in.size(); ++c) {
      inPointers.push_back(in[c].data());
      outPointers.push_back(out[c].data());
    }
    inBus.numChannels = channels;
    outBus.numChannels = channels;
    if constexpr (std::is_same_v<Sample, float>) {
      inBus.channelBuffers32 = inPointers.data();
      outBus.channelBuffers32 = outPointers.data();
    } else {
      inBus.channelBuffers64 = inPointers.data();
      outBus.channelBuffers64 = outPointers.data();
    }
  }
  BlockBuffers(const BlockBuffers&) = delete;
  BlockBuffers& operator=(const BlockBuffers&) = delete;

  // A process call's data for the first `frames` of these buffers, one bus each way.
  Steinberg::Vst::ProcessData Data(Steinberg::int32 processMode, int frames, Steinberg::Vst::ProcessContext* context,
                                   Steinberg::Vst::IParameterChanges* outputChanges) {
    Steinberg::Vst::ProcessData data{};
    data.processMode = processMode;
    data.symbolicSampleSize = std::is_same_v<Sample, float> ? Steinberg::Vst::kSample32 : Steinberg::Vst::kSample64;
    data.numSamples = frames;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.processContext = context;
    data.outputParameterChanges = outputChanges;
    return data;
  }

  std::vector<std::vector<Sample>> in;
  std::vector<std::vector<Sample>> out;
  Steinberg::Vst::AudioBusBuffers inBus{};
  Steinberg::Vst::AudioBusBuffers outBus{};

 private:
  std::vector<Sample*> inPointers;
  std::vector<Sample*> outPointers;
};

}  // namespace vorlak::host
