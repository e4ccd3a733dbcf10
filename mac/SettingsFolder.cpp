// The macOS profile's file system: the settings folder in the user's Application Support folder,
// and every file call the POSIX way, by the UTF-8 path as it is.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "framework/Files.h"
#include "framework/Utf8.h"
#include "platform/foundation/Foundation.h"

namespace iplug {

namespace {

// The macOS file system holds names in UTF-8 and refuses any other bytes with EILSEQ; the POSIX
// calls below refuse such a path here the same way before this machine's file system sees it.
bool HfsTakes(const char* path) {
  if (!path) {
    errno = EINVAL;
    return false;
  }
  if (IsUtf8(path)) return true;
  errno = EILSEQ;
  return false;
}

}  // namespace

std::FILE* OpenFileUtf8(const char* path, const char* mode) {
  return HfsTakes(path) ? std::fopen(path, mode) : nullptr;
}

std::FILE* OpenRegularFile(const char* path) {
  if (!HfsTakes(path)) return nullptr;
  // Without waiting: a FIFO would hold a plain open until some process opens it for writing, and a
  // device may wait for its line. What was opened is then judged by the file itself, so that nothing
  // put in the path's place meanwhile is taken for what was checked.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    const int error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    close(fd);
    errno = error;
    return nullptr;
  }
  // Reads of the file are the ordinary, waiting kind from here on.
  const int flags = fcntl(fd, F_GETFL);
  if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    const int error = errno;
    close(fd);
    errno = error;
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "rb");
  if (!file) {
    const int error = errno;
    close(fd);
    errno = error;
  }
  return file;
}

bool SyncFile(std::FILE* file) { return file && std::fflush(file) == 0 && fsync(fileno(file)) == 0; }

bool PathExists(const char* path) {
  struct stat status {};
  return HfsTakes(path) && stat(path, &status) == 0;
}

bool CreateFolder(const char* path) { return HfsTakes(path) && mkdir(path, 0755) == 0; }

bool ListFolder(const char* path, std::vector<std::string>& names) {
  names.clear();
  DIR* folder = HfsTakes(path) ? opendir(path) : nullptr;
  if (!folder) return false;
  while (const dirent* entry = readdir(folder)) {
    // Names this machine holds that macOS could not (not UTF-8) are passed over.
    if (IsUtf8(entry->d_name)) names.emplace_back(entry->d_name);
  }
  closedir(folder);
  return true;
}

bool ReplaceFile(const char* from, const char* to) {
  return HfsTakes(from) && HfsTakes(to) && std::rename(from, to) == 0;
}

bool RemoveFile(const char* path) { return HfsTakes(path) && unlink(path) == 0; }

bool IsPathSeparator(char c) { return c == '/'; }

// Every name that is one at all names its own file: the file system takes it or refuses it.
bool NamesItsOwnFile(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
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
