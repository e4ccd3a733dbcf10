#pragma once

#include <cstdint>
#include <string>

namespace iplug {

// Growable byte buffer through which every state, preset slot and preset file passes. Values are
// stored little-endian, byte for byte, without alignment. Reads take a position and return the
// position after what they read, or -1 when the data ends first.
class StateBuffer {
 public:
  explicit StateBuffer(int32_t granularity = 4096) : granularity(granularity) {}
  ~StateBuffer();
  StateBuffer(const StateBuffer& other);
  StateBuffer& operator=(const StateBuffer& other);
  StateBuffer(StateBuffer&& other) noexcept;
  StateBuffer& operator=(StateBuffer&& other) noexcept;

  bool Append(int32_t v) { return AppendBytes(&v, 4); }
  bool Append(float v) { return AppendBytes(&v, 4); }
  bool Append(double v) { return AppendBytes(&v, 8); }
  // Returns false, leaving the buffer as it was, when memory cannot be had.
  bool AppendBytes(const void* bytes, int32_t count);
  bool Resize(int32_t newSize);
  void Clear();

  int32_t Size() const { return size; }
  int32_t Capacity() const { return capacity; }
  const uint8_t* Data() const { return data; }
  uint8_t* Data() { return data; }

  int32_t Read(int32_t& out, int32_t pos) const { return ReadBytes(&out, 4, pos); }
  int32_t Read(double& out, int32_t pos) const { return ReadBytes(&out, 8, pos); }
  int32_t ReadBytes(void* out, int32_t count, int32_t pos) const;
  // A 32-bit length and that many bytes; the text ends early at a zero byte.
  int32_t ReadText(std::string& out, int32_t pos) const;

 private:
  uint8_t* data = nullptr;
  int32_t capacity = 0;
  int32_t size = 0;
  int32_t granularity;
};

}  // namespace iplug
