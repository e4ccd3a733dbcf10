// The processing callback and one instance's share of it: float buffers in, the chain in double
// precision, float buffers out.
#include <algorithm>
#include <cstring>

#include "aax/AaxDescriber.h"
#include "aax/IPlugAAX.h"

namespace iplug {

void AaxProcessProc(const AAX_CContext* contexts, int32_t count) {
  if (contexts == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    const AAX_CContext context = contexts[i];
    if (context == nullptr) continue;
    auto* plugin = dynamic_cast<IPlugAAX*>(AAX_ContextField<AAX_IEffectParameters*>(context, aaxfield::EffectInstance));
    if (plugin == nullptr) continue;
    const auto* length = AAX_ContextField<const int32_t*>(context, aaxfield::BufferLength);
    plugin->ProcessAudio(AAX_ContextField<const float* const*>(context, aaxfield::AudioIn),
                         AAX_ContextField<float* const*>(context, aaxfield::AudioOut), length ? *length : 0,
                         AAX_ContextField<AAX_ITransport*>(context, aaxfield::Transport));
  }
}

void IPlugAAX::ProcessAudio(const float* const* inputs, float* const* outputs, int32_t nFrames,
                            AAX_ITransport* transport) {
  AudioThreadScope audioThread;
  if (transport != nullptr) {
    bool playing = false;
    if (transport->IsTransportPlaying(&playing) == AAX_SUCCESS) SetTransportPlaying(playing);
  }
  if (nFrames <= 0 || outputs == nullptr) return;

  const int inChannels = inputs != nullptr ? inputChannels : 0;
  const int outChannels = outputChannels;
  // The chain runs on at most two channels, in the framework's own double buffers.
  const int chainChannels = std::min({inChannels, outChannels, kMaxChainChannels});
  SetConnectedChannels(0, chainChannels);
  SetConnectedChannels(1, outChannels);
  auto inputPresent = [&](int c) { return c < inChannels && inputs[c] != nullptr; };

  // The master bypass passes audio through untouched; so does an instance that was never set up
  // for processing (no usable rate), whose DSP objects are not the audio thread's.
  const bool bypass = MasterBypassed() || !IsActive();
  const auto capacity = static_cast<int32_t>(workBuffers[0].size());
  const bool runChain = !bypass && capacity > 0 && chainChannels > 0;
  for (int32_t offset = 0; offset < nFrames;) {
    const int32_t n = capacity > 0 ? std::min(capacity, nFrames - offset) : nFrames - offset;
    double* work[kMaxChainChannels] = {nullptr, nullptr};
    if (runChain) {
      for (int c = 0; c < chainChannels; ++c) {
        work[c] = workBuffers[c].data();
        const float* x = inputPresent(c) ? inputs[c] + offset : nullptr;
        for (int32_t k = 0; k < n; ++k) work[c][k] = x ? static_cast<double>(x[k]) : 0.0;
      }
      ProcessBlock(work, work, n);
    }
    for (int c = 0; c < outChannels; ++c) {
      float* y = outputs[c];
      if (y == nullptr) continue;
      y += offset;
      if (runChain && c < chainChannels) {
        for (int32_t k = 0; k < n; ++k) y[k] = static_cast<float>(work[c][k]);
      } else if (inputPresent(c)) {
        // Hosts may process in place: then the output already holds the input.
        const float* x = inputs[c] + offset;
        if (x != y) std::memmove(y, x, sizeof(float) * static_cast<size_t>(n));
      } else {
        std::fill(y, y + n, 0.0f);
      }
    }
    offset += n;
  }
}

}  // namespace iplug
