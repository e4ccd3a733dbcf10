#pragma once
// Standard base64 decoding, header only: the stored page's decoder, which tools link without the rest
// of the framework, uses it as well as the page's binary messages.

#include <cstddef>

namespace iplug {

// Six-bit value of a base64 character, or -1 for anything outside the standard alphabet.
constexpr int Base64Value(unsigned char c) noexcept {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Decodes standard base64 from the first character of text: every alphabet character adds six
// bits and each complete byte is written out. Stops at the first character outside the alphabet
// (the terminating zero or "=") or once capacity bytes have been written, whichever comes first,
// so it never writes past out + capacity. Returns the number of bytes written.
inline std::size_t DecodeBase64Text(const char* text, unsigned char* out, std::size_t capacity) noexcept {
  if (text == nullptr || out == nullptr) return 0;
  std::size_t written = 0;
  unsigned int bits = 0;  // pending bits, right-aligned; never more than 14 of them
  int pending = 0;
  for (const char* p = text; written < capacity; ++p) {
    const int value = Base64Value(static_cast<unsigned char>(*p));
    if (value < 0) break;
    bits = (bits << 6) | static_cast<unsigned int>(value);
    pending += 6;
    if (pending >= 8) {
      pending -= 8;
      out[written++] = static_cast<unsigned char>((bits >> pending) & 0xFFu);
      bits &= (1u << pending) - 1u;
    }
  }
  return written;
}

}  // namespace iplug
