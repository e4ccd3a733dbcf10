/*
 * Turns bytes into standard base64 text and back: the encoder indexes the alphabet with 6-bit
 * groups, and the decoder uses a 256-entry table built from the same alphabet at compile time.
 */
#include "Base64.h"

#include <array>
#include <cstdint>

namespace webengine::detail {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each byte outside the alphabet, '=' included, maps to -1, so the decoder handles fill
// separately.
constexpr std::array<std::int8_t, 256> MakeDecodeTable() {
  std::array<std::int8_t, 256> table{};
  for (auto& v : table) v = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}
constexpr auto kDecode = MakeDecodeTable();

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t n = (static_cast<unsigned char>(bytes[i]) << 16) |
                            (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  // One leftover byte becomes two characters and "==", two become three characters and "=".
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

bool Base64Decode(std::string_view text, std::string& bytes) {
  bytes.clear();
  // Checked before anything is written, so only an empty `bytes` is left behind.
  if (text.size() % 4 != 0) return false;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int fill = 0;
    std::uint32_t n = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      if (c == '=') {
        // Fill only closes the last quantum, at most two of it, and nothing but fill may follow.
        if (!last || k < 2) return false;
        ++fill;
        // Each '=' counts as six zero bits, so the group keeps its 24-bit layout and the shifts
        // below still line up.
        n <<= 6;
        continue;
      }
      const int v = kDecode[static_cast<unsigned char>(c)];
      // fill > 0 rejects a data character after '=' within the last group.
      if (v < 0 || fill > 0) return false;
      n = (n << 6) | static_cast<std::uint32_t>(v);
    }
    bytes += static_cast<char>((n >> 16) & 0xFF);
    // Two fill characters yield one byte, one yields two, none yields three.
    if (fill < 2) bytes += static_cast<char>((n >> 8) & 0xFF);
    if (fill < 1) bytes += static_cast<char>(n & 0xFF);
  }
  return true;
}

}  // namespace webengine::detail
