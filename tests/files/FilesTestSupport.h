#pragma once
// What the settings-folder, preference, preset-file and page-command tests share. Each program is
// built once per deliverable (VORLAK_FORMAT, VORLAK_PROFILE): the same tests run on the Windows
// profile's local application-data folder and on the macOS profile's Application Support folder.
//
// Every test gets a fresh home folder of its own, handed to both platforms' folder lookups, and
// works from an empty current folder inside it, so that a file written anywhere but the settings
// folder shows, and the real home folder is never touched.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/VorlakK52.h"
#include "platform/foundation/Foundation.h"
#include "platform/win32/Shell.h"

namespace filestest {

namespace fs = std::filesystem;

inline bool WindowsProfile() { return std::string(VORLAK_PROFILE) == "win"; }
inline bool AaxFormat() { return std::string(VORLAK_FORMAT) == "aax"; }

// A plug-in owned as its host owns it: released (VST 3) or deleted (AAX).
struct PluginDeleter {
  void operator()(VorlakK52* p) const {
#if defined(VORLAK_FORMAT_AAX)
    delete p;
#else
    p->release();
#endif
  }
};
using PluginPtr = std::unique_ptr<VorlakK52, PluginDeleter>;
inline PluginPtr MakePlugin() { return PluginPtr(new VorlakK52(iplug::InstanceInfo{})); }

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Files larger than `bytes` cannot be written by this process while one lives: a write beyond the
// limit fails part way, as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limit = previous;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
  }

 private:
  rlimit previous{};
  void (*previousHandler)(int) = nullptr;
};

class SettingsHome : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vorlak-home-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    home = pattern;
    fs::create_directories(home / "Library" / "Application Support");
    fs::create_directories(home / "AppData" / "Local");
    fs::create_directories(home / "cwd");
    foundation::SetHomeDirectory(home.c_str());
    win32::SetLocalAppDataFolder((home / "AppData" / "Local").c_str());
    previousFolder = fs::current_path();
    fs::current_path(home / "cwd");
  }

  void TearDown() override {
    fs::current_path(previousFolder);
    foundation::SetHomeDirectory(nullptr);
    win32::SetLocalAppDataFolder(nullptr);
    std::error_code ignored;
    fs::remove_all(home, ignored);
  }

  // The folder the platform's own folder lookup answers (its parent must exist).
  fs::path PlatformFolder() const {
    return WindowsProfile() ? home / "AppData" / "Local" : home / "Library" / "Application Support";
  }
  // The settings folder on this machine's file system.
  fs::path Folder() const { return PlatformFolder() / "VorlakK52"; }
  // The settings folder as the plug-in writes its path.
  std::string FolderPathText() const {
    return PlatformFolder().string() + (WindowsProfile() ? "\\VorlakK52" : "/VorlakK52");
  }
  // A user preset path as the plug-in builds it.
  std::string PresetPathText(const std::string& name) const { return FolderPathText() + "/" + name + ".fxp"; }

  // Every file and folder under the home folder, relative to it, that lies outside the settings
  // folder (the platform folders themselves and the empty current folder aside).
  std::vector<std::string> StrayEntries() const {
    std::vector<std::string> stray;
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
      const fs::path relative = fs::relative(entry.path(), home);
      const std::string text = relative.string();
      const std::string settings = fs::relative(Folder(), home).string();
      const bool known = text == "Library" || text == "Library/Application Support" || text == "AppData" ||
                         text == "AppData/Local" || text == "cwd" || text == settings ||
                         text.rfind(settings + "/", 0) == 0;
      if (!known) stray.push_back(text);
    }
    return stray;
  }

  // The entries of the settings folder, sorted.
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    if (!fs::is_directory(Folder())) return names;
    for (const auto& entry : fs::directory_iterator(Folder())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path home;
  fs::path previousFolder;
};

}  // namespace filestest
