#pragma once
// A host's audio thread for an instance the user plays with: a thread of its own hands the plug-in a
// block at a time at the pace a sound card would, looping a sound (or silence) until stopped. What a
// block is handed to is the format's business: a VST 3 process call, an AAX processing callback.

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vorlak::host {

class AudioLoop {
 public:
  static constexpr int kBlockFrames = 512;
  // One block: `frames` samples of each channel in, room for as many out.
  using Process = std::function<void(const float* const* inputs, float* const* outputs, int frames)>;

  AudioLoop() = default;
  ~AudioLoop();
  AudioLoop(const AudioLoop&) = delete;
  AudioLoop& operator=(const AudioLoop&) = delete;

  // Stereo silence at 48 kHz until a sound is loaded: the sound of `path` (mono or stereo), read
  // whole. False with the reason in `why`.
  bool Load(const std::string& path, std::string& why);
  // Starts the thread, which calls `process` per block until Stop. Once.
  void Start(Process process);
  // Stops the thread and waits for it. Idempotent.
  void Stop();

  int SampleRate() const { return sampleRate; }
  int Channels() const { return channels; }
  long Blocks() const { return blocks.load(); }
  std::thread::id ThreadId() const { return threadId; }

 private:
  void Run(const Process& process);

  int sampleRate = 48000;
  int channels = 2;
  std::vector<float> sound;  // interleaved; empty for silence
  std::thread thread;
  std::thread::id threadId;
  std::atomic<bool> running{false};
  std::atomic<long> blocks{0};
};

}  // namespace vorlak::host
