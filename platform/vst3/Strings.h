#pragma once
// Text helpers for the fixed-width fields of the interface: 8-bit fields are filled like
// strncpy but always terminated; UTF-16 fields are converted from and to UTF-8.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/vst3/Types.h"

namespace Steinberg::Text {

// Copies at most capacity - 1 bytes, zero-fills the rest of the field.
inline void CopyField(char8* dst, std::size_t capacity, std::string_view src) {
  if (capacity == 0) return;
  std::size_t n = src.size() < capacity - 1 ? src.size() : capacity - 1;
  std::memset(dst, 0, capacity);
  std::memcpy(dst, src.data(), n);
}

template <std::size_t N>
void CopyField(char8 (&dst)[N], std::string_view src) {
  CopyField(dst, N, src);
}

// Decodes one UTF-8 sequence at text[i]; malformed input yields U+FFFD and consumes one byte,
// so a bad name never stops the conversion or reads past the end.
inline char32_t DecodeUtf8(std::string_view text, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char b0 = byte(i);
  int len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > text.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t cp = len == 1 ? b0 : b0 & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += len;
  return cp;
}

// Writes UTF-16 into a field of `capacity` units, always terminated, never splitting a
// surrogate pair at the end.
inline void Utf8ToUtf16(std::string_view src, TChar* dst, std::size_t capacity) {
  if (capacity == 0) return;
  std::size_t out = 0;
  for (std::size_t i = 0; i < src.size();) {
    char32_t cp = DecodeUtf8(src, i);
    if (cp == 0) break;
    if (cp < 0x10000) {
      if (out + 1 >= capacity) break;
      dst[out++] = static_cast<TChar>(cp);
    } else {
      if (out + 2 >= capacity) break;
      cp -= 0x10000;
      dst[out++] = static_cast<TChar>(0xD800 + (cp >> 10));
      dst[out++] = static_cast<TChar>(0xDC00 + (cp & 0x3FF));
    }
  }
  for (std::size_t k = out; k < capacity; ++k) dst[k] = 0;
}

template <std::size_t N>
void Utf8ToUtf16(std::string_view src, TChar (&dst)[N]) {
  Utf8ToUtf16(src, dst, N);
}

// Reads at most maxUnits units (or up to the terminator); unpaired surrogates become U+FFFD.
inline std::string Utf16ToUtf8(const TChar* src, std::size_t maxUnits) {
  std::string out;
  if (src == nullptr) return out;
  for (std::size_t i = 0; i < maxUnits && src[i] != 0; ++i) {
    char32_t cp = src[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < maxUnits && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (src[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace Steinberg::Text
