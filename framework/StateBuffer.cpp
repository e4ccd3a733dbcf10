/*
 * Owns one malloc'd block that only grows, through Resize, which every append goes through; size
 * is the part in use and capacity the part allocated. Copies duplicate the used bytes, moves hand
 * the block over and leave the source empty, and reads never change the buffer, checking every
 * range in 64 bits so a position plus a count cannot overflow.
 */
#include "framework/StateBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

static_assert(sizeof(int32_t) == 4 && sizeof(double) == 8, "state layout needs 4- and 8-byte values");

namespace iplug {

StateBuffer::~StateBuffer() { std::free(data); }

StateBuffer::StateBuffer(const StateBuffer& other) : granularity(other.granularity) {
  // When the allocation fails, the copy stays empty but keeps the source's granularity.
  if (other.size > 0 && Resize(other.size)) std::memcpy(data, other.data, static_cast<size_t>(size));
}

StateBuffer& StateBuffer::operator=(const StateBuffer& other) {
  if (this != &other) {
    // Built apart and then moved in, so the old block goes only once the copy exists; a copy whose
    // allocation failed leaves this buffer empty.
    StateBuffer copy(other);
    *this = std::move(copy);
  }
  return *this;
}

StateBuffer::StateBuffer(StateBuffer&& other) noexcept
    : data(std::exchange(other.data, nullptr)),
      capacity(std::exchange(other.capacity, 0)),
      size(std::exchange(other.size, 0)),
      granularity(other.granularity) {}

StateBuffer& StateBuffer::operator=(StateBuffer&& other) noexcept {
  if (this != &other) {
    std::free(data);
    data = std::exchange(other.data, nullptr);
    capacity = std::exchange(other.capacity, 0);
    size = std::exchange(other.size, 0);
    granularity = other.granularity;
  }
  return *this;
}

bool StateBuffer::Resize(int32_t newSize) {
  if (newSize < 0) newSize = 0;
  if (newSize > capacity) {
    // Growth adds half the new size or the granularity, whichever is larger. At page granularity
    // the step is cut down to a multiple of 4096 and capped at 4 MiB, and the capacity becomes a
    // multiple of 4096 less 96: a request for 10000 gives step 4096 and capacity (10000 + 4096 +
    // 96) / 4096 * 4096 - 96 = 12192.
    int64_t step = std::max<int64_t>(newSize / 2, granularity);
    int64_t newCapacity;
    if (granularity >= 4096) {
      step = std::min<int64_t>(step / 4096 * 4096, 4194304);
      if (step == 0) step = 4096;
      newCapacity = (static_cast<int64_t>(newSize) + step + 96) / 4096 * 4096 - 96;
    } else {
      newCapacity = static_cast<int64_t>(newSize) + step;
    }
    // Near the top of the range the rounding may overshoot what a size can express; the buffer
    // still takes every size up to the largest.
    newCapacity = std::min<int64_t>(newCapacity, INT32_MAX);
    void* grown = std::realloc(data, static_cast<size_t>(newCapacity));
    // realloc keeps the old block when it fails, so data, capacity and size stay as they were.
    if (!grown) return false;
    data = static_cast<uint8_t*>(grown);
    capacity = static_cast<int32_t>(newCapacity);
  }
  size = newSize;
  return true;
}

bool StateBuffer::AppendBytes(const void* bytes, int32_t count) {
  // Zero bytes succeed without touching the buffer; a negative count fails.
  if (count <= 0) return count == 0;
  if (!bytes || count > INT32_MAX - size) return false;
  const int32_t at = size;
  if (!Resize(size + count)) return false;
  std::memcpy(data + at, bytes, static_cast<size_t>(count));
  return true;
}

void StateBuffer::Clear() {
  std::free(data);
  data = nullptr;
  capacity = 0;
  size = 0;
}

int32_t StateBuffer::ReadBytes(void* out, int32_t count, int32_t pos) const {
  if (pos < 0 || count < 0 || static_cast<int64_t>(pos) + count > size) return -1;
  // A zero count may come with no out pointer, and then pos itself is returned.
  if (count > 0 && !out) return -1;
  if (count > 0) std::memcpy(out, data + pos, static_cast<size_t>(count));
  return pos + count;
}

int32_t StateBuffer::ReadText(std::string& out, int32_t pos) const {
  int32_t length = 0;
  const int32_t textPos = Read(length, pos);
  if (textPos < 0 || length < 0 || static_cast<int64_t>(textPos) + length > size) {
    out.clear();
    return -1;
  }
  const char* text = reinterpret_cast<const char*>(data + textPos);
  // The returned position skips the whole stored length even when a zero byte ends the text early:
  // length 5 over a, b, zero, c, d gives "ab" and the position after all five bytes.
  out.assign(text, strnlen(text, static_cast<size_t>(length)));
  return textPos + length;
}

}  // namespace iplug
