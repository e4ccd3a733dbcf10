/*
 * Reads a mono or stereo file whole into interleaved floats with libsndfile, then runs a thread
 * that feeds the process callback one block at a time from that sound, looping it. Start launches
 * the thread into Run, Stop clears the flag and joins, and the destructor calls Stop.
 */
#include "host/AudioLoop.h"

#include <sndfile.h>

#include <chrono>

namespace vorlak::host {

// Destroying a joinable std::thread terminates the program, so the thread is stopped and joined
// first.
AudioLoop::~AudioLoop() { Stop(); }

bool AudioLoop::Load(const std::string& path, std::string& why) {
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
  // A short read shrinks the buffer to what arrived: 1000 stereo frames asked for, 900 read,
  // leaves 1800 samples.
  sound.resize(static_cast<size_t>(got) * static_cast<size_t>(info.channels));
  if (sound.empty()) {
    why = path + ": no frames could be read";
    return false;
  }
  // Rate and channel count change only on success.
  sampleRate = info.samplerate;
  channels = info.channels;
  return true;
}

void AudioLoop::Start(Process process) {
  // A second Start while running returns at once, leaving the first thread in place.
  if (running.exchange(true)) return;
  thread = std::thread([this, process = std::move(process)] { Run(process); });
  threadId = thread.get_id();
}

void AudioLoop::Stop() {
  running = false;
  if (thread.joinable()) thread.join();
}

void AudioLoop::Run(const Process& process) {
  using Clock = std::chrono::steady_clock;
  // One block's duration: 512 frames at 48000 Hz is about 10.67 ms.
  const auto period = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(static_cast<double>(kBlockFrames) / sampleRate));
  const auto count = static_cast<size_t>(channels);
  std::vector<std::vector<float>> in(count, std::vector<float>(kBlockFrames));
  std::vector<std::vector<float>> out(count, std::vector<float>(kBlockFrames));
  std::vector<const float*> inPointers;
  std::vector<float*> outPointers;
  for (size_t c = 0; c < count; ++c) {
    inPointers.push_back(in[c].data());
    outPointers.push_back(out[c].data());
  }

  const size_t soundFrames = sound.size() / count;
  size_t position = 0;
  auto next = Clock::now();
  while (running.load()) {
    for (size_t k = 0; k < kBlockFrames; ++k) {
      // With no sound loaded, soundFrames is zero and every sample is silence.
      for (size_t c = 0; c < count; ++c) in[c][k] = soundFrames ? sound[position * count + c] : 0.0f;
      if (soundFrames && ++position == soundFrames) position = 0;  // the sound loops
    }
    process(inPointers.data(), outPointers.data(), kBlockFrames);
    ++blocks;
    // A sound card's pace: one block per block's duration. A thread that fell far behind (the
    // machine was busy) starts afresh rather than racing to catch up.
    next += period;
    const auto now = Clock::now();
    // More than four periods late, the schedule restarts from now instead of issuing blocks back
    // to back.
    if (now > next + 4 * period) next = now;
    std::this_thread::sleep_until(next);
  }
}

}  // namespace vorlak::host
