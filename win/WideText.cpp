#include "win/WideText.h"

namespace vorlak::win {

namespace {

// The code point at text[i] (advancing i), or nothing for an ill-formed sequence.
std::optional<char32_t> NextCodePoint(const unsigned char* text, std::size_t& i) {
  const unsigned char b0 = text[i];
  const int length = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
  if (length == 0) return std::nullopt;
  char32_t cp = length == 1 ? b0 : b0 & (0x7F >> length);
  for (int k = 1; k < length; ++k) {
    const unsigned char b = text[i + static_cast<std::size_t>(k)];  // a terminator fails the test below
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  i += static_cast<std::size_t>(length);
  return cp;
}

}  // namespace

std::optional<std::size_t> Utf16UnitsWithTerminator(const char* utf8) {
  if (!utf8) return std::nullopt;
  const auto* text = reinterpret_cast<const unsigned char*>(utf8);
  std::size_t units = 1;
  for (std::size_t i = 0; text[i] != 0;) {
    const auto cp = NextCodePoint(text, i);
    if (!cp) return std::nullopt;
    units += *cp >= 0x10000 ? 2 : 1;
  }
  return units;
}

std::optional<std::u16string> Utf8ToUtf16(const char* utf8) {
  if (!utf8) return std::nullopt;
  const auto* text = reinterpret_cast<const unsigned char*>(utf8);
  std::u16string out;
  for (std::size_t i = 0; text[i] != 0;) {
    const auto cp = NextCodePoint(text, i);
    if (!cp) return std::nullopt;
    if (*cp < 0x10000) {
      out += static_cast<char16_t>(*cp);
    } else {
      out += static_cast<char16_t>(0xD800 + ((*cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((*cp - 0x10000) & 0x3FF));
    }
  }
  return out;
}

std::optional<std::string> Utf16ToUtf8(const char16_t* utf16) {
  if (!utf16) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; utf16[i] != 0; ++i) {
    char32_t cp = utf16[i];
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      const char32_t low = utf16[i + 1];
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      ++i;
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      return std::nullopt;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace vorlak::win
