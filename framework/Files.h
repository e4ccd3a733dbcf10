#pragma once

// The file system, by UTF-8 path, as the platform offers it. Each platform profile (win/, mac/)
// defines the calls below: Windows converts every path to UTF-16 and uses the wide-character calls,
// macOS hands the UTF-8 path to the POSIX calls as it is. Everything runs on the calling thread.

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace iplug {

// --- Defined by the platform profile -----------------------------------------------------------

// Opens `path` with a C mode ("wb", "wbx"); null, with errno set, when it cannot. Windows: path and
// mode converted from UTF-8 to UTF-16, opened by the wide call with no sharing restriction.
std::FILE* OpenFileUtf8(const char* path, const char* mode);
// Opens the file at `path` for reading ("rb") when it is a regular file, one that holds bytes, and
// never waits to open it: a FIFO (which would wait for a writer), a device, a folder or anything
// else is refused, judged on the opened file itself. Null, with errno set, when refused or missing.
std::FILE* OpenRegularFile(const char* path);
// Pushes what was written to `file` out of the process's buffers and the system's onto the disk,
// so that it outlives a power cut. False, with errno set, when the system could not.
bool SyncFile(std::FILE* file);
// Whether anything (a file or a folder) is at `path`.
bool PathExists(const char* path);
// Makes one folder; its parent must exist. Owner read, write and search, others read and search, as
// reduced by the process's file-creation mask, which stays as it is. False when no folder was made.
bool CreateFolder(const char* path);
// The names of a folder's entries as UTF-8, whatever each entry is, in the order the file system
// gives them, "." and ".." included, and only names the platform's file system can hold (a name
// that cannot be had in UTF-8 is passed over). False, with `names` empty, when the folder cannot be
// listed.
bool ListFolder(const char* path, std::vector<std::string>& names);
// Moves the file `from` to `to`, replacing a file there in one step. False, with errno set (the C
// runtime's number for the system's error on Windows), when it cannot.
bool ReplaceFile(const char* from, const char* to);
bool RemoveFile(const char* path);
// Whether `c` separates the folders of a path on this platform.
bool IsPathSeparator(char c);
// Whether `name`, as the name of a file in a folder, names that file and nothing else. On Windows a
// ":" names a stream of another file and the device names (CON, COM1, ...) name devices, so a write
// there goes somewhere else without a word. Anything else is for the file system to take or refuse.
bool NamesItsOwnFile(std::string_view name);
// The per-user settings folder of the plug-in `pluginName`: replaces `out` with its path. False,
// with `out` empty, when the platform knows no folder for the user. Creates nothing.
bool SettingsFolderPath(std::string& out, const char* pluginName);

// --- Built on them -----------------------------------------------------------------------------

enum class FileWrite { Written, OpenFailed, WriteFailed };

// Makes `data` the whole content of the file at `path`, never leaving a damaged or empty file where
// a good one was, even after a power cut: the bytes go to a new file in the same folder, are synced
// to the disk, and the new file then replaces the old one. On any failure the new file is removed
// and the old one, if any, stays as it was. `error` receives the error number of the step that
// failed (making the new file, writing or syncing it, or the replacing), 0 on success.
FileWrite WriteFileReplacing(const char* path, const void* data, size_t size, int* error = nullptr);

}  // namespace iplug
