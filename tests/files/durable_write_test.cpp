// A replaced preset or "preferences.json" must survive a power cut: the new file's bytes reach the
// disk before it takes the old one's name, or the name may end up on an empty file. The system's
// fsync and rename are watched here (this program's own definitions come before the C library's,
// for the plug-in's calls as well), so the order of the two is seen on the file itself.

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "FilesTestSupport.h"
#include "state/Settings.h"

using namespace filestest;

namespace {

struct FileId {
  dev_t device;
  ino_t inode;
  bool operator==(const FileId& o) const { return device == o.device && inode == o.inode; }
};

struct Rename {
  std::string to;
  FileId file;
  bool syncedBefore;
};

std::atomic<bool> watching{false};
std::mutex watchLock;
std::vector<FileId> synced;
std::vector<Rename> renames;

class Watch {
 public:
  Watch() {
    std::lock_guard<std::mutex> lock(watchLock);
    synced.clear();
    renames.clear();
    watching = true;
  }
  ~Watch() { watching = false; }
  std::vector<Rename> Renames() const {
    std::lock_guard<std::mutex> lock(watchLock);
    return renames;
  }
};

template <class F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
  static const auto real = Next<int (*)(int)>("fsync");
  const int result = real(fd);
  struct stat status {};
  if (watching && result == 0 && ::fstat(fd, &status) == 0) {
    std::lock_guard<std::mutex> lock(watchLock);
    synced.push_back({status.st_dev, status.st_ino});
  }
  return result;
}

extern "C" int rename(const char* from, const char* to) {
  static const auto real = Next<int (*)(const char*, const char*)>("rename");
  struct stat status {};
  const bool known = watching && ::lstat(from, &status) == 0;
  const int result = real(from, to);
  if (known && result == 0) {
    std::lock_guard<std::mutex> lock(watchLock);
    const FileId file{status.st_dev, status.st_ino};
    bool wasSynced = false;
    for (const FileId& s : synced) wasSynced = wasSynced || s == file;
    renames.push_back({to, file, wasSynced});
  }
  return result;
}

namespace {

class DurableWrite : public SettingsHome {
 protected:
  // The one rename onto `target`, which must have moved a file whose bytes were synced first.
  void ExpectSyncedBeforeRename(const Watch& watch, const fs::path& target) {
    int onto = 0;
    for (const Rename& r : watch.Renames()) {
      if (fs::path(r.to) != target) continue;
      ++onto;
      EXPECT_TRUE(r.syncedBefore) << target << " took the name of a file that was never synced";
    }
    EXPECT_EQ(onto, 1) << target;
  }
};

TEST_F(DurableWrite, AUserPresetIsOnTheDiskBeforeItTakesItsName) {
  PluginPtr plugin = MakePlugin();
  for (int round = 0; round < 2; ++round) {  // a new file, then one replacing it
    Watch watch;
    ASSERT_TRUE(plugin->SavePresetFile(PresetPathText("Kept").c_str()));
    ExpectSyncedBeforeRename(watch, Folder() / "Kept.fxp");
  }
}

TEST_F(DurableWrite, PreferencesAreOnTheDiskBeforeTheyTakeTheirName) {
  PluginPtr plugin = MakePlugin();
  for (int mode : {2, 1}) {
    Watch watch;
    plugin->SavePreferences(mode);
    ExpectSyncedBeforeRename(watch, Folder() / "preferences.json");
    EXPECT_EQ(ReadFile(Folder() / "preferences.json"), vorlak::PreferencesText(mode));
  }
}

}  // namespace
