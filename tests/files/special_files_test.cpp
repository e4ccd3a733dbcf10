// What else a settings folder can hold where the plug-in expects its files: FIFOs, which a plain open
// waits on until some other process writes, sockets, devices, folders and links. None of them may
// stop the host's thread or go unreported.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "PluginHome.h"
#include "core/ParamIndex.h"

using namespace filestest;
using namespace ParamIndex;

namespace {

void MakeFifo(const fs::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path; }

// A socket file, as a server leaves it where it listened: an open of it fails at once.
void MakeSocket(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.string().size(), sizeof address.sun_path) << path;
  std::strcpy(address.sun_path, path.c_str());
  const int socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(socketFd, 0);
  const int bound = bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  close(socketFd);
  ASSERT_EQ(bound, 0) << path;
}

// A link to a device that any read would take at once: opening it is still no load of a preset.
void LinkToADevice(const fs::path& path) { fs::create_symlink("/dev/null", path); }

// Runs `work` on a thread of its own. A call still waiting after a wait far beyond any read of a
// small file is let go by `release`; the answer is then false.
bool FinishesUnreleased(const std::function<void()>& work, const std::function<void()>& release) {
  std::packaged_task<void()> task(work);
  std::future<void> done = task.get_future();
  std::thread runner(std::move(task));
  const bool finished = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  if (!finished) release();
  runner.join();
  return finished;
}

// A call that waits for a writer to come to `fifo` is let go by opening the FIFO for writing and
// closing it again (the reader then sees its end). Any other entry at `fifo` has no writer to wait for.
bool FinishesWithoutAWriter(const fs::path& fifo, const std::function<void()>& work) {
  return FinishesUnreleased(work, [&] {
    const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) close(writer);
  });
}

class SpecialFiles : public PluginHome {
 protected:
  fs::path Disk(const std::string& name) { return Folder() / (name + ".fxp"); }
  // What the plug-in printed while `work` ran.
  std::string Printed(const std::function<void()>& work) {
    ::testing::internal::CaptureStdout();
    work();
    return ::testing::internal::GetCapturedStdout();
  }
};

TEST_F(SpecialFiles, AFifoNamedPreferencesDoesNotStopAnInstance) {
  MakeFifo(Folder() / "preferences.json");
  PluginPtr second;
  EXPECT_TRUE(FinishesWithoutAWriter(Folder() / "preferences.json", [&] { second = MakePlugin(); }))
      << "the constructor waited for a writer";
  ASSERT_TRUE(second);
  EXPECT_EQ(second->UiMode(), 0) << "no file to read: the default";
  EXPECT_TRUE(fs::is_fifo(Folder() / "preferences.json")) << "left as it is";
}

// The scan lists what is no file like a file; a load of it opens without waiting, finds no preset
// file and changes nothing.
TEST_F(SpecialFiles, EntriesThatAreNoFilesAreListedAndLoadNothingAtOnce) {
  struct Case {
    const char* what;
    std::string name;
    void (*make)(const fs::path&);
  };
  const Case cases[] = {
      {"a FIFO", "Pipe", MakeFifo},
      {"a socket", "Sock", MakeSocket},
      {"a link to a device", "Null", LinkToADevice},
  };
  Set(Input, -10.0);
  ASSERT_TRUE(plugin->SavePresetFile(PresetPathText("Real").c_str()));
  for (const Case& c : cases) c.make(Disk(c.name));
  const std::vector<std::string> entries = FolderEntries();

  plugin->ScanUserPresets();
  std::vector<std::string> found = plugin->UserPresetNames();
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"Null", "Pipe", "Real", "Sock"}));

  for (const Case& c : cases) {
    Set(Input, -30.0);
    bool loaded = true;
    EXPECT_TRUE(
        FinishesWithoutAWriter(Disk(c.name), [&] { loaded = plugin->LoadPresetFile(PresetPathText(c.name).c_str()); }))
        << c.what << ": the load waited";
    EXPECT_FALSE(loaded) << c.what;
    EXPECT_EQ(plugin->GetParam(Input)->Value(), -30.0) << c.what << ": nothing changed";
  }
  EXPECT_EQ(FolderEntries(), entries) << "each left as it is";
}

// A FIFO that another process holds open for writing opens at once, and reads of it wait until that
// writer writes or goes. The preferences are read to their end (a preset's length is measured first,
// which no FIFO has): only the refusal of what is no regular file keeps an instance from waiting.
TEST_F(SpecialFiles, PreferencesThatAreAFifoWithAWriterAreRefusedUnread) {
  const fs::path preferences = Folder() / "preferences.json";
  MakeFifo(preferences);
  // Read and write: the FIFO's open needs no reader to be there first.
  int writer = open(preferences.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  PluginPtr second;
  const bool finished = FinishesUnreleased([&] { second = MakePlugin(); },
                                           [&] {
                                             close(writer);
                                             writer = -1;
                                           });
  if (writer >= 0) close(writer);
  EXPECT_TRUE(finished) << "the constructor waited for the FIFO's writer";
  ASSERT_TRUE(second);
  EXPECT_EQ(second->UiMode(), 0) << "no file to read: the default";
  EXPECT_TRUE(fs::is_fifo(preferences)) << "left as it is";
}

// A sub-folder with the ending is listed like a file; loading it fails as any open that fails.
TEST_F(SpecialFiles, AFolderIsListedButDoesNotLoad) {
  fs::create_directory(Disk("Old"));
  plugin->ScanUserPresets();
  EXPECT_EQ(plugin->UserPresetNames(), std::vector<std::string>{"Old"});
  Set(Input, -30.0);
  EXPECT_FALSE(plugin->LoadPresetFile(PresetPathText("Old").c_str()));
  EXPECT_EQ(plugin->GetParam(Input)->Value(), -30.0) << "nothing changed";
}

TEST_F(SpecialFiles, ALinkToAPresetIsOne) {
  Set(Input, -17.0);
  ASSERT_TRUE(plugin->SavePresetFile((home / "cwd" / "target.fxp").c_str()));
  fs::create_symlink(home / "cwd" / "target.fxp", Disk("Linked"));
  fs::create_symlink(home / "cwd" / "missing.fxp", Disk("Dangling"));
  plugin->ScanUserPresets();
  // Both are listed; the load of the one whose target is gone fails as any open that fails.
  std::vector<std::string> found = plugin->UserPresetNames();
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"Dangling", "Linked"}));
  EXPECT_FALSE(plugin->LoadPresetFile(PresetPathText("Dangling").c_str()));
  Set(Input, -30.0);
  EXPECT_TRUE(plugin->LoadPresetFile(PresetPathText("Linked").c_str()));
  EXPECT_EQ(plugin->GetParam(Input)->Value(), -17.0);
}

TEST_F(SpecialFiles, ASaveOverAFolderFailsAndSaysSo) {
  fs::create_directory(Disk("Taken"));
  bool saved = true;
  const std::string printed = Printed([&] { saved = plugin->SavePresetFile(PresetPathText("Taken").c_str()); });
  EXPECT_FALSE(saved);
  // The new file was written; replacing a folder with it is what fails: EISDIR from the system on
  // macOS, ERROR_ACCESS_DENIED on Windows, which its C runtime knows as EACCES.
  EXPECT_EQ(printed, AaxFormat() ? "" : WindowsProfile() ? "Error 13 \n" : "Error 21 \n");
  EXPECT_TRUE(fs::is_directory(Disk("Taken")));
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Taken.fxp"}) << "the new file is gone again";
}

TEST_F(SpecialFiles, ASaveThatFailsPartWaySaysSo) {
  std::string printed;
  {
    FileSizeLimit limit(100);
    printed = Printed([&] { EXPECT_FALSE(plugin->SavePresetFile(PresetPathText("Big").c_str())); });
  }
  EXPECT_EQ(printed, AaxFormat() ? "" : "Error 27 \n") << "EFBIG";
  EXPECT_TRUE(FolderEntries().empty());
}

TEST_F(SpecialFiles, TheSaveCommandOverAFolderSaysSoAndSendsTheList) {
  fs::create_directory(Disk("Taken"));
  ASSERT_TRUE(plugin->SavePresetFile(PresetPathText("Other").c_str()));
  log->scripts.clear();
  const std::string name = "Taken";
  const std::string printed =
      Printed([&] { plugin->HandlePageCommand(102, -1, static_cast<int>(name.size()), name.data()); });
  EXPECT_EQ(printed, AaxFormat() ? "" : WindowsProfile() ? "Error 13 \n" : "Error 21 \n");
  const auto lists = bridgetest::CallsOf(*log, "SAMFD");
  ASSERT_EQ(lists.size(), 1u);
  const std::string list = bridgetest::DecodeBase64(lists[0].args[2]);
  EXPECT_TRUE(list == R"(["Other","Taken"])" || list == R"(["Taken","Other"])") << list << ": the folder as it is";
}

}  // namespace
