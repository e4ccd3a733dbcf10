#pragma once

// The wide-character file calls of the C runtime and of the system: open a file, ask for a path's
// attributes, make a folder, list a folder, move or replace a file, delete one.
//
// On this machine the stand-in maps each UTF-16 path to a UTF-8 one, with backslashes as folder
// separators (Windows takes both "\" and "/"). Names that Windows refuses are refused here too: a
// path component with a control character or one of < > : " | ? * fails (EINVAL from the runtime,
// ERROR_INVALID_NAME from the system calls). There are no drive letters: the stand-in's folders are
// this machine's own. Windows' case-insensitive names and its device names are not modelled.

#include <cstdio>

#include "platform/win32/Types.h"

namespace win32 {

inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  WCHAR cFileName[MAX_PATH];
};

// The runtime's open by wide path and mode ("rb", "wb", "wbx", ...): null with errno set on failure.
std::FILE* _wfopen(const WCHAR* path, const WCHAR* mode);

DWORD GetFileAttributesW(const WCHAR* path);
BOOL CreateDirectoryW(const WCHAR* path, void* securityAttributes);
// `pattern` names a folder followed by a separator and "*": every entry of the folder, "." and ".."
// included, in the order the file system gives them.
HANDLE FindFirstFileW(const WCHAR* pattern, WIN32_FIND_DATAW* data);
BOOL FindNextFileW(HANDLE find, WIN32_FIND_DATAW* data);
BOOL FindClose(HANDLE find);
BOOL MoveFileExW(const WCHAR* from, const WCHAR* to, DWORD flags);
BOOL DeleteFileW(const WCHAR* path);

}  // namespace win32
