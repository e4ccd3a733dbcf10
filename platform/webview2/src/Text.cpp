/*
 * Converts text between UTF-8 and UTF-16 through the system's code-page calls, each in two passes:
 * the first asks how long the result is, the second fills a buffer of exactly that length. Any
 * failure, and any input longer than INT_MAX, gives an empty string. A
 * CoTaskMemAlloc/CoTaskMemFree pair on malloc and free backs the zero-terminated copies handed out
 * through out-parameters.
 */
#include "Text.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/win32/Strings.h"

namespace webview2 {

// A zero-byte request still asks malloc for one byte, so it never depends on what malloc does with
// size zero.
void* CoTaskMemAlloc(std::size_t bytes) { return std::malloc(bytes ? bytes : 1); }

void CoTaskMemFree(void* memory) { std::free(memory); }

}  // namespace webview2

namespace webview2::detail {

// Through the system's code-page calls without flags: ill-formed input becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text) {
  // The system calls take an int length, so longer input is refused rather than cut short. Empty
  // input returns at once without a system call.
  if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) return {};
  const int bytes = static_cast<int>(text.size());
  const int units = win32::MultiByteToWideChar(win32::CP_UTF8, 0, text.data(), bytes, nullptr, 0);
  if (units <= 0) return {};
  std::u16string out(static_cast<std::size_t>(units), u'\0');
  // The second pass must write exactly the units the first pass counted; any other count is
  // treated as a failure and gives an empty string.
  if (win32::MultiByteToWideChar(win32::CP_UTF8, 0, text.data(), bytes, out.data(), units) != units) return {};
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) return {};
  const int units = static_cast<int>(text.size());
  const int bytes = win32::WideCharToMultiByte(win32::CP_UTF8, 0, text.data(), units, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string out(static_cast<std::size_t>(bytes), '\0');
  if (win32::WideCharToMultiByte(win32::CP_UTF8, 0, text.data(), units, out.data(), bytes, nullptr, nullptr) != bytes)
    return {};
  return out;
}

std::string Utf16ToUtf8(LPCWSTR text) {
  if (!text) return {};
  return Utf16ToUtf8(std::u16string_view(text));
}

LPWSTR CoTaskMemString(std::u16string_view text) {
  // One extra WCHAR holds the terminating zero, so an empty view still gets a one-unit buffer
  // holding only 0.
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
  if (!copy) return nullptr;
  std::memcpy(copy, text.data(), text.size() * sizeof(WCHAR));
  copy[text.size()] = 0;
  return copy;
}

}  // namespace webview2::detail
