#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace iplug {

// Cuts `text` to at most `maxBytes` bytes without cutting a UTF-8 character in half: the cut moves
// back over continuation bytes to the start of the character it would split. Bytes that are no
// UTF-8 stay as they are (they become U+FFFD where the text is written out).
inline void CutUtf8(std::string& text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return;
  std::size_t cut = maxBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
}

// Whether `text` is well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates
// and nothing beyond U+10FFFF.
inline bool IsUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
      ++i;
      continue;
    }
    int follow = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      follow = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      follow = 2;
      if (b0 == 0xE0) low = 0xA0;
      if (b0 == 0xED) high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      follow = 3;
      if (b0 == 0xF0) low = 0x90;
      if (b0 == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    for (int k = 1; k <= follow; ++k) {
      if (i + k >= text.size()) return false;
      const auto b = static_cast<unsigned char>(text[i + k]);
      if (b < low || b > high) return false;
      low = 0x80;
      high = 0xBF;
    }
    i += static_cast<size_t>(follow) + 1;
  }
  return true;
}

}  // namespace iplug
