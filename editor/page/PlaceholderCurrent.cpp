/*
 * Points the current revision's page data at the shared placeholder text; the stored length leaves
 * out the literal's terminating zero.
 */
#include <cstddef>

#include "editor/page/Placeholder.h"

namespace vorlak::page_data {

extern const char kCurrentText[] = VORLAK_PLACEHOLDER_PAGE;
extern const std::size_t kCurrentTextLength = sizeof(VORLAK_PLACEHOLDER_PAGE) - 1;
extern const std::size_t kCurrentDecodedLength = VORLAK_PLACEHOLDER_DECODED_LENGTH;

}  // namespace vorlak::page_data
