// The VST 3 audio processor: bus arrangements, processing set-up and the process call.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "vst3/IPlugVST3.h"

namespace iplug {

using namespace Steinberg;
using namespace Steinberg::Vst;

bool IPlugVST3::AcceptsArrangement(int inputChannels, int outputChannels) const {
  return std::find(channelConfigs.begin(), channelConfigs.end(), ChannelIO{inputChannels, outputChannels}) !=
         channelConfigs.end();
}

tresult IPlugVST3::setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                      int32 numOuts) {
  // No UI lock: Ardour re-issues arrangements from its process callback.
  if (numIns < 0 || numOuts < 0 || (numIns > 0 && !inputs) || (numOuts > 0 && !outputs)) return kInvalidArgument;
  const HostKind kind = GetHostKind();
  if (kind == HostKind::Ardour || kind == HostKind::Mixbus) {
    // These hosts get what they ask for at once: they build their own arrangements and do not
    // renegotiate when one is refused.
    if (numIns > 0) busArrangement[kInput].store(inputs[0]);
    if (numOuts > 0) busArrangement[kOutput].store(outputs[0]);
    return kResultOk;
  }
  if (numIns != 1 || numOuts != 1) return kResultFalse;
  // Judged by channel count: hosts disagree on which bits mean mono.
  if (!AcceptsArrangement(SpeakerArr::getChannelCount(inputs[0]), SpeakerArr::getChannelCount(outputs[0])))
    return kResultFalse;
  busArrangement[kInput].store(inputs[0]);
  busArrangement[kOutput].store(outputs[0]);
  return kResultOk;
}

tresult IPlugVST3::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement* arr) {
  if (!arr || (dir != kInput && dir != kOutput) || index != 0) return kInvalidArgument;
  *arr = busArrangement[dir].load();
  return kResultOk;
}

tresult IPlugVST3::canProcessSampleSize(int32 symbolicSampleSize) {
  return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue : kResultFalse;
}

uint32 IPlugVST3::getLatencySamples() { return Config().latency > 0 ? static_cast<uint32>(Config().latency) : 0; }

uint32 IPlugVST3::getTailSamples() {
  const int tail = tailLength.load();
  return tail > 0 ? static_cast<uint32>(tail) : 0;
}

tresult IPlugVST3::setupProcessing(ProcessSetup* setup) {
  UiThreadScope ui(UiMutex());
  if (!setup) return kInvalidArgument;
  if (IsActive()) return kResultFalse;  // only while inactive
  if (canProcessSampleSize(setup->symbolicSampleSize) != kResultTrue) return kInvalidArgument;
  if (!std::isfinite(setup->sampleRate) || setup->sampleRate <= 0.0 || setup->maxSamplesPerBlock <= 0)
    return kInvalidArgument;
  // Every finite rate from 1 Hz is prepared for; below it there is no whole hertz to prepare.
  if (!IsUsableSampleRate(setup->sampleRate)) return kResultFalse;
  processSampleSize.store(setup->symbolicSampleSize);
  SetSampleRate(setup->sampleRate);
  SetBlockSize(setup->maxSamplesPerBlock);
  // The chain's working buffers: sized here, on the main thread, never on the audio thread.
  workFrames = static_cast<size_t>(setup->maxSamplesPerBlock);
  for (auto& buffer : workBuffers) buffer.assign(workFrames, 0.0);
  WhileInactive([this] { PrepareProcessing(); });
  return kResultOk;
}

tresult IPlugVST3::setProcessing(TBool state) {
  // No UI lock: hosts may switch processing from their audio thread. Either way no block runs
  // meanwhile, so the preparation may touch the DSP objects.
  if (!IsActive()) return kResultFalse;
  const bool on = state != 0;
  const bool was = processing.exchange(on);
  if (was && !on) PrepareProcessing();
  return kResultOk;
}

void IPlugVST3::ApplyHostParameterChanges(IParameterChanges* changes) {
  if (!changes) return;
  const int32 queues = changes->getParameterCount();
  for (int32 q = 0; q < queues; ++q) {
    IParamValueQueue* queue = changes->getParameterData(q);
    if (!queue) continue;
    const int32 points = queue->getPointCount();
    if (points <= 0) continue;
    int32 offset = 0;
    ParamValue value = 0.0;
    // The block takes each parameter's last value; the points before it add nothing a
    // block-rate setting could use.
    if (queue->getPoint(points - 1, &offset, &value) != kResultOk || std::isnan(value)) continue;
    const ParamID id = queue->getParameterId();
    if (id == kBypassParamId) {
      SetBypassParamNormalized(value);
      processingBypassed.store(IsFrameworkBypassOn(value), std::memory_order_release);
    } else if (IsPluginParamId(id)) {
      // Many hosts send every automated parameter in every block: a point that leaves the value
      // as it was has no side effects to run (a preparation, a meter reset, a cleared history).
      IParam& param = *GetParam(static_cast<int>(id));
      const double before = param.Value();
      param.SetFromNormalised(value);
      if (param.Value() != before) ApplyParamChange(static_cast<int>(id), ParamChangeSource::Host, offset);
    }
  }
}

namespace {

template <typename Sample>
Sample** ChannelBuffers(const AudioBusBuffers& bus) {
  if constexpr (sizeof(Sample) == sizeof(Sample64))
    return bus.channelBuffers64;
  else
    return bus.channelBuffers32;
}

}  // namespace

template <typename Sample>
void IPlugVST3::ProcessBuffers(ProcessData& data) {
  const int32 frames = data.numSamples;
  AudioBusBuffers& out = data.outputs[0];
  const AudioBusBuffers* in = data.numInputs >= 1 && data.inputs ? &data.inputs[0] : nullptr;
  Sample** inBuffers = in ? ChannelBuffers<Sample>(*in) : nullptr;
  Sample** outBuffers = ChannelBuffers<Sample>(out);
  const int32 inChannels = inBuffers ? std::max<int32>(in->numChannels, 0) : 0;
  const int32 outChannels = outBuffers ? std::max<int32>(out.numChannels, 0) : 0;
  // The chain runs on at most two channels, in the framework's own double buffers.
  const int32 chainChannels = std::min<int32>({inChannels, outChannels, kMaxChainChannels});
  SetConnectedChannels(0, chainChannels);
  SetConnectedChannels(1, outChannels);

  auto inputPresent = [&](int32 c) { return c < inChannels && inBuffers[c] != nullptr; };

  // Outside the active span the DSP objects are not the audio thread's: a host that processes
  // anyway hears its input unchanged.
  const bool bypass = ProcessingBypassed() || !IsActive();
  const int32 capacity = static_cast<int32>(workFrames);
  uint64 silence = 0;
  for (int32 offset = 0; offset < frames;) {
    // Host blocks larger than announced are served in pieces of the prepared size.
    const int32 n = capacity > 0 ? std::min(capacity, frames - offset) : frames - offset;
    double* work[kMaxChainChannels] = {nullptr, nullptr};
    const bool runChain = !bypass && capacity > 0 && chainChannels > 0;
    if (runChain) {
      for (int32 c = 0; c < chainChannels; ++c) {
        work[c] = workBuffers[c].data();
        const Sample* x = inputPresent(c) ? inBuffers[c] + offset : nullptr;
        if (!x)
          std::fill(work[c], work[c] + n, 0.0);
        else if constexpr (sizeof(Sample) == sizeof(double))
          std::memcpy(work[c], x, sizeof(double) * static_cast<size_t>(n));
        else
          for (int32 k = 0; k < n; ++k) work[c][k] = static_cast<double>(x[k]);
      }
      ProcessBlock(work, work, n);
    }
    for (int32 c = 0; c < outChannels; ++c) {
      Sample* y = outBuffers[c];
      if (!y) continue;
      y += offset;
      // Channels the chain did not run pass their input through (bypass) or stay silent.
      if (runChain && c < chainChannels) {
        if constexpr (sizeof(Sample) == sizeof(double))
          std::memcpy(y, work[c], sizeof(double) * static_cast<size_t>(n));
        else
          for (int32 k = 0; k < n; ++k) y[k] = static_cast<Sample>(work[c][k]);
      } else if (inputPresent(c)) {
        const Sample* x = inBuffers[c] + offset;
        for (int32 k = 0; k < n; ++k) y[k] = x[k];
      } else {
        for (int32 k = 0; k < n; ++k) y[k] = 0;
      }
      if (!inputPresent(c) && c < 64) silence |= uint64{1} << c;
    }
    offset += n;
  }
  out.silenceFlags = silence;
}

bool IPlugVST3::AddOutputChange(ParamID id, double normalised) {
  if (!outputChanges) return false;
  int32 queueIndex = 0;
  IParamValueQueue* queue = outputChanges->addParameterData(&id, &queueIndex);
  if (!queue) return false;
  int32 pointIndex = 0;
  return queue->addPoint(0, normalised, &pointIndex) == kResultOk;
}

bool IPlugVST3::EmitAudioThreadParamChange(int index, double normalised) {
  return index >= 0 && AddOutputChange(static_cast<ParamID>(index), normalised);
}

namespace {

// Clears the output changes pointer when the processing call ends, however it ends.
struct OutputChangesScope {
  Steinberg::Vst::IParameterChanges*& slot;
  OutputChangesScope(Steinberg::Vst::IParameterChanges*& s, Steinberg::Vst::IParameterChanges* changes) : slot(s) {
    slot = changes;
  }
  ~OutputChangesScope() { slot = nullptr; }
};

}  // namespace

tresult IPlugVST3::process(ProcessData* data) {
  if (!data) return kInvalidArgument;
  AudioThreadScope audioThread;
  // Changes the plug-in makes here reach the host as outputs of this call; so do the ones that
  // waited since earlier calls, first, to keep their order.
  OutputChangesScope outputs(outputChanges, data->outputParameterChanges);
  if (outputChanges)
    EmitQueuedHostNotifications(
        [this](int index, double normalised) { AddOutputChange(static_cast<ParamID>(index), normalised); });
  ApplyHostParameterChanges(data->inputParameterChanges);
  if (data->processContext) SetTransportPlaying((data->processContext->state & ProcessContext::kPlaying) != 0);

  // A flush (no samples, or no buses) only carries parameter changes.
  if (data->numSamples <= 0 || data->numOutputs < 1 || !data->outputs) return kResultOk;
  if (data->symbolicSampleSize == kSample64)
    ProcessBuffers<Sample64>(*data);
  else if (data->symbolicSampleSize == kSample32)
    ProcessBuffers<Sample32>(*data);
  else
    return kInvalidArgument;
  return kResultOk;
}

}  // namespace iplug
