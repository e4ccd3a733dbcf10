#include "platform/win32/Files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/win32/Strings.h"
#include "platform/win32/src/Utf.h"

namespace win32 {

namespace {

// A Windows path as this machine's: UTF-8, "/" for either separator. False for a path Windows
// would refuse: empty, or a component holding a control character or one of < > : " | ? *.
bool NativePath(const WCHAR* path, std::string& native) {
  if (!path || !path[0]) return false;
  native = detail::Utf16ToUtf8(path);
  for (char& c : native) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\\') c = '/';
    if (u < 0x20 || std::strchr("<>:\"|?*", c)) return false;
  }
  return true;
}

// A wildcard pattern "<folder>\*" (or "/*") as the folder's native path.
bool FolderOfPattern(const WCHAR* pattern, std::string& folder) {
  if (!pattern) return false;
  const std::u16string_view text(pattern);
  if (text.size() < 2 || text.back() != u'*' || (text[text.size() - 2] != u'\\' && text[text.size() - 2] != u'/'))
    return false;
  const std::u16string path(text.size() == 2 ? std::u16string_view(u"/") : text.substr(0, text.size() - 2));
  return NativePath(path.c_str(), folder);
}

DWORD ErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case EACCES:
    case EPERM:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    default:
      return ERROR_INVALID_PARAMETER;
  }
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

struct FindState {
  DIR* dir;
};

bool NextEntry(FindState& state, WIN32_FIND_DATAW* data) {
  while (dirent* entry = readdir(state.dir)) {
    const std::u16string wide = detail::Utf8ToUtf16(entry->d_name);
    // A name that does not fit the record is passed over, as Windows would hold no such name.
    if (wide.size() >= MAX_PATH) continue;
    wide.copy(data->cFileName, wide.size());
    data->cFileName[wide.size()] = 0;
    data->dwFileAttributes = entry->d_type == DT_DIR ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    return true;
  }
  return false;
}

}  // namespace

std::FILE* _wfopen(const WCHAR* path, const WCHAR* mode) {
  std::string native;
  if (!mode || !NativePath(path, native)) {
    errno = EINVAL;
    return nullptr;
  }
  const std::string nativeMode = detail::Utf16ToUtf8(mode);
  return std::fopen(native.c_str(), nativeMode.c_str());
}

DWORD GetFileAttributesW(const WCHAR* path) {
  std::string native;
  if (!NativePath(path, native)) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_FILE_ATTRIBUTES;
  }
  struct stat status {};
  if (stat(native.c_str(), &status) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return INVALID_FILE_ATTRIBUTES;
  }
  return S_ISDIR(status.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

BOOL CreateDirectoryW(const WCHAR* path, void*) {
  std::string native;
  if (!NativePath(path, native)) return Fail(ERROR_INVALID_NAME);
  // Windows gives a new folder no mode of its own; the process's file-creation mask decides here.
  if (mkdir(native.c_str(), 0777) != 0) return Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
  return TRUE;
}

HANDLE FindFirstFileW(const WCHAR* pattern, WIN32_FIND_DATAW* data) {
  std::string folder;
  if (!data || !FolderOfPattern(pattern, folder)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  auto* state = new FindState{dir};
  if (!NextEntry(*state, data)) {
    closedir(dir);
    delete state;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  return state;
}

BOOL FindNextFileW(HANDLE find, WIN32_FIND_DATAW* data) {
  if (!find || find == INVALID_HANDLE_VALUE || !data) return Fail(ERROR_INVALID_PARAMETER);
  if (!NextEntry(*static_cast<FindState*>(find), data)) return Fail(ERROR_NO_MORE_FILES);
  return TRUE;
}

BOOL FindClose(HANDLE find) {
  if (!find || find == INVALID_HANDLE_VALUE) return Fail(ERROR_INVALID_PARAMETER);
  auto* state = static_cast<FindState*>(find);
  closedir(state->dir);
  delete state;
  return TRUE;
}

BOOL MoveFileExW(const WCHAR* from, const WCHAR* to, DWORD flags) {
  std::string nativeFrom, nativeTo;
  if (!NativePath(from, nativeFrom) || !NativePath(to, nativeTo)) return Fail(ERROR_INVALID_NAME);
  if (!(flags & MOVEFILE_REPLACE_EXISTING)) {
    struct stat status {};
    if (stat(nativeTo.c_str(), &status) == 0) return Fail(ERROR_ALREADY_EXISTS);
  }
  if (std::rename(nativeFrom.c_str(), nativeTo.c_str()) != 0) return Fail(ErrorFromErrno(errno));
  return TRUE;
}

BOOL DeleteFileW(const WCHAR* path) {
  std::string native;
  if (!NativePath(path, native)) return Fail(ERROR_INVALID_NAME);
  struct stat status {};
  if (stat(native.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  if (unlink(native.c_str()) != 0) return Fail(ErrorFromErrno(errno));
  return TRUE;
}

}  // namespace win32
