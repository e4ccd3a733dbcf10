#pragma once
// 16-byte interface and class identifiers.
//
// The published identifiers are written as four 32-bit words. How the words become the 16
// bytes a host compares depends on the platform (Conventions.h): non-COM hosts (Linux, macOS)
// store each word big-endian, COM hosts (Windows) use the memory image of a GUID. An FUID keeps
// its words and both images; interface IDs give the bytes of the binary's conventions, so the
// code that compares them is compiled once for every platform. The plug-in's class ID is the
// exception: it is fixed in the order of the platform profile the module carries, so that
// projects move between the Windows and macOS builds.

#include <array>
#include <cstring>

#include "platform/vst3/Conventions.h"
#include "platform/vst3/Types.h"

namespace Steinberg {

using TUID = int8[16];

class FUID {
 public:
  using ByteOrder = UidByteOrder;

  constexpr FUID() = default;

  // An identifier in the order of whichever binary uses it: what interface IDs are.
  static constexpr FUID FromWords(uint32 w1, uint32 w2, uint32 w3, uint32 w4) {
    FUID id;
    id.words = {w1, w2, w3, w4};
    id.images[Index(ByteOrder::BigEndianWords)] = Image(id.words, ByteOrder::BigEndianWords);
    id.images[Index(ByteOrder::ComGuid)] = Image(id.words, ByteOrder::ComGuid);
    return id;
  }

  // An identifier whose bytes are `order`'s in every binary: a class ID kept in its profile's
  // order, or an identifier deliberately in a foreign one.
  static constexpr FUID FromWords(uint32 w1, uint32 w2, uint32 w3, uint32 w4, ByteOrder order) {
    FUID id = FromWords(w1, w2, w3, w4);
    id.fixed = true;
    id.fixedOrder = order;
    return id;
  }

  // The identifier whose bytes in `order` are these 16: what an identifier received from a
  // party of known conventions means. Its bytes stay fixed in that order.
  static FUID FromRaw(const int8* raw, ByteOrder order) {
    uint8 b[16];
    std::memcpy(b, raw, 16);
    auto big = [&b](int at) {
      return static_cast<uint32>(b[at]) << 24 | static_cast<uint32>(b[at + 1]) << 16 |
             static_cast<uint32>(b[at + 2]) << 8 | static_cast<uint32>(b[at + 3]);
    };
    uint32 w1 = big(0), w2 = big(4);
    if (order == ByteOrder::ComGuid) {
      w1 = static_cast<uint32>(b[3]) << 24 | static_cast<uint32>(b[2]) << 16 | static_cast<uint32>(b[1]) << 8 | b[0];
      w2 = static_cast<uint32>(b[5]) << 24 | static_cast<uint32>(b[4]) << 16 | static_cast<uint32>(b[7]) << 8 | b[6];
    }
    return FromWords(w1, w2, big(8), big(12), order);
  }

  constexpr const std::array<uint32, 4>& Words() const { return words; }

  // The 16 bytes in a requested order: what a host uses to speak to a module of either platform.
  constexpr const std::array<uint8, 16>& Bytes(ByteOrder order) const { return images[Index(order)]; }
  const int8* Raw(ByteOrder order) const { return reinterpret_cast<const int8*>(Bytes(order).data()); }
  void CopyTo(int8* out, ByteOrder order) const { std::memcpy(out, Bytes(order).data(), 16); }
  // Identifiers arrive as 16 raw bytes, never as a string.
  bool Equals(const int8* raw, ByteOrder order) const {
    return raw != nullptr && std::memcmp(raw, Bytes(order).data(), 16) == 0;
  }

  // The order this binary gives and compares the identifier in: the fixed one, or its conventions'.
  ByteOrder Order() const { return fixed ? fixedOrder : PlatformConventions().iidOrder; }
  const std::array<uint8, 16>& Bytes() const { return Bytes(Order()); }
  // The form in which interface methods take an identifier.
  const int8* Raw() const { return Raw(Order()); }
  // Copies the 16 bytes into a host-supplied TUID buffer.
  void CopyTo(int8* out) const { CopyTo(out, Order()); }
  bool Equals(const int8* raw) const { return Equals(raw, Order()); }

  constexpr bool operator==(const FUID&) const = default;

 private:
  static constexpr int Index(ByteOrder order) { return order == ByteOrder::ComGuid ? 1 : 0; }

  static constexpr std::array<uint8, 16> Image(const std::array<uint32, 4>& w, ByteOrder order) {
    std::array<uint8, 16> b{};
    auto big = [&b](int at, uint32 v) {
      for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8>(v >> (24 - 8 * i));
    };
    auto little = [&b](int at, uint32 v, int n) {
      for (int i = 0; i < n; ++i) b[at + i] = static_cast<uint8>(v >> (8 * i));
    };
    if (order == ByteOrder::ComGuid) {
      // GUID image: Data1 (32 bit LE), Data2 = high half of w2 (LE), Data3 = low half (LE).
      little(0, w[0], 4);
      little(4, w[1] >> 16, 2);
      little(6, w[1] & 0xFFFFu, 2);
    } else {
      big(0, w[0]);
      big(4, w[1]);
    }
    big(8, w[2]);
    big(12, w[3]);
    return b;
  }

  std::array<uint32, 4> words{};
  std::array<std::array<uint8, 16>, 2> images{};
  bool fixed = false;
  ByteOrder fixedOrder = ByteOrder::BigEndianWords;
};

// Interface ID: its bytes follow the conventions of the binary that uses it.
constexpr FUID MakeIid(uint32 w1, uint32 w2, uint32 w3, uint32 w4) { return FUID::FromWords(w1, w2, w3, w4); }

// Interfaces carry their ID as `Interface::iid`.
template <class Interface>
bool IidEquals(const int8* raw) {
  return Interface::iid.Equals(raw);
}

}  // namespace Steinberg
