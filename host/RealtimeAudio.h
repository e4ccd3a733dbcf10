#pragma once
// A host's audio thread for an instance that the user plays with: processing is set up in real time
// at the sound's rate, and a thread of its own calls process block by block at the pace a sound card
// would, looping the sound (or silence) until stopped. What the plug-in reports as output parameter
// changes is kept (the last value of each parameter) for the host to look at.

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/Instance.h"

namespace vorlak::host {

class RealtimeAudio {
 public:
  // Stereo silence at 48 kHz, or the sound of `path` (mono or stereo), read whole.
  static constexpr int kBlockFrames = 512;
  explicit RealtimeAudio(Instance& instance);
  ~RealtimeAudio();
  RealtimeAudio(const RealtimeAudio&) = delete;
  RealtimeAudio& operator=(const RealtimeAudio&) = delete;

  // Reads the sound; false with the reason in `why`.
  bool Load(const std::string& path, std::string& why);
  // Sets processing up and starts the thread; false (with the reason) when the plug-in refuses.
  bool Start(std::string& why);
  // Stops the thread and processing. Idempotent.
  void Stop();

  int SampleRate() const { return sampleRate; }
  int Channels() const { return channels; }
  long Blocks() const { return blocks.load(); }
  std::thread::id ThreadId() const { return threadId; }
  // Output parameter changes seen so far: their count and the last value of each parameter.
  long OutputPointCount() const;
  std::map<Steinberg::Vst::ParamID, double> LastOutputValues() const;

 private:
  void Run();

  Instance& instance;
  int sampleRate = 48000;
  int channels = 2;
  std::vector<float> sound;  // interleaved; empty for silence
  std::thread thread;
  std::thread::id threadId;
  std::atomic<bool> running{false};
  std::atomic<long> blocks{0};
  bool processing = false;
  mutable std::mutex outputLock;
  long outputPoints = 0;
  std::map<Steinberg::Vst::ParamID, double> lastOutput;
};

}  // namespace vorlak::host
