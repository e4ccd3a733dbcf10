/*
 * Decodes the module's stored base64 editor page, either into a caller's buffer as zero-terminated
 * text or into a std::string sized to the bytes decoded.
 */
#include "editor/EditorPage.h"

#include <cstring>

namespace vorlak {

std::size_t DecodeEditorPage(const StoredEditorPage& page, char* buffer, std::size_t bufferSize) noexcept {
  if (buffer == nullptr || bufferSize == 0) return 0;
  std::memset(buffer, 0, bufferSize);
  // The last byte is reserved for the terminator left by memset: with decodedLength 100 and
  // bufferSize 50, only 49 bytes are decoded.
  const std::size_t capacity = page.decodedLength < bufferSize - 1 ? page.decodedLength : bufferSize - 1;
  return DecodeBase64Text(page.base64Text, reinterpret_cast<unsigned char*>(buffer), capacity);
}

void DecodeEditorPage(const StoredEditorPage& page, std::string& document) {
  document.assign(page.decodedLength, '\0');
  const std::size_t written =
      DecodeBase64Text(page.base64Text, reinterpret_cast<unsigned char*>(document.data()), page.decodedLength);
  // Trims the string when fewer bytes come out than decodedLength.
  document.resize(written);
}

}  // namespace vorlak
