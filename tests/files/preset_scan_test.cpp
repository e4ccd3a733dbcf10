// The scan of the settings folder for user presets: which entries count, in what order, and how
// the folder is made again when it went missing. It lists every entry with the ending, whatever the
// entry (sub-folders too) and whatever the name: one the rule for preset names refuses is listed,
// and a load by that name is refused.

#include <string>
#include <vector>

#include "PluginHome.h"
#include "core/ParamIndex.h"

using namespace filestest;
using namespace ParamIndex;

namespace {

class PresetScan : public SettingsHome {
 protected:
  void Touch(const std::string& name) { WriteFile(Folder() / name, "x"); }
  // The names of `kept` that the folder holds with the ending, in the order this machine's file
  // system lists the folder.
  std::vector<std::string> ExpectedInListingOrder(const std::vector<std::string>& kept) {
    std::vector<std::string> ordered;
    for (const auto& entry : fs::directory_iterator(Folder())) {
      std::string name = entry.path().filename().string();
      if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".fxp") == 0)
        name.resize(name.size() - 4);
      else
        continue;
      if (std::find(kept.begin(), kept.end(), name) != kept.end()) ordered.push_back(name);
    }
    return ordered;
  }
};

TEST_F(PresetScan, EveryEntryWithALowerCaseFxpEndingInListingOrder) {
  PluginPtr plugin = MakePlugin();
  for (const char* name :
       {"Kick.fxp", "a.b.fxp", "Kick.FXP", "Kick.Fxp", "Kick.fxp.bak", "fxp", ".fxp", "notes.txt", "preferences.json"})
    Touch(name);
  fs::create_directory(Folder() / "Old.fxp");
  fs::create_directory(Folder() / "Sub");

  plugin->ScanUserPresets();
  std::vector<std::string> sorted = plugin->UserPresetNames();
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"", "Kick", "Old", "a.b"})) << "the folder Old.fxp comes through";
  EXPECT_EQ(plugin->UserPresetNames(), ExpectedInListingOrder({"", "Kick", "Old", "a.b"}))
      << "the file system's order, unsorted";
}

TEST_F(PresetScan, EachScanStartsAfresh) {
  PluginPtr plugin = MakePlugin();
  Touch("One.fxp");
  Touch("Two.fxp");
  plugin->ScanUserPresets();
  EXPECT_EQ(plugin->UserPresetNames().size(), 2u);
  fs::remove(Folder() / "One.fxp");
  plugin->ScanUserPresets();
  EXPECT_EQ(plugin->UserPresetNames(), std::vector<std::string>{"Two"});

  fs::remove_all(Folder());
  plugin->ScanUserPresets();
  EXPECT_TRUE(plugin->UserPresetNames().empty());
  EXPECT_TRUE(fs::is_directory(Folder())) << "a scan makes the folder again";
}

TEST_F(PresetScan, NonAsciiNamesComeBackAsTheyWereWritten) {
  PluginPtr plugin = MakePlugin();
  const std::string names[] = {"Caf\xC3\xA9", "\xE2\x82\xAC uro", "\xF0\x9F\x8E\xB5 Song"};
  for (const std::string& name : names) Touch(name + ".fxp");
  plugin->ScanUserPresets();
  std::vector<std::string> found = plugin->UserPresetNames();
  std::sort(found.begin(), found.end());
  std::vector<std::string> expected(std::begin(names), std::end(names));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
}

TEST_F(PresetScan, ANameThatIsNotUtf8) {
  PluginPtr plugin = MakePlugin();
  Touch("bad\xE9.fxp");
  plugin->ScanUserPresets();
  // Windows holds names in UTF-16 and gives them back in valid UTF-8; the macOS file system holds
  // no name that is not UTF-8, and one on this machine is passed over.
  EXPECT_EQ(plugin->UserPresetNames(),
            WindowsProfile() ? std::vector<std::string>{"bad\xEF\xBF\xBD"} : std::vector<std::string>{});
}

// Every name with the ending that the folder's listing shows is listed, whether or not a load takes
// it: a backslash, and on Windows a ":" or a device name, come through too. Names Windows cannot hold
// (a control character, a ":") are in no Windows folder, so its listing never shows them; on macOS
// they are file names like any other.
TEST_F(PresetScan, EveryNameTheListingShowsIsListed) {
  struct Case {
    std::string name;
    bool listedOnWindows;
    bool listedOnMac;
  };
  const Case cases[] = {
      {"Good", true, true},
      {"line\nbreak", false, true},
      {"bell\x07", false, true},
      {"del\x7F", true, true},
      // The Windows stand-in's listing shows a name with a backslash, which no Windows folder holds.
      {"back\\slash", true, true},
      {"a:b", false, true},
      {"what?", false, true},
      {"CON", true, true},
      {"COM\xC2\xB9", true, true},
      {"lpt\xC2\xB3", true, true},
      {std::string(251, 'n'), true, true},
  };
  PluginPtr plugin = MakePlugin();
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    Touch(c.name + ".fxp");
    if (WindowsProfile() ? c.listedOnWindows : c.listedOnMac) expected.push_back(c.name);
  }
  plugin->ScanUserPresets();
  std::vector<std::string> found = plugin->UserPresetNames();
  std::sort(found.begin(), found.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
}

// A listed name that the rule for preset names refuses (a backslash; on Windows also a device name)
// loads nothing, though its file holds a good preset: nothing is said and nothing changes. A name
// the rule takes loads the same preset.
TEST_F(PresetScan, AListedNameTheLoadRefusesLoadsNothing) {
  PluginPtr plugin = MakePlugin();
  SetAsHost(*plugin, Input, -12.0);
  const fs::path preset = home / "preset.fxp";
  ASSERT_TRUE(plugin->SavePresetFile(preset.c_str()));
  std::vector<std::string> refused = {"back\\slash"};
  if (WindowsProfile()) refused.insert(refused.end(), {"CON", "COM\xC2\xB9"});
  for (const std::string& name : refused) fs::copy_file(preset, Folder() / (name + ".fxp"));
  fs::copy_file(preset, Folder() / "Good.fxp");
  const std::vector<std::string> entries = FolderEntries();

  plugin->ScanUserPresets();
  std::vector<std::string> found = plugin->UserPresetNames();
  std::sort(found.begin(), found.end());
  std::vector<std::string> expected = refused;
  expected.push_back("Good");
  std::sort(expected.begin(), expected.end());
  ASSERT_EQ(found, expected);

  const auto load = [&](const std::string& name) {
    plugin->HandlePageCommand(101, -1, static_cast<int>(name.size()), name.data());
  };
  SetAsHost(*plugin, Input, -30.0);
  for (const std::string& name : refused) {
    ::testing::internal::CaptureStdout();
    load(name);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << name;
    EXPECT_EQ(plugin->GetParam(Input)->Value(), -30.0) << name << ": nothing changed";
  }
  EXPECT_EQ(FolderEntries(), entries);
  load("Good");
  EXPECT_EQ(plugin->GetParam(Input)->Value(), -12.0) << "the same file under a name the rule takes";
}

}  // namespace
