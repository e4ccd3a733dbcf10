#pragma once
// A host stream over bytes in memory, with the misbehaviour a test chooses: reads cut short,
// a chosen read (or every read from it on) reporting failure with or without its bytes, a failure
// at the end of the data, tell failing, counts that overstate what a read delivered or are
// negative, writes refused or cut off. It records the reads and seeks the plug-in made.
//
// Header only: the fuzz targets build without the test tree and include it on its own.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/vst3/FUnknown.h"
#include "tests/support/FakeUnknown.h"

namespace vorlak::test {

class MemoryStream final : public FakeUnknown<Steinberg::IBStream> {
 public:
  struct ReadCall {
    Steinberg::int32 requested;
    Steinberg::int32 delivered;
    Steinberg::tresult result;
  };

  MemoryStream() = default;
  explicit MemoryStream(std::string content, Steinberg::int64 position = 0)
      : bytes(content.begin(), content.end()), pos(position) {}
  MemoryStream(const std::uint8_t* data, std::size_t size, Steinberg::int64 position = 0)
      : bytes(data, data + size), pos(position) {}

  // Behaviour switches.
  Steinberg::int32 maxPerRead = 0;  // deliver at most this many bytes per read (0: no limit)
  int failReadNumber = -1;          // this read (counted from 0) reports kResultFalse
  bool failedReadDelivers = false;  // ...and still delivers its bytes
  int failFromReadNumber = -1;      // every read from this one on reports kResultFalse
  bool failPastEnd = false;         // a read at the end reports kResultFalse instead of kResultOk
  bool tellFails = false;
  Steinberg::int32 overstateCount = 0;  // add this to the count reported by each delivering read
  bool countNegative = false;           // report a negative count
  bool refuseWrites = false;
  Steinberg::int32 writeLimit = -1;  // accept at most this many bytes in all (-1: no limit)

  // What happened.
  std::vector<ReadCall> reads;
  std::vector<Steinberg::int64> seeks;  // target positions of kIBSeekSet seeks
  int writes = 0;

  Steinberg::tresult read(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override {
    const int number = static_cast<int>(reads.size());
    Steinberg::int64 available = static_cast<Steinberg::int64>(bytes.size()) - pos;
    if (available < 0) available = 0;
    Steinberg::int64 n = numBytes < 0 ? 0 : numBytes;
    if (n > available) n = available;
    if (maxPerRead > 0 && n > maxPerRead) n = maxPerRead;
    Steinberg::tresult result = Steinberg::kResultOk;
    const bool failing = number == failReadNumber || (failFromReadNumber >= 0 && number >= failFromReadNumber);
    if (failing) {
      result = Steinberg::kResultFalse;
      if (!failedReadDelivers) n = 0;
    } else if (available == 0 && failPastEnd) {
      result = Steinberg::kResultFalse;
    }
    if (n > 0) std::memcpy(buffer, bytes.data() + pos, static_cast<size_t>(n));
    pos += n;
    Steinberg::int32 reported = static_cast<Steinberg::int32>(n);
    if (n > 0) reported += overstateCount;
    if (countNegative) reported = -5;
    if (numBytesRead) *numBytesRead = reported;
    reads.push_back({numBytes, static_cast<Steinberg::int32>(n), result});
    return result;
  }

  Steinberg::tresult write(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override {
    ++writes;
    if (refuseWrites || numBytes < 0) {
      if (numBytesWritten) *numBytesWritten = 0;
      return Steinberg::kResultFalse;
    }
    Steinberg::int32 n = numBytes;
    if (writeLimit >= 0) {
      n = std::min<Steinberg::int32>(n, writeLimit - written);
      written += n;
    }
    if (static_cast<size_t>(pos) + static_cast<size_t>(n) > bytes.size()) bytes.resize(static_cast<size_t>(pos + n));
    if (n > 0) std::memcpy(bytes.data() + pos, buffer, static_cast<size_t>(n));
    pos += n;
    if (numBytesWritten) *numBytesWritten = n;
    return Steinberg::kResultOk;
  }

  Steinberg::tresult seek(Steinberg::int64 target, Steinberg::int32 mode, Steinberg::int64* result) override {
    Steinberg::int64 to = target;
    if (mode == Steinberg::kIBSeekSet) seeks.push_back(target);
    if (mode == Steinberg::kIBSeekCur) to = pos + target;
    if (mode == Steinberg::kIBSeekEnd) to = static_cast<Steinberg::int64>(bytes.size()) + target;
    if (to < 0) return Steinberg::kInvalidArgument.In(Speaks());
    pos = to;
    if (result) *result = pos;
    return Steinberg::kResultOk;
  }

  Steinberg::tresult tell(Steinberg::int64* out) override {
    if (tellFails || !out) return Steinberg::kResultFalse;
    *out = pos;
    return Steinberg::kResultOk;
  }

  std::string Content() const { return std::string(bytes.begin(), bytes.end()); }
  Steinberg::int64 Position() const { return pos; }

 private:
  std::vector<std::uint8_t> bytes;
  Steinberg::int64 pos = 0;
  Steinberg::int32 written = 0;
};

}  // namespace vorlak::test
