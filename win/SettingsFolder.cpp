// The Windows profile's file system: the settings folder in the user's local application-data
// folder, and every file call by UTF-8 path through UTF-16 and the wide-character calls.
#include <cerrno>
#include <string>
#include <utility>

#include "framework/Files.h"
#include "platform/win32/Files.h"
#include "platform/win32/Shell.h"
#include "win/WideText.h"

namespace {

using namespace win32;

// UTF-8 to UTF-16 and back by the platform's conversion without flags; false when it fails.
bool ToWide(const char* utf8, std::u16string& wide) {
  auto converted = vorlak::win::ToWide(utf8, vorlak::win::Invalid::Replaced);
  if (converted) wide = std::move(*converted);
  return converted.has_value();
}

bool ToUtf8(const WCHAR* wide, std::string& utf8) {
  auto converted = vorlak::win::ToUtf8(wide, vorlak::win::Invalid::Replaced);
  if (converted) utf8 = std::move(*converted);
  return converted.has_value();
}

// Names Windows keeps for its devices, whatever extension follows them: a file of such a name is
// the device, wherever the folder. The ports and printers are numbered 0 to 9, and also with the
// superscript digits one to three (U+00B9, U+00B2, U+00B3), which Windows takes for the same devices.
bool IsDeviceName(std::string_view name) {
  std::string base(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" || base == "CONOUT$")
    return true;
  if (base.compare(0, 3, "COM") != 0 && base.compare(0, 3, "LPT") != 0) return false;
  const std::string_view number = std::string_view(base).substr(3);
  if (number.size() == 1) return number[0] >= '0' && number[0] <= '9';
  return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

// The C runtime's error number for a system call's error, as the runtime maps the ones these calls
// give; one it has no entry for (a name Windows refuses, ERROR_INVALID_NAME) is EINVAL.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILENAME_EXCED_RANGE:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_DISK_FULL:
      return ENOSPC;
    default:
      return EINVAL;
  }
}

// Fails a call as the C runtime does: errno set from the system's last error.
template <class T>
T FailFromLastError(T result) {
  errno = ErrnoOf(GetLastError());
  return result;
}

}  // namespace

namespace iplug {

std::FILE* OpenFileUtf8(const char* path, const char* mode) {
  std::u16string widePath, wideMode;
  if (!path || !mode || !ToWide(path, widePath) || !ToWide(mode, wideMode)) {
    errno = EINVAL;
    return nullptr;
  }
  return _wfopen(widePath.c_str(), wideMode.c_str());
}

std::FILE* OpenRegularFile(const char* path) {
  std::u16string wide;
  if (!path || !ToWide(path, wide)) {
    errno = EINVAL;
    return nullptr;
  }
  // Opened as a handle first: its type tells a file of the disk from a pipe or a device, which the
  // runtime's open would take alike (and a pipe's reads may wait for ever). No sharing restriction.
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return FailFromLastError<std::FILE*>(nullptr);
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    errno = EINVAL;
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (fd == -1) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, "rb");
  if (!file) {
    const int error = errno;
    _close(fd);
    errno = error;
  }
  return file;
}

bool SyncFile(std::FILE* file) {
  if (!file || std::fflush(file) != 0) return false;
  const std::intptr_t handle = _get_osfhandle(_fileno(file));
  if (handle == reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE)) return false;
  return FlushFileBuffers(reinterpret_cast<HANDLE>(handle)) || FailFromLastError(false);
}

bool PathExists(const char* path) {
  std::u16string wide;
  return path && ToWide(path, wide) && GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool CreateFolder(const char* path) {
  std::u16string wide;
  return path && ToWide(path, wide) && CreateDirectoryW(wide.c_str(), nullptr);
}

bool ListFolder(const char* path, std::vector<std::string>& names) {
  names.clear();
  std::u16string pattern;
  if (!path || !ToWide(path, pattern)) return false;
  pattern += u"\\*";
  WIN32_FIND_DATAW entry{};
  HANDLE find = FindFirstFileW(pattern.c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return false;
  do {
    std::string name;
    // An entry whose name cannot be had in UTF-8 is passed over.
    if (ToUtf8(entry.cFileName, name)) names.push_back(std::move(name));
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return true;
}

bool ReplaceFile(const char* from, const char* to) {
  std::u16string wideFrom, wideTo;
  if (!from || !to || !ToWide(from, wideFrom) || !ToWide(to, wideTo)) {
    errno = EINVAL;
    return false;
  }
  return MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING) || FailFromLastError(false);
}

bool RemoveFile(const char* path) {
  std::u16string wide;
  return path && ToWide(path, wide) && DeleteFileW(wide.c_str());
}

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

bool NamesItsOwnFile(std::string_view name) { return name.find(':') == std::string_view::npos && !IsDeviceName(name); }

bool SettingsFolderPath(std::string& out, const char* pluginName) {
  out.clear();
  WCHAR folder[MAX_PATH] = {};
  // When the shell knows no such folder there is no settings folder: never one beside the process.
  if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, folder) != S_OK || !ToUtf8(folder, out) ||
      out.empty()) {
    out.clear();
    return false;
  }
  // "\name", at most 256 characters of it.
  std::string tail = std::string("\\") + (pluginName ? pluginName : "");
  if (tail.size() > 256) tail.resize(256);
  out += tail;
  return true;
}

}  // namespace iplug
