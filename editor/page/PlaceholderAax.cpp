/*
 * Gives the older revision's page data the placeholder text, its length without the literal's
 * terminating zero, and its decoded length.
 */
#include <cstddef>

#include "editor/page/Placeholder.h"

namespace vorlak::page_data {

extern const char kAaxText[] = VORLAK_PLACEHOLDER_PAGE;
extern const std::size_t kAaxTextLength = sizeof(VORLAK_PLACEHOLDER_PAGE) - 1;
extern const std::size_t kAaxDecodedLength = VORLAK_PLACEHOLDER_DECODED_LENGTH;

}  // namespace vorlak::page_data
