#pragma once

#include <cstddef>
#include <string>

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

}  // namespace iplug
