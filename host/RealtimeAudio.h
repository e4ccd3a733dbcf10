#pragma once
// A VST 3 instance on a host's audio thread (AudioLoop): processing is set up in real time at the
// sound's rate and each block goes through a process call. What the plug-in reports as output
// parameter changes is kept (the last value of each parameter) for the host to look at.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "host/AudioLoop.h"
#include "host/BlockBuffers.h"
#include "host/Instance.h"
#include "host/ParameterChanges.h"

namespace vorlak::host {

class RealtimeAudio {
 public:
  RealtimeAudio(Instance& instance, AudioLoop& loop);
  ~RealtimeAudio();
  RealtimeAudio(const RealtimeAudio&) = delete;
  RealtimeAudio& operator=(const RealtimeAudio&) = delete;

  // Sets processing up for the loop's rate and channels and starts the loop; false (with the
  // reason) when the plug-in refuses.
  bool Start(std::string& why);
  // Stops the loop and processing. Idempotent.
  void Stop();

  // Output parameter changes seen so far: their count and the last value of each parameter.
  long OutputPointCount() const;
  std::map<Steinberg::Vst::ParamID, double> LastOutputValues() const;

 private:
  void Process(const float* const* inputs, float* const* outputs, int frames);

  Instance& instance;
  AudioLoop& loop;
  bool processing = false;
  // Audio thread only (made before the loop starts).
  std::unique_ptr<BlockBuffers<float>> block;
  Steinberg::Vst::ProcessContext context{};
  ParameterChanges outputChanges;
  mutable std::mutex outputLock;
  long outputPoints = 0;
  std::map<Steinberg::Vst::ParamID, double> lastOutput;
};

}  // namespace vorlak::host
