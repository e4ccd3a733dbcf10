#pragma once
// The fuzz targets that reach the settings folder work in a home folder of their own, one per
// process, removed by a later run once the process has gone. A file written anywhere in it but the
// settings folder, or a new entry in the current folder (which the fuzzer's own paths are relative
// to, so it stays as it is), shows at once.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "platform/foundation/Foundation.h"

namespace fuzzsupport {

struct FuzzHome {
  std::filesystem::path home;
  std::filesystem::path folder;      // the settings folder
  std::set<std::string> cwdEntries;  // the current folder's entries at the start
};

// Removes the folders of earlier runs whose process has gone: a fuzzer ends without running the
// process's exit handlers.
inline void RemoveStaleHomes(const std::filesystem::path& base) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(base, ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("vorlak-fuzz-", 0) != 0) continue;
    const std::string digits = name.substr(12);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const long pid = std::strtol(digits.c_str(), nullptr, 10);
    if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
      std::filesystem::remove_all(entry.path(), ignored);
  }
}

inline const FuzzHome& Home() {
  static const FuzzHome home = [] {
    namespace fs = std::filesystem;
    // In memory where the system offers it: every run opens, writes and renames files.
    const fs::path base = fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    RemoveStaleHomes(base);
    FuzzHome h;
    h.home = base / ("vorlak-fuzz-" + std::to_string(getpid()));
    std::error_code ignored;
    fs::remove_all(h.home, ignored);
    fs::create_directories(h.home / "Library" / "Application Support");
    h.folder = h.home / "Library" / "Application Support" / "VorlakK52";
    for (const auto& entry : fs::directory_iterator(fs::current_path()))
      h.cwdEntries.insert(entry.path().filename().string());
    foundation::SetHomeDirectory(h.home.c_str());
    // The Windows profile's folder, under the same home: no run reaches the real one.
    setenv("HOME", h.home.c_str(), 1);
    unsetenv("LOCALAPPDATA");
    return h;
  }();
  return home;
}

// Aborts when anything lies in the home folder outside the settings folder. The folders' change
// times tell cheaply whether anything was added since the last look; only then are they listed.
inline void CheckNothingOutsideTheFolder() {
  namespace fs = std::filesystem;
  const FuzzHome& h = Home();
  const fs::path watched[] = {h.home, h.home / "Library", h.home / "Library" / "Application Support",
                              fs::current_path()};
  static timespec seen[4] = {};
  bool changed = false;
  for (int i = 0; i < 4; ++i) {
    struct stat status {};
    if (stat(watched[i].c_str(), &status) != 0) std::abort();
    if (status.st_mtim.tv_sec != seen[i].tv_sec || status.st_mtim.tv_nsec != seen[i].tv_nsec) changed = true;
    seen[i] = status.st_mtim;
  }
  if (!changed) return;
  auto only = [](const fs::path& dir, const char* name) {
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path().filename() != name) std::abort();
  };
  only(h.home, "Library");
  only(h.home / "Library", "Application Support");
  only(h.home / "Library" / "Application Support", "VorlakK52");
  for (const auto& entry : fs::directory_iterator(fs::current_path()))
    if (!h.cwdEntries.count(entry.path().filename().string())) std::abort();
}

// Empties the settings folder now and then, so that a long run does not fill it.
inline void ClearFolderEvery(int runs) {
  static int count = 0;
  if (++count % runs != 0) return;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(Home().folder, ignored))
    std::filesystem::remove_all(entry.path(), ignored);
}

}  // namespace fuzzsupport
