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

// Opens `path` with a C mode ("rb", "wb", "wbx"); null, with errno set, when it cannot. Windows:
// path and mode converted from UTF-8 to UTF-16, opened by the wide call with no sharing restriction.
std::FILE* OpenFileUtf8(const char* path, const char* mode);
// Whether anything (a file or a folder) is at `path`.
bool PathExists(const char* path);
// Makes one folder; its parent must exist. Owner read, write and search, others read and search, as
// reduced by the process's file-creation mask, which stays as it is. False when no folder was made.
bool CreateFolder(const char* path);
// The names of a folder's entries in the order the file system gives them, "." and ".." included,
// as UTF-8. False, with `names` empty, when the folder cannot be listed.
bool ListFolder(const char* path, std::vector<std::string>& names);
// Moves the file `from` to `to`, replacing a file there in one step.
bool ReplaceFile(const char* from, const char* to);
bool RemoveFile(const char* path);
// Whether `c` separates the folders of a path on this platform.
bool IsPathSeparator(char c);
// Whether the platform can hold `name` as the name of a file in a folder, naming that file and
// nothing else (Windows refuses some characters and keeps some names for its devices).
bool PlatformAcceptsFileName(std::string_view name);
// The per-user settings folder of the plug-in `pluginName`: replaces `out` with its path. False,
// with `out` empty, when the platform knows no folder for the user. Creates nothing.
bool SettingsFolderPath(std::string& out, const char* pluginName);

// --- Built on them -----------------------------------------------------------------------------

enum class FileWrite { Written, OpenFailed, WriteFailed };

// Makes `data` the whole content of the file at `path`, never leaving a damaged file where a good
// one was: the bytes go to a new file in the same folder, which then replaces the old one. On any
// failure the new file is removed and the old one, if any, stays as it was. `openError` receives the
// error number when the new file could not be made.
FileWrite WriteFileReplacing(const char* path, const void* data, size_t size, int* openError = nullptr);

}  // namespace iplug
