/*
 * Pushes onto the bounded ring without locks: each cell's sequence number tells a producer whether
 * that cell is free for its position, and a compare-exchange on writePos claims the position.
 */
#include "framework/ParamNotificationQueue.h"

namespace iplug {

ParamNotificationQueue::ParamNotificationQueue() {
  for (size_t i = 0; i < kCapacity; ++i) cells[i].sequence.store(i, std::memory_order_relaxed);
}

bool ParamNotificationQueue::Push(int index, double normalised) {
  size_t pos = writePos.load(std::memory_order_relaxed);
  for (;;) {
    Cell& cell = cells[pos % kCapacity];
    const size_t sequence = cell.sequence.load(std::memory_order_acquire);
    const auto difference = static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(pos);
    if (difference == 0) {
      if (writePos.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
        cell.entry = Entry{index, normalised};
        cell.sequence.store(pos + 1, std::memory_order_release);
        return true;
      }
    } else if (difference < 0) {
      // The cell still holds an unread entry from one lap back (its sequence is pos + 1 -
      // kCapacity), so the ring is full.
      overflow.store(true, std::memory_order_release);
      return false;
    } else {
      // Another producer claimed this position first, so reload writePos and retry.
      pos = writePos.load(std::memory_order_relaxed);
    }
  }
}

}  // namespace iplug
