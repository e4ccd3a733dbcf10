#pragma once

#include <atomic>
#include <cmath>
#include <mutex>

namespace iplug {

// Processing is set up for every finite sample rate from 1 Hz up: whatever rate a host runs at is
// prepared for (a processor whose filters cannot be designed at some rate limits them, it does not
// refuse the rate). Below 1 Hz there is no whole hertz to prepare for.
inline constexpr double kLowestSampleRate = 1.0;

// True for a rate processing can be set up for.
inline bool IsUsableSampleRate(double rate) { return rate >= kLowestSampleRate && rate < HUGE_VAL; }

// The processor values the audio chain reads.
class IPlugProcessor {
 public:
  IPlugProcessor() = default;
  virtual ~IPlugProcessor() = default;

  // Block-processing hook: double-precision buffers, in place allowed.
  virtual void ProcessBlock(double** inputs, double** outputs, int nFrames) = 0;
  // Preparation hook: once sample rate and block size are stored, and when processing stops.
  virtual void PrepareProcessing() {}

  double ProcessorSampleRate() const { return sampleRate.load(std::memory_order_acquire); }
  int ProcessorBlockSize() const { return blockSize.load(std::memory_order_acquire); }
  bool TransportPlaying() const { return transportPlaying.load(std::memory_order_acquire); }
  // Input (0) or output (1) channels connected for the block in progress.
  int CountConnectedChannels(int direction) const {
    return connectedChannels[direction ? 1 : 0].load(std::memory_order_acquire);
  }
  std::atomic<int> tailLength{0};

  // True from the host's activation to its deactivation: blocks may run on the audio thread at any
  // moment, so the DSP objects belong to it and settings from other threads go through the
  // hand-over to the next block.
  bool IsActive() const { return active.load(std::memory_order_acquire); }
  // Outside that span: runs `apply` at once, one thread at a time, and returns true. Inside it:
  // returns false without running anything, and the caller hands the change over.
  template <typename F>
  bool ApplyNowIfInactive(F&& apply) {
    std::lock_guard<std::mutex> lock(dspMutex);
    if (active.load(std::memory_order_relaxed)) return false;
    apply();
    return true;
  }
  // Settings handed over during the active span that no block has taken yet; the wrapper applies
  // them when the span ends.
  virtual void ApplyHandedOverChanges() {}

 protected:
  // The format wrapper's activation. Deactivation applies what was handed over and then runs
  // `whileInactive` (a preparation, say) before any other thread may apply settings.
  void Activate() {
    std::lock_guard<std::mutex> lock(dspMutex);
    active.store(true, std::memory_order_release);
  }
  template <typename F>
  void Deactivate(F&& whileInactive) {
    std::lock_guard<std::mutex> lock(dspMutex);
    active.store(false, std::memory_order_release);
    ApplyHandedOverChanges();
    whileInactive();
  }
  // Runs `f` while no other thread applies settings (the component must be inactive).
  template <typename F>
  void WhileInactive(F&& f) {
    std::lock_guard<std::mutex> lock(dspMutex);
    f();
  }
  void SetSampleRate(double rate) { sampleRate.store(rate, std::memory_order_release); }
  void SetBlockSize(int size) { blockSize.store(size, std::memory_order_release); }
  void SetTransportPlaying(bool playing) { transportPlaying.store(playing, std::memory_order_release); }
  void SetConnectedChannels(int direction, int n) {
    connectedChannels[direction ? 1 : 0].store(n, std::memory_order_release);
  }

 private:
  std::atomic<double> sampleRate{48000.0};
  std::atomic<int> blockSize{0};
  std::atomic<bool> transportPlaying{false};
  std::atomic<int> connectedChannels[2] = {0, 0};
  std::atomic<bool> active{false};
  std::mutex dspMutex;
};

}  // namespace iplug
