#include "platform/win32/Files.h"

#include <dirent.h>
#include <fcntl.h>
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

// Windows holds a name in a folder of at most 255 UTF-16 units.
constexpr std::size_t kMaxNameUnits = 255;

bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }

// Why Windows refuses a name (or each name of a path): ERROR_INVALID_NAME for a control character or
// one of < > : " | ? *, ERROR_FILENAME_EXCED_RANGE for a name longer than Windows holds; 0 when it
// takes it.
DWORD NameError(std::u16string_view path) {
  std::size_t nameUnits = 0;
  for (const WCHAR c : path) {
    if (IsSeparator(c)) {
      nameUnits = 0;
      continue;
    }
    if (c < 0x20 || (c < 0x80 && std::strchr("<>:\"|?*", static_cast<char>(c)))) return ERROR_INVALID_NAME;
    if (++nameUnits > kMaxNameUnits) return ERROR_FILENAME_EXCED_RANGE;
  }
  return 0;
}

// A Windows path as this machine's: UTF-8, "/" for either separator. Otherwise the error Windows
// answers for it: ERROR_INVALID_NAME for an empty path, or NameError's.
DWORD NativePath(const WCHAR* path, std::string& native) {
  if (!path || !path[0]) return ERROR_INVALID_NAME;
  if (const DWORD error = NameError(path)) return error;
  native = detail::Utf16ToUtf8(path);
  for (char& c : native)
    if (c == '\\') c = '/';
  return 0;
}

// A wildcard pattern "<folder>\*" (or "/*") as the folder's native path.
bool FolderOfPattern(const WCHAR* pattern, std::string& folder) {
  if (!pattern) return false;
  const std::u16string_view text(pattern);
  if (text.size() < 2 || text.back() != u'*' || (text[text.size() - 2] != u'\\' && text[text.size() - 2] != u'/'))
    return false;
  const std::u16string path(text.size() == 2 ? std::u16string_view(u"/") : text.substr(0, text.size() - 2));
  return NativePath(path.c_str(), folder) == 0;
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
    case ENOSPC:
    case EFBIG:
      return ERROR_DISK_FULL;
    case EBADF:
      return ERROR_INVALID_HANDLE;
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

// The attributes of a folder's entry: a link as what it leads to (a link whose target is gone as a
// file, which is how Windows lists one), this machine's special files as devices.
DWORD EntryAttributes(DIR* dir, const dirent& entry) {
  if (entry.d_type == DT_DIR) return FILE_ATTRIBUTE_DIRECTORY;
  if (entry.d_type == DT_REG) return FILE_ATTRIBUTE_NORMAL;
  struct stat status {};
  if (entry.d_type == DT_LNK || entry.d_type == DT_UNKNOWN) {
    if (fstatat(dirfd(dir), entry.d_name, &status, 0) != 0) return FILE_ATTRIBUTE_NORMAL;
    if (S_ISDIR(status.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
    if (S_ISREG(status.st_mode)) return FILE_ATTRIBUTE_NORMAL;
  }
  return FILE_ATTRIBUTE_DEVICE;
}

bool NextEntry(FindState& state, WIN32_FIND_DATAW* data) {
  while (dirent* entry = readdir(state.dir)) {
    const std::u16string wide = detail::Utf8ToUtf16(entry->d_name);
    // A name Windows would refuse (a character it does not take, a name too long for it) is passed
    // over, as no Windows folder holds one.
    if (NameError(wide) != 0) continue;
    wide.copy(data->cFileName, wide.size());
    data->cFileName[wide.size()] = 0;
    data->dwFileAttributes = EntryAttributes(state.dir, *entry);
    return true;
  }
  return false;
}

// A file handle carries this machine's descriptor, kept clear of the values that mean no handle
// (null and INVALID_HANDLE_VALUE).
HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>((static_cast<std::intptr_t>(fd) + 1) << 2); }
int DescriptorOf(HANDLE handle) {
  const auto value = reinterpret_cast<std::intptr_t>(handle);
  if (value <= 0 || (value & 3) != 0) return -1;
  return static_cast<int>((value >> 2) - 1);
}

}  // namespace

std::FILE* _wfopen(const WCHAR* path, const WCHAR* mode) {
  std::string native;
  // The runtime's numbers for the system's refusals: a name too long is ENOENT, any other EINVAL.
  if (const DWORD error = mode ? NativePath(path, native) : ERROR_INVALID_PARAMETER) {
    errno = error == ERROR_FILENAME_EXCED_RANGE ? ENOENT : EINVAL;
    return nullptr;
  }
  const std::string nativeMode = detail::Utf16ToUtf8(mode);
  return std::fopen(native.c_str(), nativeMode.c_str());
}

DWORD GetFileAttributesW(const WCHAR* path) {
  std::string native;
  if (const DWORD error = NativePath(path, native)) {
    SetLastError(error);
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
  if (const DWORD error = NativePath(path, native)) return Fail(error);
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
  if (const DWORD error = NativePath(from, nativeFrom)) return Fail(error);
  if (const DWORD error = NativePath(to, nativeTo)) return Fail(error);
  if (!(flags & MOVEFILE_REPLACE_EXISTING)) {
    struct stat status {};
    if (stat(nativeTo.c_str(), &status) == 0) return Fail(ERROR_ALREADY_EXISTS);
  }
  if (std::rename(nativeFrom.c_str(), nativeTo.c_str()) != 0) return Fail(ErrorFromErrno(errno));
  return TRUE;
}

BOOL DeleteFileW(const WCHAR* path) {
  std::string native;
  if (const DWORD error = NativePath(path, native)) return Fail(error);
  struct stat status {};
  if (stat(native.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  if (unlink(native.c_str()) != 0) return Fail(ErrorFromErrno(errno));
  return TRUE;
}

HANDLE CreateFileW(const WCHAR* path, DWORD desiredAccess, DWORD, void*, DWORD creationDisposition, DWORD, HANDLE) {
  std::string native;
  if (const DWORD error = NativePath(path, native)) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  if (desiredAccess != GENERIC_READ || creationDisposition != OPEN_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // Windows opens a pipe at once, whether or not the other end writes: here the open must not wait
  // for a writer either. The handle's reads then wait as on Windows.
  const int fd = open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  struct stat status {};
  const int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode) || flags == -1 ||
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  return HandleOf(fd);
}

DWORD GetFileType(HANDLE file) {
  struct stat status {};
  const int fd = DescriptorOf(file);
  if (fd < 0 || fstat(fd, &status) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FILE_TYPE_UNKNOWN;
  }
  if (S_ISREG(status.st_mode)) return FILE_TYPE_DISK;
  if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return FILE_TYPE_PIPE;
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return FILE_TYPE_CHAR;
  SetLastError(ERROR_SUCCESS);
  return FILE_TYPE_UNKNOWN;
}

BOOL FlushFileBuffers(HANDLE file) {
  const int fd = DescriptorOf(file);
  if (fd < 0) return Fail(ERROR_INVALID_HANDLE);
  if (fsync(fd) != 0) return Fail(ErrorFromErrno(errno));
  return TRUE;
}

BOOL CloseHandle(HANDLE object) {
  const int fd = DescriptorOf(object);
  if (fd < 0 || close(fd) != 0) return Fail(ERROR_INVALID_HANDLE);
  return TRUE;
}

int _open_osfhandle(std::intptr_t handle, int) {
  const int fd = DescriptorOf(reinterpret_cast<HANDLE>(handle));
  if (fd < 0 || fcntl(fd, F_GETFD) == -1) {
    errno = EBADF;
    return -1;
  }
  return fd;
}

std::intptr_t _get_osfhandle(int fd) {
  if (fd < 0 || fcntl(fd, F_GETFD) == -1) {
    errno = EBADF;
    return reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
  }
  return reinterpret_cast<std::intptr_t>(HandleOf(fd));
}

std::FILE* _fdopen(int fd, const char* mode) { return fdopen(fd, mode); }

int _fileno(std::FILE* file) {
  if (!file) {
    errno = EINVAL;
    return -1;
  }
  return fileno(file);
}

int _close(int fd) { return close(fd); }

}  // namespace win32
