// Where the settings folder lies on each profile, when it is made and with what permissions, and
// what happens when the platform has no folder for it.

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "FilesTestSupport.h"
#include "framework/Files.h"
#include "state/Settings.h"

using namespace filestest;

namespace {

// The process's file-creation mask as the system reports it, read without changing it.
int ReadUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0) return std::stoi(line.substr(6), nullptr, 8);
  return -1;
}

class SettingsFolder : public SettingsHome {};

TEST_F(SettingsFolder, PathOfTheProfileAndNothingMadeByTheLookup) {
  std::string path = "old text";
  ASSERT_TRUE(iplug::SettingsFolderPath(path, "VorlakK52"));
  EXPECT_EQ(path, FolderPathText());
  EXPECT_EQ(vorlak::SettingsFolder("VorlakK52"), FolderPathText());
  EXPECT_FALSE(fs::exists(Folder())) << "looking the folder up makes nothing";
  EXPECT_EQ(vorlak::UserPresetPath("VorlakK52", "My Comp"), PresetPathText("My Comp"));
}

TEST_F(SettingsFolder, FirstInstanceMakesTheFolderUnderTheMask) {
  ASSERT_NE(ReadUmask(), -1);
  for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}, mode_t{027}}) {
    fs::remove_all(Folder());
    const mode_t previous = umask(mask);
    const int before = ReadUmask();
    PluginPtr plugin = MakePlugin();
    const int after = ReadUmask();
    umask(previous);

    EXPECT_EQ(before, static_cast<int>(mask));
    EXPECT_EQ(after, before) << "the mask is neither changed nor left changed";
    ASSERT_TRUE(fs::is_directory(Folder()));
    struct stat status {};
    ASSERT_EQ(stat(Folder().c_str(), &status), 0);
    // macOS makes the folder 0755; Windows gives it no mode, so the stand-in's default applies.
    const mode_t asked = WindowsProfile() ? 0777 : 0755;
    EXPECT_EQ(status.st_mode & 0777, asked & ~mask) << "mask " << std::oct << mask;
  }
  EXPECT_TRUE(StrayEntries().empty());
}

TEST_F(SettingsFolder, AFileInTheFolderPlaceCountsAsTheFolder) {
  WriteFile(Folder(), "not a folder");
  PluginPtr plugin = MakePlugin();
  EXPECT_EQ(plugin->UiMode(), 0);
  EXPECT_TRUE(fs::is_regular_file(Folder()));
  plugin->ScanUserPresets();
  EXPECT_TRUE(plugin->UserPresetNames().empty());
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(plugin->SavePresetFile(PresetPathText("x").c_str()));
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed, AaxFormat() ? "" : "Error 20 \n") << "ENOTDIR";
  EXPECT_EQ(ReadFile(Folder()), "not a folder");
}

TEST_F(SettingsFolder, WithoutTheParentNothingIsMadeAnywhere) {
  fs::remove_all(PlatformFolder());
  PluginPtr plugin = MakePlugin();
  EXPECT_EQ(plugin->UiMode(), 0);
  EXPECT_FALSE(fs::exists(Folder())) << "one level only";
  plugin->ScanUserPresets();
  EXPECT_TRUE(plugin->UserPresetNames().empty());
  EXPECT_TRUE(StrayEntries().empty());
}

TEST_F(SettingsFolder, NoFolderForTheUserMeansNoFilesAtAll) {
  // A user without a home folder (macOS) or without a local application-data folder (Windows).
  foundation::SetHomeDirectory("");
  win32::SetLocalAppDataFolder("");
  std::string path = "old text";
  EXPECT_FALSE(iplug::SettingsFolderPath(path, "VorlakK52"));
  EXPECT_EQ(path, "");
  EXPECT_EQ(vorlak::UserPresetPath("VorlakK52", "x"), "");

  PluginPtr plugin = MakePlugin();
  EXPECT_EQ(plugin->UiMode(), 0);
  plugin->ScanUserPresets();
  EXPECT_TRUE(plugin->UserPresetNames().empty());
  plugin->SavePreferences(2);
  const std::string save = "x";
  plugin->HandlePageCommand(102, -1, static_cast<int>(save.size()), save.data());
  EXPECT_TRUE(fs::is_empty(home / "cwd")) << "nothing beside the process";
  EXPECT_FALSE(fs::exists("/VorlakK52")) << "nothing at the root";
  EXPECT_TRUE(StrayEntries().empty());
}

TEST_F(SettingsFolder, NonAsciiHomeFolder) {
  const fs::path other = home / "J\xC3\xB6rg \xE2\x82\xAC";
  fs::create_directories(other / "Library" / "Application Support");
  fs::create_directories(other / "AppData" / "Local");
  foundation::SetHomeDirectory(other.c_str());
  win32::SetLocalAppDataFolder((other / "AppData" / "Local").c_str());
  const fs::path folder =
      (WindowsProfile() ? other / "AppData" / "Local" : other / "Library" / "Application Support") / "VorlakK52";

  {
    PluginPtr plugin = MakePlugin();
    ASSERT_TRUE(fs::is_directory(folder));
    plugin->SavePreferences(2);
    const std::string name = "Caf\xC3\xA9";
    plugin->HandlePageCommand(102, -1, static_cast<int>(name.size()), name.data());
    EXPECT_TRUE(fs::exists(folder / "Caf\xC3\xA9.fxp"));
    EXPECT_EQ(plugin->UserPresetNames(), std::vector<std::string>{name});
  }
  EXPECT_EQ(ReadFile(folder / "preferences.json"), "{\"dark\":2}");
  PluginPtr second = MakePlugin();
  EXPECT_EQ(second->UiMode(), 2);
}

// The names that would name something other than a file of their own. On Windows a ":" names a
// stream of another file and the device names name devices; what Windows merely refuses (a "?", a
// control character, a name too long) is the file system's to refuse. On macOS every name is a file
// name.
TEST(ProfileFiles, NamesThatNameSomethingElse) {
  struct Case {
    const char* name;
    bool windows;
    bool mac;
  };
  const Case cases[] = {
      {"Kick.fxp", true, true},        {".fxp", true, true},      {"...fxp", true, true},
      {"Caf\xC3\xA9.fxp", true, true}, {"a:b.fxp", false, true},  {"a?b.fxp", true, true},
      {"a*b.fxp", true, true},         {"a|b.fxp", true, true},   {"<a>.fxp", true, true},
      {"tab\t.fxp", true, true},       {"CON.fxp", false, true},  {"con.fxp", false, true},
      {"NUL .fxp", false, true},       {"COM1.fxp", false, true}, {"lpt9.fxp", false, true},
      {"CONOUT$.fxp", false, true},    {"COM10.fxp", true, true}, {"CONSOLE.fxp", true, true},
  };
  for (const Case& c : cases) EXPECT_EQ(iplug::NamesItsOwnFile(c.name), WindowsProfile() ? c.windows : c.mac) << c.name;
  // Windows keeps the ports and printers numbered with the superscript digits one to three for its
  // devices too (U+00B9, U+00B2, U+00B3), and no other superscript.
  const Case superscripts[] = {
      {"COM\xC2\xB9.fxp", false, true},        {"COM\xC2\xB2", false, true},        {"com\xC2\xB3.fxp", false, true},
      {"LPT\xC2\xB9.fxp", false, true},        {"LPT\xC2\xB2.fxp", false, true},    {"Lpt\xC2\xB3 .fxp", false, true},
      {"COM\xC2\xB9\xC2\xB9.fxp", true, true}, {"COM\xE2\x81\xB4.fxp", true, true}, {"AUX\xC2\xB9.fxp", true, true},
  };
  for (const Case& c : superscripts)
    EXPECT_EQ(iplug::NamesItsOwnFile(c.name), WindowsProfile() ? c.windows : c.mac) << c.name;
  EXPECT_TRUE(iplug::NamesItsOwnFile(std::string(300, 'a'))) << "too long is the file system's to say";
}

}  // namespace
