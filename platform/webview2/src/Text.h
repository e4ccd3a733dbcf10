#pragma once

// UTF-8 <-> UTF-16 for the stand-in's own use between the web view's wide strings and the engine's
// UTF-8, through the system's code-page calls (platform/win32) as the runtime makes them. Lenient, as
// the browser is: ill-formed input becomes U+FFFD and never stops a conversion.

#include <string>
#include <string_view>

#include "platform/webview2/WebView2.h"

namespace webview2::detail {

std::u16string Utf8ToUtf16(std::string_view text);
// Up to the terminating zero.
std::string Utf16ToUtf8(LPCWSTR text);
std::string Utf16ToUtf8(std::u16string_view text);
// A CoTaskMemAlloc'd, zero-terminated copy for an out-parameter; null when out of memory.
LPWSTR CoTaskMemString(std::u16string_view text);

}  // namespace webview2::detail
