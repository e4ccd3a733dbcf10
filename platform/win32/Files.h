#pragma once

// The wide-character file calls of the C runtime and of the system: open a file, ask for a path's
// attributes, make a folder, list a folder, move or replace a file, delete one; open a file as a
// system handle, ask its type, flush it to the disk, and pass it between handle and C runtime.
//
// On this machine the stand-in maps each UTF-16 path to a UTF-8 one, with backslashes as folder
// separators (Windows takes both "\" and "/"). Names that Windows refuses are refused here too: a
// path component with a control character or one of < > : " | ? * fails (EINVAL from the runtime,
// ERROR_INVALID_NAME from the system calls), and so does one longer than 255 UTF-16 units (ENOENT,
// ERROR_FILENAME_EXCED_RANGE); a folder listing passes over names on this machine that Windows could
// not hold. There are no drive letters: the stand-in's folders are
// this machine's own. Windows' case-insensitive names and its device names are not modelled. This
// machine's special files (FIFOs, sockets, devices), which a Windows folder never holds, show as
// what Windows has closest: pipes and character devices by their handle's type, and
// FILE_ATTRIBUTE_DEVICE in a folder listing.

#include <cstdint>
#include <cstdio>

#include "platform/win32/Types.h"

namespace win32 {

inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
inline constexpr DWORD FILE_ATTRIBUTE_DEVICE = 0x00000040;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;

inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD FILE_SHARE_READ = 0x00000001;
inline constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
inline constexpr DWORD FILE_SHARE_DELETE = 0x00000004;
inline constexpr DWORD OPEN_EXISTING = 3;

inline constexpr DWORD FILE_TYPE_UNKNOWN = 0x0000;
inline constexpr DWORD FILE_TYPE_DISK = 0x0001;
inline constexpr DWORD FILE_TYPE_CHAR = 0x0002;
inline constexpr DWORD FILE_TYPE_PIPE = 0x0003;

// The C runtime's flags for _open_osfhandle.
inline constexpr int _O_RDONLY = 0x0000;
inline constexpr int _O_BINARY = 0x8000;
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

// Opens an existing file for reading (GENERIC_READ with OPEN_EXISTING, the one use made of it) and
// returns its handle, or INVALID_HANDLE_VALUE with the last error set. Like Windows it never waits
// for the other end of a pipe, and refuses a folder (ERROR_ACCESS_DENIED) as Windows does without
// backup semantics. Reads on the handle wait as on any synchronous handle.
HANDLE CreateFileW(const WCHAR* path, DWORD desiredAccess, DWORD shareMode, void* securityAttributes,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
// FILE_TYPE_DISK for a file of the disk, FILE_TYPE_PIPE, FILE_TYPE_CHAR for a device;
// FILE_TYPE_UNKNOWN, with the last error set, for a handle that is none of these.
DWORD GetFileType(HANDLE file);
// Writes the system's buffers of the file to the disk.
BOOL FlushFileBuffers(HANDLE file);
BOOL CloseHandle(HANDLE object);

// The C runtime's descriptors and the system's handles: a descriptor made for a handle owns it
// (closing the descriptor closes the handle); the handle of a descriptor stays the descriptor's.
// -1 (EBADF) for what is neither.
int _open_osfhandle(std::intptr_t handle, int flags);
std::intptr_t _get_osfhandle(int fd);
std::FILE* _fdopen(int fd, const char* mode);
int _fileno(std::FILE* file);
int _close(int fd);

}  // namespace win32
