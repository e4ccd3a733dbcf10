#pragma once

#include <atomic>

namespace iplug {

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
  // True between the host's activation and deactivation of processing: blocks may be running on
  // the audio thread.
  bool IsProcessingActive() const { return processingActive.load(std::memory_order_acquire); }

 protected:
  void SetProcessingActive(bool active) { processingActive.store(active, std::memory_order_release); }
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
  std::atomic<bool> processingActive{false};
};

}  // namespace iplug
