// UTF-8 <-> UTF-16 conversion as the system's code-page calls do it: sizes, terminators, and the
// replacement of what is ill-formed.

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/Strings.h"

using namespace win32;

namespace {

// Measures first (null destination, size 0 returns the count of UTF-16 units), then converts into
// a string of exactly that size; when the count is 0 (empty input, or a failure) the second call
// is skipped and an empty string comes back.
std::u16string ToWide(const std::string& utf8, DWORD flags = 0) {
  const int n = MultiByteToWideChar(CP_UTF8, flags, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::u16string out(static_cast<size_t>(n), u'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, flags, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

// Same measure-then-fill pattern; the last two arguments must stay null, since with CP_UTF8 a
// default-character flag pointer makes the call fail (see the test below).
std::string ToUtf8(const std::u16string& wide, DWORD flags = 0) {
  const int n =
      WideCharToMultiByte(CP_UTF8, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, flags, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

TEST(Win32Strings, Utf8ToUtf16) {
  struct Case {
    const char* what;
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"ASCII", "Kick.fxp", u"Kick.fxp"},
      {"two-byte", "Caf\xC3\xA9", u"Caf\u00E9"},
      {"three-byte", "\xE2\x82\xAC", u"\u20AC"},
      {"four-byte as a surrogate pair", "\xF0\x9F\x8E\xB5", u"\U0001F3B5"},
      {"a lone lead byte",
       "a\xE9"
       "b",
       u"a\uFFFDb"},
      {"a cut sequence is one replacement", "\xE2\x82", u"\uFFFD"},
      {"a continuation byte alone", "\x80x", u"\uFFFDx"},
      {"an encoded surrogate is three", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"an overlong form", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"a zero byte inside is converted", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  // The case's `what` is streamed into the failure message, so a failing row names itself.
  for (const Case& c : cases) EXPECT_EQ(ToWide(c.utf8), c.utf16) << c.what;
}

TEST(Win32Strings, Utf16ToUtf8) {
  struct Case {
    const char* what;
    std::u16string utf16;
    std::string utf8;
  };
  const Case cases[] = {
      {"ASCII", u"preferences.json", "preferences.json"},
      {"non-ASCII", u"\u00C5ngstr\u00F6m \u20AC", "\xC3\x85ngstr\xC3\xB6m \xE2\x82\xAC"},
      {"a pair", u"\U0001F3B5", "\xF0\x9F\x8E\xB5"},
      {"a lone high surrogate", std::u16string(u"a") + char16_t(0xD800) + u"b",
       "a\xEF\xBF\xBD"
       "b"},
      {"a lone low surrogate", std::u16string(1, char16_t(0xDC00)), "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToUtf8(c.utf16), c.utf8) << c.what;
}

TEST(Win32Strings, TerminatorSizesAndFailures) {
  // -1: the terminating zero is converted and counted.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, nullptr, 0), 4);
  // Prefilled with 'x' so the check below proves the terminator is written: without it,
  // std::u16string(wide) would read "abcxx" up to the zero-initialized tail.
  WCHAR wide[8] = {u'x', u'x', u'x', u'x', u'x'};
  // Returns 4: three letters plus the converted terminator.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, wide, 8), 4);
  EXPECT_EQ(std::u16string(wide), u"abc");
  // U+00E9 is two UTF-8 bytes, plus the terminator, so 3.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00E9", -1, nullptr, 0, nullptr, nullptr), 3);

  // Too small a destination.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, wide, 3), 0);
  // "abc" with its terminator needs 4 units; only 3 were offered.
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  char narrow[2];
  // U+00E9 needs two bytes and the room is one; no terminator is involved because the length is 1,
  // not -1.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00E9", 1, narrow, 1, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  // Strict conversion refuses what is ill-formed.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xE9", 1, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  const char16_t lone[] = {0xD800, 0};
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, -1, nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);

  // Wrong arguments.
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A zero-length source is an error, not an empty result, which is why the helpers skip the
  // second call when the count is 0.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 0, nullptr, 0), 0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, nullptr, -1, nullptr, 0), 0);
  BOOL used = FALSE;
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", -1, nullptr, 0, nullptr, &used), 0) << "UTF-8 takes no default";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Win32Strings, EveryValidTextSurvivesTheRoundTrip) {
  std::string text;
  // Points at the edges of each UTF-8 length (U+00FF, U+0800, U+FFFF, U+10000, U+10FFFF) and on
  // both sides of the surrogate range (U+D7FF, U+E000).
  for (char32_t c : {U'a', U'\u00FF', U'\u0800', U'\uD7FF', U'\uE000', U'\uFFFF', U'\U00010000', U'\U0010FFFF'}) {
    std::u16string one;
    if (c < 0x10000) {
      one.push_back(static_cast<char16_t>(c));
    } else {
      // For U+10FFFF: c - 0x10000 = 0xFFFFF, whose top ten bits give 0xD800 + 0x3FF = 0xDBFF and
      // whose low ten give 0xDC00 + 0x3FF = 0xDFFF.
      one.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      one.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
    const std::string utf8 = ToUtf8(one, WC_ERR_INVALID_CHARS);
    // Under WC_ERR_INVALID_CHARS a refused conversion measures 0 and yields an empty string, so
    // non-empty means the strict conversion succeeded.
    ASSERT_FALSE(utf8.empty());
    EXPECT_EQ(ToWide(utf8, MB_ERR_INVALID_CHARS), one);
  }
}

}  // namespace
