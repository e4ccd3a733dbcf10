#include "host/RealtimeAudio.h"

#include <sndfile.h>

#include <chrono>

#include "host/BlockBuffers.h"
#include "host/ParameterChanges.h"

namespace vorlak::host {

using namespace Steinberg;

RealtimeAudio::RealtimeAudio(Instance& instance) : instance(instance) {}

RealtimeAudio::~RealtimeAudio() { Stop(); }

bool RealtimeAudio::Load(const std::string& path, std::string& why) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) {
    why = path + ": " + sf_strerror(nullptr);
    return false;
  }
  if (info.channels < 1 || info.channels > 2 || info.frames <= 0) {
    sf_close(file);
    why = path + ": the plug-in takes a mono or stereo sound that is not empty";
    return false;
  }
  sound.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
  const sf_count_t got = sf_readf_float(file, sound.data(), info.frames);
  sf_close(file);
  sound.resize(static_cast<size_t>(got) * static_cast<size_t>(info.channels));
  if (sound.empty()) {
    why = path + ": no frames could be read";
    return false;
  }
  sampleRate = info.samplerate;
  channels = info.channels;
  return true;
}

bool RealtimeAudio::Start(std::string& why) {
  if (running) return true;
  const Vst::SpeakerArrangement arrangement = channels == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
  Vst::SpeakerArrangement in = arrangement, out = arrangement;
  if (instance.Processor()->setBusArrangements(&in, 1, &out, 1) != kResultOk) {
    why = "the plug-in refused a " + std::to_string(channels) + "-channel bus";
    return false;
  }
  Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, kBlockFrames, static_cast<double>(sampleRate)};
  if (instance.Processor()->setupProcessing(&setup) != kResultOk || instance.Component()->setActive(1) != kResultOk) {
    why = "the plug-in refused the processing set-up";
    return false;
  }
  instance.Processor()->setProcessing(1);
  processing = true;
  running = true;
  thread = std::thread([this] { Run(); });
  threadId = thread.get_id();
  return true;
}

void RealtimeAudio::Stop() {
  running = false;
  if (thread.joinable()) thread.join();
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

void RealtimeAudio::Run() {
  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(static_cast<double>(kBlockFrames) / sampleRate));
  BlockBuffers<float> block(channels, kBlockFrames);
  auto& in = block.in;
  Vst::ProcessContext context{};
  context.state = Vst::ProcessContext::kPlaying;
  context.sampleRate = sampleRate;
  ParameterChanges outputChanges(instance.Conventions());

  const size_t soundFrames = sound.size() / static_cast<size_t>(channels);
  size_t position = 0;
  long long projectTime = 0;
  auto next = Clock::now();
  while (running.load()) {
    for (int k = 0; k < kBlockFrames; ++k) {
      for (int c = 0; c < channels; ++c)
        in[static_cast<size_t>(c)][static_cast<size_t>(k)] =
            soundFrames ? sound[position * static_cast<size_t>(channels) + static_cast<size_t>(c)] : 0.0f;
      if (soundFrames && ++position == soundFrames) position = 0;  // the sound loops
    }
    context.projectTimeSamples = projectTime;
    outputChanges.Clear();
    Vst::ProcessData data = block.Data(Vst::kRealtime, kBlockFrames, &context, &outputChanges);
    instance.Processor()->process(&data);
    projectTime += kBlockFrames;
    ++blocks;
    if (outputChanges.getParameterCount() > 0) {
      std::lock_guard guard(outputLock);
      for (int32 q = 0; q < outputChanges.getParameterCount(); ++q) {
        Vst::IParamValueQueue* queue = outputChanges.getParameterData(q);
        const int32 points = queue->getPointCount();
        int32 offset = 0;
        double value = 0.0;
        if (points > 0 && queue->getPoint(points - 1, &offset, &value) == kResultOk)
          lastOutput[queue->getParameterId()] = value;
        outputPoints += points;
      }
    }
    // A sound card's pace: one block per block's duration. A thread that fell far behind (the
    // machine was busy) starts afresh rather than racing to catch up.
    next += period;
    const auto now = Clock::now();
    if (now > next + 4 * period) next = now;
    std::this_thread::sleep_until(next);
  }
}

}  // namespace vorlak::host
