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
      const size_t pos = readPos.load(std::memory_order_relaxed);
      Cell& cell = cells[pos % kCapacity];
      if (cell.sequence.load(std::memory_order_acquire) != pos + 1) return;
      const Entry e = cell.entry;
      cell.sequence.store(pos + kCapacity, std::memory_order_release);
      readPos.store(pos + 1, std::memory_order_release);
      deliver(e.index, e.normalised);
    }
  }
  // Any thread: true while no notification waits. A push still under way counts as waiting.
  bool Empty() const {
    return writePos.load(std::memory_order_acquire) == readPos.load(std::memory_order_acquire);
  }
  bool TakeOverflow() { return overflow.exchange(false, std::memory_order_acq_rel); }

 private:
  struct Cell {
    std::atomic<size_t> sequence;
    Entry entry;
  };
  std::array<Cell, kCapacity> cells;
  std::atomic<size_t> writePos{0};
  // Written by the consumer only; atomic so that producers can tell whether anything waits.
  std::atomic<size_t> readPos{0};
  std::atomic<bool> overflow{false};
};

}  // namespace iplug
