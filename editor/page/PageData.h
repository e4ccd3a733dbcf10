#pragma once
// The stored page texts as the build generates them, one source per revision.

#include <cstddef>

#include "editor/EditorPage.h"

namespace vorlak::page_data {
extern const char kCurrentText[];
extern const std::size_t kCurrentTextLength;
extern const std::size_t kCurrentDecodedLength;
extern const char kAaxText[];
extern const std::size_t kAaxTextLength;
extern const std::size_t kAaxDecodedLength;

// A revision's stored page, for tools and tests that link the data of both revisions.
inline StoredEditorPage Current() noexcept { return {kCurrentText, kCurrentTextLength, kCurrentDecodedLength}; }
inline StoredEditorPage Aax() noexcept { return {kAaxText, kAaxTextLength, kAaxDecodedLength}; }
inline StoredEditorPage OfRevision(EditorPageRevision revision) noexcept {
  return revision == EditorPageRevision::Aax ? Aax() : Current();
}
}  // namespace vorlak::page_data
