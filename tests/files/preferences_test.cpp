// "preferences.json": what the reader takes, what the writer writes, when an instance reads it, and
// that a failed write never damages the file that was there.

#include <string>
#include <vector>

#include "FilesTestSupport.h"
#include "state/Settings.h"

using namespace filestest;

namespace {

// Each row is fed to the reader alone. Only a JSON object whose "dark" is a number or a boolean
// yields a mode: fractions cut toward zero (1.9 gives 1, -1.9 gives -1), true and false give 1 and
// 0, and the last of two "dark" keys wins. A string, null, array, object, missing key, non-object
// root, trailing text or comment, or a raw high byte inside another string all give 0.
TEST(PreferencesText, TheUiModeTheReaderTakes) {
  struct Case {
    const char* text;
    int mode;
  };
  // The lowest int is written as -2147483647 - 1 because the literal 2147483648 does not fit an
  // int. One past either end, or a value like 1e300, is outside int range and reads as 0 rather
  // than being clamped.
  const Case cases[] = {
      {R"({"dark":2})", 2},
      {R"({"dark":1.9})", 1},
      {R"({"dark":-1.9})", -1},
      {R"({"dark":true})", 1},
      {R"({"dark":false})", 0},
      {R"({"dark":7})", 7},
      {R"({"dark":-3})", -3},
      {R"({"dark":"2"})", 0},
      {R"({"dark":null})", 0},
      {R"({"dark":[2]})", 0},
      {R"({"dark":{"x":2}})", 0},
      {R"({"light":2})", 0},
      {R"([2])", 0},
      {R"(2)", 0},
      {"", 0},
      {"   ", 0},
      {R"({"dark":2} x)", 0},
      {R"({"dark":2}{"dark":1})", 0},
      {R"({"dark":2} // kept)", 0},
      {" \n{ \"dark\" : 2 }\n ", 2},
      {R"({"theme":"x","dark":1,"other":[1,2]})", 1},
      {R"({"dark":2,"dark":1})", 1},
      {R"({"dark":2147483647})", 2147483647},
      {R"({"dark":-2147483648})", -2147483647 - 1},
      // Numbers no int holds are not a mode.
      {R"({"dark":2147483648})", 0},
      {R"({"dark":1e300})", 0},
      {R"({"dark":-1e300})", 0},
      {R"({"dark":18446744073709551615})", 0},
      {"{\"dark\":2,\"x\":\"\xE9\"}", 0},
  };
  // Streaming the text makes a failing row name its own input.
  for (const Case& c : cases) EXPECT_EQ(vorlak::ReadPreferencesText(c.text), c.mode) << c.text;
}

// The writer's output for 2 is exactly the 10 bytes {"dark":2}, with no spaces and no trailing
// newline. The loop checks that every mode shown, negative ones included, reads back unchanged.
TEST(PreferencesText, TheWriterIsCompactWithoutLineEnd) {
  EXPECT_EQ(vorlak::PreferencesText(2), "{\"dark\":2}");
  EXPECT_EQ(vorlak::PreferencesText(2).size(), 10u);
  EXPECT_EQ(vorlak::PreferencesText(-7), "{\"dark\":-7}");
  EXPECT_EQ(vorlak::PreferencesText(2147483647), "{\"dark\":2147483647}");
  for (int mode : {0, 1, 2, 7, -1, 123456})
    EXPECT_EQ(vorlak::ReadPreferencesText(vorlak::PreferencesText(mode)), mode) << "round trip";
}

// Preferences sit as preferences.json inside the settings folder that the SettingsHome fixture
// provides.
class Preferences : public SettingsHome {
 protected:
  fs::path File() const { return Folder() / "preferences.json"; }
};

// The first block shows that construction creates the folder and reads the mode without creating
// the file. In the loop, each freshly made instance picks up whatever the file holds at that
// moment: 1.9 truncates to 1, and garbage or empty text gives 0.
TEST_F(Preferences, ANewInstanceReadsTheFileOnce) {
  {
    PluginPtr plugin = MakePlugin();
    EXPECT_EQ(plugin->UiMode(), 0) << "no file yet";
    EXPECT_TRUE(fs::is_directory(Folder())) << "the constructor made the folder";
    EXPECT_FALSE(fs::exists(File())) << "reading writes nothing";
  }
  struct Case {
    const char* text;
    int mode;
  };
  for (const Case& c : {Case{R"({"dark":2})", 2}, Case{R"({"dark":1.9})", 1}, Case{"garbage", 0}, Case{"", 0}}) {
    WriteFile(File(), c.text);
    PluginPtr plugin = MakePlugin();
    EXPECT_EQ(plugin->UiMode(), c.mode) << c.text;
  }
}

// Saving rewrites the whole file with the mode alone, so the "theme" key is dropped. 7 is stored
// as given, with no range check. The folder listing shows that no temporary file survives the
// save.
TEST_F(Preferences, SavingKeepsTheModeAloneWithoutARangeCheck) {
  PluginPtr plugin = MakePlugin();
  WriteFile(File(), R"({"theme":"x","dark":1})");
  plugin->SavePreferences(7);
  EXPECT_EQ(ReadFile(File()), "{\"dark\":7}") << "other keys are gone";
  PluginPtr next = MakePlugin();
  EXPECT_EQ(next->UiMode(), 7);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"preferences.json"}) << "no new file left behind";
}

// Command 999 receives {"dark":"2"}. ReadPreferencesText would give 0 for that string value, yet
// the command sets mode 2 and saves a file that a later instance reads as 2. An instance already
// open keeps the mode it read when it was built.
TEST_F(Preferences, EachInstanceKeepsWhatItRead) {
  PluginPtr first = MakePlugin();
  PluginPtr second = MakePlugin();
  const std::string mode = R"({"dark":"2"})";
  first->HandlePageCommand(999, -1, static_cast<int>(mode.size()), mode.data());
  EXPECT_EQ(first->UiMode(), 2);
  EXPECT_EQ(second->UiMode(), 0) << "an open instance does not see another's change";
  PluginPtr third = MakePlugin();
  EXPECT_EQ(third->UiMode(), 2) << "a new one does";
}

// Once the folder is deleted, a save fails quietly and does not recreate it. Only ScanUserPresets
// makes the folder again, after which the same save succeeds.
TEST_F(Preferences, SavingIntoAMissingFolderWritesNothing) {
  PluginPtr plugin = MakePlugin();
  fs::remove_all(Folder());
  plugin->SavePreferences(2);
  EXPECT_FALSE(fs::exists(Folder())) << "saving makes no folder";
  EXPECT_TRUE(StrayEntries().empty());
  plugin->ScanUserPresets();
  EXPECT_TRUE(fs::is_directory(Folder())) << "the next scan does";
  plugin->SavePreferences(2);
  EXPECT_EQ(ReadFile(File()), "{\"dark\":2}");
}

// FileSizeLimit(4) caps writes at 4 bytes, so the 10-byte text cannot be written. Both the member
// save and the free WritePreferences fail, the old file stays byte for byte, and the partial new
// file is removed. Once the limit's scope ends, writing succeeds again.
TEST_F(Preferences, AFailedWriteLeavesTheOldFileWhole) {
  PluginPtr plugin = MakePlugin();
  plugin->SavePreferences(1);
  ASSERT_EQ(ReadFile(File()), "{\"dark\":1}");
  {
    FileSizeLimit limit(4);
    plugin->SavePreferences(2);
    EXPECT_FALSE(vorlak::WritePreferences("VorlakK52", 2));
  }
  EXPECT_EQ(ReadFile(File()), "{\"dark\":1}");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"preferences.json"}) << "the new file was removed";
  EXPECT_TRUE(vorlak::WritePreferences("VorlakK52", 2));
  EXPECT_EQ(ReadFile(File()), "{\"dark\":2}");
}

// 10 bytes of JSON plus kMaxPreferencesBytes spaces overshoots the cap, so the file is ignored and
// the mode is 0. With kMaxPreferencesBytes - 10 spaces the total is exactly the cap, and the file
// is parsed. A directory at the file's path also reads as 0.
TEST_F(Preferences, OddFilesReadAsZero) {
  fs::create_directories(Folder());
  // Larger than any preferences file: not read at all.
  WriteFile(File(), R"({"dark":2})" + std::string(vorlak::kMaxPreferencesBytes, ' '));
  EXPECT_EQ(MakePlugin()->UiMode(), 0);
  WriteFile(File(), R"({"dark":2})" + std::string(vorlak::kMaxPreferencesBytes - 10, ' '));
  EXPECT_EQ(MakePlugin()->UiMode(), 2) << "at the limit it is read";
  fs::remove(File());
  fs::create_directory(File());
  EXPECT_EQ(MakePlugin()->UiMode(), 0) << "a folder in the file's place";
}

}  // namespace
