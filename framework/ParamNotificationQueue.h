#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace iplug {

// Fixed-size queue of parameter notifications raised where the host must not be called (the audio
// thread, or inside a host's own parameter call). Any thread may push without waiting or
// allocating; the UI timer drains it, in the order the pushes reserved their places. When the ring
// is full the overflow flag makes the consumer resend every parameter instead.
class ParamNotificationQueue {
 public:
  struct Entry {
    int index;
    double normalised;
  };
  static constexpr size_t kCapacity = 4096;  // a power of two

  ParamNotificationQueue();
  bool Push(int index, double normalised);
  // Single consumer.
  template <typename F>
  void Drain(F&& deliver) {
    for (;;) {
      Cell& cell = cells[readPos % kCapacity];
      if (cell.sequence.load(std::memory_order_acquire) != readPos + 1) return;
      const Entry e = cell.entry;
      cell.sequence.store(readPos + kCapacity, std::memory_order_release);
      ++readPos;
      deliver(e.index, e.normalised);
    }
  }
  bool TakeOverflow() { return overflow.exchange(false, std::memory_order_acq_rel); }

 private:
  struct Cell {
    std::atomic<size_t> sequence;
    Entry entry;
  };
  std::array<Cell, kCapacity> cells;
  std::atomic<size_t> writePos{0};
  size_t readPos = 0;
  std::atomic<bool> overflow{false};
};

}  // namespace iplug
