// The macOS profile's file system: the settings folder in the user's Application Support folder,
// and every file call the POSIX way, by the UTF-8 path as it is.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "framework/Files.h"
#include "platform/foundation/Foundation.h"

namespace iplug {

std::FILE* OpenFileUtf8(const char* path, const char* mode) { return std::fopen(path, mode); }

bool PathExists(const char* path) {
  struct stat status {};
  return path && stat(path, &status) == 0;
}

bool CreateFolder(const char* path) { return path && mkdir(path, 0755) == 0; }

bool ListFolder(const char* path, std::vector<std::string>& names) {
  names.clear();
  DIR* folder = path ? opendir(path) : nullptr;
  if (!folder) return false;
  while (const dirent* entry = readdir(folder)) names.emplace_back(entry->d_name);
  closedir(folder);
  return true;
}

bool ReplaceFile(const char* from, const char* to) { return from && to && std::rename(from, to) == 0; }

bool RemoveFile(const char* path) { return path && unlink(path) == 0; }

bool IsPathSeparator(char c) { return c == '/'; }

bool PlatformAcceptsFileName(std::string_view name) {
  return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

bool SettingsFolderPath(std::string& out, const char* pluginName) {
  out.clear();
  using namespace foundation;
  const NSArray folders = NSSearchPathForDirectoriesInDomains(NSApplicationSupportDirectory, NSUserDomainMask, true);
  // Without an Application Support folder there is no settings folder: never one beside the process.
  const NSString* first = folders.count() > 0 ? folders.objectAtIndex(0) : nullptr;
  if (!first || !first->UTF8String() || !*first->UTF8String()) return false;
  out = first->UTF8String();
  // "/name", at most 1024 characters of it.
  std::string tail = std::string("/") + (pluginName ? pluginName : "");
  if (tail.size() > 1024) tail.resize(1024);
  out += tail;
  return true;
}

}  // namespace iplug
