/*
 * Converts null-terminated text between UTF-8 and UTF-16 with the system code-page calls, giving
 * nothing for null input or any failed call.
 */
#include "win/WideText.h"

#include "platform/win32/Strings.h"

namespace vorlak::win {

// Both directions the same way: ask for the size (terminator included), then convert.
std::optional<std::u16string> ToWide(const char* utf8, Invalid invalid) {
  if (!utf8) return std::nullopt;
  // Fails passes the error-on-invalid flag so ill-formed input fails the call; Replaced passes
  // none.
  const win32::DWORD flags = invalid == Invalid::Fails ? win32::MB_ERR_INVALID_CHARS : 0;
  // A length of -1 makes the count include the terminator: "ab" needs 3 units.
  const int units = win32::MultiByteToWideChar(win32::CP_UTF8, flags, utf8, -1, nullptr, 0);
  if (units <= 0) return std::nullopt;
  std::u16string wide(static_cast<std::size_t>(units), u'\0');
  if (win32::MultiByteToWideChar(win32::CP_UTF8, flags, utf8, -1, wide.data(), units) != units) return std::nullopt;
  // The terminator the call wrote is dropped, so "ab" yields a 2-unit string.
  wide.pop_back();
  return wide;
}

std::optional<std::string> ToUtf8(const char16_t* utf16, Invalid invalid) {
  if (!utf16) return std::nullopt;
  const win32::DWORD flags = invalid == Invalid::Fails ? win32::WC_ERR_INVALID_CHARS : 0;
  const int bytes = win32::WideCharToMultiByte(win32::CP_UTF8, flags, utf16, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::nullopt;
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  if (win32::WideCharToMultiByte(win32::CP_UTF8, flags, utf16, -1, utf8.data(), bytes, nullptr, nullptr) != bytes)
    return std::nullopt;
  utf8.pop_back();
  return utf8;
}

}  // namespace vorlak::win
