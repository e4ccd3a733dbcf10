#pragma once
// 16-byte interface and class identifiers.
//
// The published identifiers are written as four 32-bit words. How the words become the 16
// bytes a host compares depends on the platform the host runs on: non-COM hosts (Linux,
// macOS) store each word big-endian, COM hosts (Windows) use the memory image of a GUID.
// Interface IDs are always built in the order of the hosts that load our modules (Linux).
// The plug-in's class ID is built in the order of the platform profile the module carries,
// so that projects move between the Windows and macOS builds.

#include <array>
#include <cstring>

#include "platform/vst3/Types.h"

namespace Steinberg {

using TUID = int8[16];

class FUID {
 public:
  enum class ByteOrder { BigEndianWords, ComGuid };

  constexpr FUID() = default;

  static constexpr FUID FromWords(uint32 w1, uint32 w2, uint32 w3, uint32 w4,
                                  ByteOrder order = ByteOrder::BigEndianWords) {
    FUID id;
    if (order == ByteOrder::ComGuid) {
      // GUID image: Data1 (32 bit LE), Data2 = high half of w2 (LE), Data3 = low half (LE).
      id.PutLittle(0, w1, 4);
      id.PutLittle(4, w2 >> 16, 2);
      id.PutLittle(6, w2 & 0xFFFFu, 2);
    } else {
      id.PutBig(0, w1);
      id.PutBig(4, w2);
    }
    id.PutBig(8, w3);
    id.PutBig(12, w4);
    return id;
  }

  constexpr const std::array<uint8, 16>& Bytes() const { return bytes; }

  // The form in which interface methods take an identifier.
  const int8* Raw() const { return reinterpret_cast<const int8*>(bytes.data()); }

  // Copies the 16 bytes into a host-supplied TUID buffer.
  void CopyTo(int8* out) const { std::memcpy(out, bytes.data(), bytes.size()); }

  // Identifiers arrive as 16 raw bytes, never as a string.
  bool Equals(const int8* raw) const {
    return raw != nullptr && std::memcmp(raw, bytes.data(), bytes.size()) == 0;
  }

  constexpr bool operator==(const FUID&) const = default;

 private:
  constexpr void PutBig(int at, uint32 w) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8>(w >> (24 - 8 * i));
  }
  constexpr void PutLittle(int at, uint32 w, int n) {
    for (int i = 0; i < n; ++i) bytes[at + i] = static_cast<uint8>(w >> (8 * i));
  }

  std::array<uint8, 16> bytes{};
};

static_assert(sizeof(FUID) == 16);

// Interface ID in the byte order of the hosts this layer serves.
constexpr FUID MakeIid(uint32 w1, uint32 w2, uint32 w3, uint32 w4) {
  return FUID::FromWords(w1, w2, w3, w4, FUID::ByteOrder::BigEndianWords);
}

// Interfaces carry their ID as `Interface::iid`.
template <class Interface>
bool IidEquals(const int8* raw) {
  return Interface::iid.Equals(raw);
}

}  // namespace Steinberg
