/*
 * Answers the local application-data folder query from, in order, an override set through
 * SetLocalAppDataFolder, a non-empty LOCALAPPDATA, or the home folder plus "/AppData/Local". The
 * override is shared between threads behind overrideLock. SHGetFolderPathW converts the UTF-8
 * result to UTF-16 in the caller's MAX_PATH buffer.
 */
#include "platform/win32/Shell.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/src/Utf.h"

namespace win32 {

namespace {

std::mutex overrideLock;
std::optional<std::string> localAppDataOverride;

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return {};
}

std::string LocalAppDataFolder() {
  {
    std::lock_guard<std::mutex> lock(overrideLock);
    // The lock is held only to read the override; an override of "" is returned as it is and
    // becomes E_FAIL.
    if (localAppDataOverride) return *localAppDataOverride;
  }
  if (const char* folder = std::getenv("LOCALAPPDATA"); folder && *folder) return folder;
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/AppData/Local";
}

}  // namespace

HRESULT SHGetFolderPathW(HWND, int folder, HANDLE, DWORD flags, WCHAR* path) {
  if (!path || folder != CSIDL_LOCAL_APPDATA || flags != 0) return E_INVALIDARG;
  path[0] = 0;
  const std::string found = LocalAppDataFolder();
  if (found.empty()) return E_FAIL;
  const std::u16string wide = detail::Utf8ToUtf16(found);
  // The terminator needs one more unit, so at most MAX_PATH - 1 units fit.
  if (wide.size() >= MAX_PATH) return E_FAIL;
  wide.copy(path, wide.size());
  path[wide.size()] = 0;
  return S_OK;
}

void SetLocalAppDataFolder(const char* pathUtf8) {
  std::lock_guard<std::mutex> lock(overrideLock);
  if (pathUtf8)
    localAppDataOverride = pathUtf8;
  else
    localAppDataOverride.reset();
}

}  // namespace win32
