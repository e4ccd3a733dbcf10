#pragma once

// UTF-8 and UTF-16 decoding for the stand-ins: one code point at a time, with the replacement
// character for what is ill-formed.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win32/Types.h"

namespace win32::detail {

inline constexpr char32_t kReplacement = 0xFFFD;

// Decodes the code point at `at` of `bytes` (n bytes) and advances `at`. An ill-formed sequence
// yields U+FFFD for its longest valid beginning (at least one byte), with `valid` false.
char32_t DecodeUtf8(const unsigned char* bytes, size_t n, size_t& at, bool& valid);

// Decodes the code point at `at` of `units` (n units) and advances `at`; an unpaired surrogate
// yields U+FFFD with `valid` false.
char32_t DecodeUtf16(const WCHAR* units, size_t n, size_t& at, bool& valid);

void AppendUtf8(std::string& out, char32_t c);
void AppendUtf16(std::u16string& out, char32_t c);

// Whole texts; ill-formed parts become U+FFFD.
std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const WCHAR* text);

}  // namespace win32::detail
