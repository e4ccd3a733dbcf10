/*
 * Drives one plug-in instance from an audio loop. Start negotiates the bus layout and a real-time
 * 32-bit setup, activates the component and only then starts the loop, whose callback runs Process
 * for each block. Process reuses buffers and a change list made before the loop started. It passes
 * what the plug-in reports to reader threads through a mutex-guarded count and map. The destructor
 * calls Stop, so processing is switched off before the object goes.
 */
#include "host/RealtimeAudio.h"

#include <algorithm>

namespace vorlak::host {

using namespace Steinberg;

RealtimeAudio::RealtimeAudio(Instance& instance, AudioLoop& loop)
    : instance(instance), loop(loop), outputChanges(instance.Conventions()) {}

RealtimeAudio::~RealtimeAudio() { Stop(); }

bool RealtimeAudio::Start(std::string& why) {
  // A second Start while processing succeeds at once, so the plug-in is not set up twice.
  if (processing) return true;
  const int channels = loop.Channels();
  // One channel asks for mono; any other count asks for stereo.
  const Vst::SpeakerArrangement arrangement = channels == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
  Vst::SpeakerArrangement in = arrangement, out = arrangement;
  if (instance.Processor()->setBusArrangements(&in, 1, &out, 1) != kResultOk) {
    why = "the plug-in refused a " + std::to_string(channels) + "-channel bus";
    return false;
  }
  Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, AudioLoop::kBlockFrames,
                          static_cast<double>(loop.SampleRate())};
  if (instance.Processor()->setupProcessing(&setup) != kResultOk || instance.Component()->setActive(1) != kResultOk) {
    why = "the plug-in refused the processing set-up";
    return false;
  }
  instance.Processor()->setProcessing(1);
  processing = true;
  block = std::make_unique<BlockBuffers<float>>(channels, AudioLoop::kBlockFrames);
  context.state = Vst::ProcessContext::kPlaying;
  context.sampleRate = loop.SampleRate();
  loop.Start([this](const float* const* inputs, float* const* outputs, int frames) { Process(inputs, outputs, frames); });
  return true;
}

void RealtimeAudio::Stop() {
  // The loop stops first, so no block reaches process after processing has been switched off.
  loop.Stop();
  if (processing) {
    instance.Processor()->setProcessing(0);
    instance.Component()->setActive(0);
    processing = false;
  }
}

long RealtimeAudio::OutputPointCount() const {
  std::lock_guard guard(outputLock);
  return outputPoints;
}

std::map<Vst::ParamID, double> RealtimeAudio::LastOutputValues() const {
  std::lock_guard guard(outputLock);
  return lastOutput;
}

void RealtimeAudio::Process(const float* const* inputs, float* const*, int frames) {
  // The plug-in's output is not listened to: the host only plays it.
  for (size_t c = 0; c < block->in.size(); ++c) std::copy_n(inputs[c], frames, block->in[c].begin());
  Vst::ProcessData data = block->Data(Vst::kRealtime, frames, &context, &outputChanges);
  outputChanges.Clear();
  instance.Processor()->process(&data);
  context.projectTimeSamples += frames;
  // A block with no reported changes returns before the lock, so the audio thread never waits on
  // readers for it.
  if (outputChanges.getParameterCount() == 0) return;
  std::lock_guard guard(outputLock);
  for (int32 q = 0; q < outputChanges.getParameterCount(); ++q) {
    Vst::IParamValueQueue* queue = outputChanges.getParameterData(q);
    const int32 points = queue->getPointCount();
    int32 offset = 0;
    double value = 0.0;
    // Only the last point of each queue is kept: points 0.2 at offset 0 and 0.7 at offset 100
    // store 0.7, and both count toward outputPoints.
    if (points > 0 && queue->getPoint(points - 1, &offset, &value) == kResultOk) lastOutput[queue->getParameterId()] = value;
    outputPoints += points;
  }
}

}  // namespace vorlak::host
