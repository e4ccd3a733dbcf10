#pragma once

// UTF-8 <-> UTF-16 conversion in the shape of the system's code-page calls. Only the UTF-8 code page
// is known. A source length of -1 means "up to and including the terminating zero", which is then
// converted and counted too. A destination size of 0 asks for the size needed.
//
// Without flags, invalid input is not an error: each ill-formed UTF-8 sequence, or unpaired
// surrogate, becomes U+FFFD, as the system's calls do. With the "error on invalid characters" flag
// the call fails instead (ERROR_NO_UNICODE_TRANSLATION).

#include "platform/win32/Types.h"

namespace win32 {

inline constexpr UINT CP_UTF8 = 65001;
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
inline constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;

// Returns the number of UTF-16 units written (or needed), 0 on failure.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* source, int sourceBytes, WCHAR* destination,
                        int destinationUnits);

// Returns the number of bytes written (or needed), 0 on failure. For UTF-8 the default-character
// arguments must be null, as on Windows.
int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* source, int sourceUnits, char* destination,
                        int destinationBytes, const char* defaultChar, BOOL* usedDefaultChar);

}  // namespace win32
