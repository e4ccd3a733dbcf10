#include "editor/EditorPage.h"

#include <cstring>

namespace vorlak {

namespace {

// Six-bit value of a base64 character, or -1 for anything outside the standard alphabet.
int Base64Value(unsigned char c) noexcept {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::size_t DecodeBase64Text(const char* text, unsigned char* out, std::size_t capacity) noexcept {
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

std::size_t DecodeEditorPage(const StoredEditorPage& page, char* buffer, std::size_t bufferSize) noexcept {
  if (buffer == nullptr || bufferSize == 0) return 0;
  std::memset(buffer, 0, bufferSize);
  const std::size_t capacity = page.decodedLength < bufferSize - 1 ? page.decodedLength : bufferSize - 1;
  return DecodeBase64Text(page.base64Text, reinterpret_cast<unsigned char*>(buffer), capacity);
}

void DecodeEditorPage(const StoredEditorPage& page, std::string& document) {
  document.assign(page.decodedLength, '\0');
  const std::size_t written =
      DecodeBase64Text(page.base64Text, reinterpret_cast<unsigned char*>(document.data()), page.decodedLength);
  document.resize(written);
}

}  // namespace vorlak
