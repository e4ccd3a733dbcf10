/*
 * Converts between UTF-8 and UTF-16 for the two Windows conversion calls and keeps a per-thread
 * last-error value. Each call checks its arguments and decodes the whole source one code point at
 * a time through Convert. Only then does it compare the result's length with the destination: a
 * destination size of zero asks for the length, a size too small fails with
 * ERROR_INSUFFICIENT_BUFFER, and the destination is written only on success. With the
 * invalid-characters flag an ill-formed sequence fails the call; without it, the sequence becomes
 * U+FFFD.
 */
#include "platform/win32/Strings.h"

#include <climits>
#include <string>

#include "platform/win32/src/Utf.h"

namespace win32 {

namespace {
// thread_local, so each thread reads back only the errors set on it, starting from ERROR_SUCCESS.
thread_local DWORD lastError = ERROR_SUCCESS;

// The whole conversion into `out`; false for input that the flags make an error.
template <typename Decode, typename Append, typename Out>
bool Convert(size_t n, Decode decode, Append append, Out& out, bool strict) {
  // Each decode advances `at` by at least one, so the loop ends.
  for (size_t at = 0; at < n;) {
    bool valid = true;
    const char32_t c = decode(at, valid);
    if (!valid && strict) return false;
    append(out, c);
  }
  return true;
}
}  // namespace

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD error) { lastError = error; }

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* source, int sourceBytes, WCHAR* destination,
                        int destinationUnits) {
  if (codePage != CP_UTF8 || !source || sourceBytes == 0 || sourceBytes < -1 || destinationUnits < 0 ||
      (flags & ~MB_ERR_INVALID_CHARS) != 0 || (destinationUnits > 0 && !destination)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // With -1 the terminating zero is part of the text.
  const size_t n = sourceBytes == -1 ? std::char_traits<char>::length(source) + 1 : static_cast<size_t>(sourceBytes);
  const auto* bytes = reinterpret_cast<const unsigned char*>(source);
  std::u16string out;
  if (!Convert(
          n, [&](size_t& at, bool& valid) { return detail::DecodeUtf8(bytes, n, at, valid); },
          [](std::u16string& o, char32_t c) { detail::AppendUtf16(o, c); }, out, flags & MB_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  if (out.size() > static_cast<size_t>(INT_MAX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (destinationUnits == 0) return static_cast<int>(out.size());
  if (out.size() > static_cast<size_t>(destinationUnits)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  out.copy(destination, out.size());
  return static_cast<int>(out.size());
}

int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* source, int sourceUnits, char* destination,
                        int destinationBytes, const char* defaultChar, BOOL* usedDefaultChar) {
  if (codePage != CP_UTF8 || !source || sourceUnits == 0 || sourceUnits < -1 || destinationBytes < 0 ||
      (flags & ~WC_ERR_INVALID_CHARS) != 0 || defaultChar || usedDefaultChar ||
      (destinationBytes > 0 && !destination)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = static_cast<size_t>(sourceUnits);
  if (sourceUnits == -1) {
    n = 0;
    while (source[n]) ++n;
    // Counts the terminating zero, as the UTF-8 side does: a surrogate pair plus its zero gives 5
    // bytes.
    ++n;
  }
  std::string out;
  if (!Convert(
          n, [&](size_t& at, bool& valid) { return detail::DecodeUtf16(source, n, at, valid); },
          [](std::string& o, char32_t c) { detail::AppendUtf8(o, c); }, out, flags & WC_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  // UTF-8 can take up to three bytes per UTF-16 unit, so a large source may exceed what an int
  // return holds.
  if (out.size() > static_cast<size_t>(INT_MAX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (destinationBytes == 0) return static_cast<int>(out.size());
  if (out.size() > static_cast<size_t>(destinationBytes)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  out.copy(destination, out.size());
  return static_cast<int>(out.size());
}

}  // namespace win32
