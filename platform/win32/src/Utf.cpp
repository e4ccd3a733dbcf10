/*
 * Decodes and encodes one code point at a time, and builds on that the whole-text conversions,
 * which always put U+FFFD in place of ill-formed parts. The decoders never yield surrogates or
 * values above U+10FFFF. The encoders do no checking of their own.
 */
#include "platform/win32/src/Utf.h"

namespace win32::detail {

char32_t DecodeUtf8(const unsigned char* bytes, size_t n, size_t& at, bool& valid) {
  const unsigned char b0 = bytes[at];
  valid = true;
  if (b0 < 0x80) {
    ++at;
    return b0;
  }
  // The number of continuation bytes and the range the first of them must lie in.
  int follow = 0;
  unsigned char low = 0x80, high = 0xBF;
  char32_t c = 0;
  // C0 and C1 are left out because they could only start overlong two-byte forms.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    follow = 1;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    follow = 2;
    c = b0 & 0x0F;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    follow = 3;
    c = b0 & 0x07;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    // A stray continuation byte or a lead above F4 is replaced on its own, with one byte consumed.
    ++at;
    valid = false;
    return kReplacement;
  }
  size_t next = at + 1;
  for (int i = 0; i < follow; ++i, ++next) {
    if (next >= n || bytes[next] < low || bytes[next] > high) {
      // Stops before the offending byte so that it is decoded afresh: E2 82 41 gives one U+FFFD,
      // then 'A'.
      at = next;
      valid = false;
      return kReplacement;
    }
    // For E2 82 AC, c starts at 0x2, becomes 0x82, then 0x20AC.
    c = (c << 6) | (bytes[next] & 0x3F);
    // Only the first continuation has the narrowed range.
    low = 0x80;
    high = 0xBF;
  }
  at = next;
  return c;
}

char32_t DecodeUtf16(const WCHAR* units, size_t n, size_t& at, bool& valid) {
  const char32_t u = units[at++];
  valid = true;
  if (u < 0xD800 || u > 0xDFFF) return u;
  // A high surrogate followed by a low one, as D83D DE00, gives 0x10000 + (0x3D << 10) + 0x200 =
  // 0x1F600; either one alone is replaced with one unit consumed.
  if (u <= 0xDBFF && at < n && units[at] >= 0xDC00 && units[at] <= 0xDFFF) {
    const char32_t low = units[at++];
    return 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
  }
  valid = false;
  return kReplacement;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    // Reverses that: 0x1F600 - 0x10000 = 0xF600, giving D83D and DE00.
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

std::u16string Utf8ToUtf16(const std::string& text) {
  std::u16string out;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  // valid is ignored, so whole-text conversion is always lenient.
  bool valid = true;
  for (size_t at = 0; at < text.size();) AppendUtf16(out, DecodeUtf8(bytes, text.size(), at, valid));
  return out;
}

std::string Utf16ToUtf8(const WCHAR* text) {
  std::string out;
  // A null text gives an empty string; otherwise the length is found by the terminating zero.
  if (!text) return out;
  size_t n = 0;
  while (text[n]) ++n;
  bool valid = true;
  for (size_t at = 0; at < n;) AppendUtf8(out, DecodeUtf16(text, n, at, valid));
  return out;
}

}  // namespace win32::detail
