#pragma once

// UTF-8 <-> UTF-16 at the web view's edge, where Windows' code-page calls would stand, with their
// "error on invalid characters" flag: ill-formed text is a failed conversion, never a guess.

#include <cstddef>
#include <optional>
#include <string>

namespace vorlak::win {

// UTF-16 units of a zero-terminated UTF-8 text, its terminator included; nothing when it is not
// valid UTF-8.
std::optional<std::size_t> Utf16UnitsWithTerminator(const char* utf8);
std::optional<std::u16string> Utf8ToUtf16(const char* utf8);
// Up to the terminating zero; nothing for an unpaired surrogate.
std::optional<std::string> Utf16ToUtf8(const char16_t* utf16);

}  // namespace vorlak::win
