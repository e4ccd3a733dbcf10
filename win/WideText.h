#pragma once

// UTF-8 <-> UTF-16 for the profile's wide-character calls, through the system's code-page calls
// (MultiByteToWideChar, WideCharToMultiByte) as Windows code makes them. Strict conversions pass the
// calls' "error on invalid characters" flag: ill-formed text is a failed conversion, never a guess.
// Lenient ones let the calls put U+FFFD in its place.

#include <optional>
#include <string>

namespace vorlak::win {

enum class Invalid { Fails, Replaced };

// Up to the terminating zero (which the result does not hold); nothing for a null text or a failed
// conversion.
std::optional<std::u16string> ToWide(const char* utf8, Invalid invalid);
std::optional<std::string> ToUtf8(const char16_t* utf16, Invalid invalid);

}  // namespace vorlak::win
