#pragma once

#include <cstddef>
#include <string>

#include "framework/Base64.h"

namespace vorlak {

// The editor page travels inside each module as standard base64 text (alphabet A-Z a-z 0-9 + /,
// "=" fill, no line breaks), generated at build time from editor/page/. The VST 3 modules carry the
// current layout; the AAX module carries the older revision of the same page. Each module links
// the one it carries.
enum class EditorPageRevision { Current, Aax };

struct StoredEditorPage {
  const char* base64Text;     // zero-terminated
  std::size_t base64Length;   // characters, without the terminator
  std::size_t decodedLength;  // bytes of the HTML document
};

// The page this module carries (defined by the linked revision, editor/page/*Page.cpp).
StoredEditorPage GetStoredEditorPage() noexcept;

// The stored page is standard base64 (see framework/Base64.h).
using iplug::DecodeBase64Text;

// Decodes a stored page into a caller-provided buffer. The whole buffer is zeroed first and at
// most bufferSize - 1 bytes are decoded, so the result is always a zero-terminated text; a buffer
// of decodedLength + 1 bytes receives the complete document. Returns the document bytes written.
std::size_t DecodeEditorPage(const StoredEditorPage& page, char* buffer, std::size_t bufferSize) noexcept;

// Decodes a stored page into document (its size becomes the number of bytes decoded; std::string
// keeps the terminating zero after them).
void DecodeEditorPage(const StoredEditorPage& page, std::string& document);

}  // namespace vorlak
