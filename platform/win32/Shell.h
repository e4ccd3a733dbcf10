#pragma once

// The shell's folder lookup, for the one folder the plug-in asks for: the user's local
// application-data folder.
//
// This machine has no such folder of its own. The stand-in answers, in this order: the folder a
// test has set, the LOCALAPPDATA environment variable, or AppData/Local in the home folder. It
// creates nothing.

#include "platform/win32/Types.h"

namespace win32 {

inline constexpr int CSIDL_LOCAL_APPDATA = 0x001c;

// Writes the folder's path, zero-terminated, into `path` (MAX_PATH units). E_INVALIDARG for a folder
// it does not know, E_FAIL when there is no such folder or its path does not fit.
HRESULT SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, WCHAR* path);

// Test override of the local application-data folder (UTF-8); null returns to the usual answer.
void SetLocalAppDataFolder(const char* pathUtf8);

}  // namespace win32
