#pragma once

#include <cstddef>
#include <string>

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

// Decodes standard base64 from the first character of text: every alphabet character adds six
// bits and each complete byte is written out. Stops at the first character outside the alphabet
// (the terminating zero or "=") or once capacity bytes have been written, whichever comes first,
// so it never writes past out + capacity. Returns the number of bytes written.
std::size_t DecodeBase64Text(const char* text, unsigned char* out, std::size_t capacity) noexcept;

// Decodes a stored page into a caller-provided buffer. The whole buffer is zeroed first and at
// most bufferSize - 1 bytes are decoded, so the result is always a zero-terminated text; a buffer
// of decodedLength + 1 bytes receives the complete document. Returns the document bytes written.
std::size_t DecodeEditorPage(const StoredEditorPage& page, char* buffer, std::size_t bufferSize) noexcept;

// Decodes a stored page into document (its size becomes the number of bytes decoded; std::string
// keeps the terminating zero after them).
void DecodeEditorPage(const StoredEditorPage& page, std::string& document);

}  // namespace vorlak
