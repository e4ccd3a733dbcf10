// The page's commands, as the page posts them and as they reach the plug-in: factory and user
// presets, the rule for preset names (nothing is ever written outside the settings folder), the UI
// mode and the editor size.

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "PluginHome.h"
#include "core/ParamIndex.h"
#include "dsp/Decibels.h"
#include "editor/EditorSync.h"
#include "framework/WebViewEditorDelegate.h"

using namespace filestest;
using namespace ParamIndex;
using bridgetest::CallsOf;
using bridgetest::DecodeBase64;

namespace {

class PageCommands : public PluginHome {
 protected:
  // A command as the page posts it: the text in base64, through the page message parser.
  void Post(int msgTag, const std::string& text) {
    const std::string message = R"({"msg":"SAMFUI","msgTag":)" + std::to_string(msgTag) + R"(,"ctrlTag":-1,"data":")" +
                                iplug::EncodeBase64(text.data(), text.size()) + "\"}";
    plugin->ReceivePageMessage(message.c_str());
  }
  void Command(int msgTag, const std::string& text) {
    EXPECT_TRUE(plugin->HandlePageCommand(msgTag, -1, static_cast<int>(text.size()), text.data()));
  }
  double Get(int index) const { return plugin->GetParam(index)->Value(); }
  // The user preset lists the page received, decoded.
  std::vector<std::string> Lists() const {
    std::vector<std::string> lists;
    for (const auto& call : CallsOf(*log, "SAMFD"))
      if (call.args[0] == "200") lists.push_back(DecodeBase64(call.args[2]));
    return lists;
  }
};

TEST_F(PageCommands, EmptyGivesTheDefaultsAppliedAndShown) {
  Set(Input, -40.0);
  ASSERT_NEAR(plugin->Chain().PreStage(0).GetLevelGain(), DbToGain(-16.0), 1e-12);
  Post(100, "Empty");
  EXPECT_EQ(Get(Input), -24.0);
  EXPECT_NEAR(plugin->Chain().PreStage(0).GetLevelGain(), 1.0, 1e-12) << "the processing follows";
  const auto values = CallsOf(*log, "SPVFD");
  ASSERT_EQ(values.size(), 20u);
  EXPECT_EQ(log->scripts[0], "SPVFD(0, 0.600000)");
  EXPECT_EQ(plugin->CurrentPresetIdx(), 0);
}

TEST_F(PageCommands, EmptyDoesNotLookAtTheSlots) {
  ASSERT_TRUE(plugin->RecallPresetByName("Bass"));
  log->scripts.clear();
  Command(100, "Empty");
  EXPECT_EQ(Get(Input), -24.0);
  EXPECT_EQ(Get(Ratio), 0.0);
  EXPECT_EQ(plugin->CurrentPresetIdx(), 11) << "the current slot stays";
  EXPECT_EQ(CallsOf(*log, "SPVFD").size(), 20u);
}

TEST_F(PageCommands, FactoryPresetsByTheirExactName) {
  Command(100, "Kick Drum");
  EXPECT_EQ(plugin->CurrentPresetIdx(), 7);
  EXPECT_EQ(Get(Input), -40.840405) << "as the preset stores it: \"input\" does not snap";
  EXPECT_EQ(CallsOf(*log, "SPVFD").size(), 20u);

  for (const char* name : {"kick drum", "empty", "Nothing", "", "Kick Drum "}) {
    log->scripts.clear();
    Command(100, name);
    EXPECT_EQ(plugin->CurrentPresetIdx(), 7) << name;
    EXPECT_TRUE(log->scripts.empty()) << name;
  }
}

TEST_F(PageCommands, PayloadIsReadAsTextUpToZeroOrItsSize) {
  const std::string longer = "Kick DrumXYZ";
  EXPECT_TRUE(plugin->HandlePageCommand(100, -1, 9, longer.data()));
  EXPECT_EQ(plugin->CurrentPresetIdx(), 7) << "exactly dataSize bytes";
  const char withZero[] = "Bass\0Auto";
  EXPECT_TRUE(plugin->HandlePageCommand(100, -1, static_cast<int>(sizeof withZero), withZero));
  EXPECT_EQ(plugin->CurrentPresetIdx(), 11) << "up to the first zero byte";
  EXPECT_TRUE(plugin->HandlePageCommand(100, -1, -5, "Vocals"));
  EXPECT_TRUE(plugin->HandlePageCommand(100, -1, 6, nullptr));
  EXPECT_EQ(plugin->CurrentPresetIdx(), 11);
  // The page's own text with fill: "Vocals" is six bytes, its base64 fills no byte; "Bass Auto"
  // takes nine.
  Post(100, "Vocals");
  EXPECT_EQ(plugin->CurrentPresetIdx(), 12);
  Post(100, "Bass Auto");
  EXPECT_EQ(plugin->CurrentPresetIdx(), 5);
  Post(100, "Drums Bus");
  EXPECT_EQ(plugin->CurrentPresetIdx(), 10) << "a text whose base64 has fill still names the slot";
}

TEST_F(PageCommands, SaveWritesTheFileAndSendsTheList) {
  Set(Input, -33.0);
  Post(102, "My Comp");
  ASSERT_TRUE(fs::exists(Folder() / "My Comp.fxp"));
  EXPECT_EQ(Lists(), std::vector<std::string>{R"(["My Comp"])"});

  Set(Input, -10.0);
  Post(101, "My Comp");
  EXPECT_EQ(Get(Input), -33.0);
  EXPECT_EQ(Lists().size(), 1u) << "a load sends no list";

  Post(102, "");
  EXPECT_TRUE(fs::exists(Folder() / ".fxp")) << "the empty name is the file .fxp";
  const auto lists = Lists();
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_TRUE(lists[1] == R"(["My Comp",""])" || lists[1] == R"(["","My Comp"])") << lists[1];
}

TEST_F(PageCommands, LoadingAMissingFileChangesNothing) {
  Set(Input, -10.0);
  log->scripts.clear();
  Post(101, "Not There");
  EXPECT_EQ(Get(Input), -10.0);
  EXPECT_TRUE(log->scripts.empty());
}

TEST_F(PageCommands, ASaveThatFailsStillSendsTheFolderAsItIs) {
  fs::remove_all(Folder());
  ::testing::internal::CaptureStdout();
  Post(102, "Lost");
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed, AaxFormat() ? "" : "Error 2 \n");
  EXPECT_EQ(Lists(), std::vector<std::string>{"[]"});
  EXPECT_TRUE(fs::is_directory(Folder())) << "the scan after the save made the folder again";
  EXPECT_TRUE(FolderEntries().empty());
}

// Names that must never make a file outside the settings folder. A name with "/" or "\\", and on
// Windows one that would write somewhere else without a word (a ":" for a stream of another file, a
// device name), is refused quietly: no file, no message. Every other name goes to the file system,
// which writes the file or refuses it; a refused save says "Error %d" with the error number (the AAX
// release prints nothing) and the page still gets the folder's list.
enum class Outcome { Refused, Written, Failed };

struct NameCase {
  const char* what;
  std::string name;
  Outcome onWindows;
  Outcome onMac;
  // The error number a failed save prints on each platform.
  int windowsError = 0;
  int macError = 0;
  // The name the file gets on Windows, where it is not the name itself.
  std::string windowsName = "";
};

std::vector<NameCase> NameCases() {
  constexpr auto Refused = Outcome::Refused;
  constexpr auto Written = Outcome::Written;
  constexpr auto Failed = Outcome::Failed;
  // What the runtime says for a name Windows refuses (EINVAL) or holds no such long name for (its
  // ERROR_FILENAME_EXCED_RANGE is ENOENT to the runtime); on macOS a name too long for the file
  // system, or one that is not UTF-8.
  constexpr int kWindowsInvalid = EINVAL;
  constexpr int kWindowsTooLong = ENOENT;
  constexpr int kMacTooLong = ENAMETOOLONG;
  constexpr int kMacNotUtf8 = EILSEQ;
  std::vector<NameCase> cases = {
      {"a slash", "a/b", Refused, Refused},
      {"a climb", "../x", Refused, Refused},
      {"a deep climb", "../../../../../../tmp/escaped", Refused, Refused},
      {"an absolute path", "/tmp/escaped", Refused, Refused},
      {"a backslash", "a\\b", Refused, Refused},
      {"a backslash climb", "..\\x", Refused, Refused},
      {"a new line", "a\nb", Failed, Written, kWindowsInvalid},
      {"a tab", "a\tb", Failed, Written, kWindowsInvalid},
      {"an escape character", "\x1B[31m", Failed, Written, kWindowsInvalid},
      {"delete", "a\x7F", Written, Written},
      {"300 bytes", std::string(300, 'n'), Failed, Failed, kWindowsTooLong, kMacTooLong},
      {"252 bytes: 256 with the ending", std::string(252, 'n'), Failed, Failed, kWindowsTooLong, kMacTooLong},
      {"251 bytes: 255 with the ending", std::string(251, 'n'), Written, Written},
      {"two dots", "..", Written, Written},
      {"one dot", ".", Written, Written},
      {"three dots", "...", Written, Written},
      {"dots and spaces", " .. ", Written, Written},
      {"non-ASCII", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5", Written, Written},
      {"a colon", "a:b", Refused, Written},
      {"a drive", "C:x", Refused, Written},
      {"a question mark", "what?", Failed, Written, kWindowsInvalid},
      {"a star", "*", Failed, Written, kWindowsInvalid},
      {"a pipe", "a|b", Failed, Written, kWindowsInvalid},
      {"quotes", "\"q\"", Failed, Written, kWindowsInvalid},
      {"angle brackets", "<x>", Failed, Written, kWindowsInvalid},
      {"a device", "CON", Refused, Written},
      {"a device in lower case", "nul", Refused, Written},
      {"a port", "COM1", Refused, Written},
      {"a device with an extension", "LPT1.txt", Refused, Written},
      {"a device name inside a longer one", "CONSOLE", Written, Written},
      {"a port with a superscript one", "COM\xC2\xB9", Refused, Written},
      {"a port with a superscript two", "COM\xC2\xB2", Refused, Written},
      {"a printer with a superscript three", "LPT\xC2\xB3", Refused, Written},
      {"a superscript port in lower case with an extension", "lpt\xC2\xB9.txt", Refused, Written},
      {"a superscript digit after another name", "CON\xC2\xB9", Written, Written},
      // Not UTF-8: Windows converts the name to UTF-16 with the bad bytes replaced (U+FFFD), and that
      // is the file's name; macOS refuses it.
      {"a lone byte", "bad\xE9", Written, Failed, 0, kMacNotUtf8, "bad\xEF\xBF\xBD"},
      {"a cut sequence", "cut\xE2\x82", Written, Failed, 0, kMacNotUtf8, "cut\xEF\xBF\xBD"},
  };
  return cases;
}

TEST_F(PageCommands, NoNameWritesOutsideTheFolder) {
  for (const NameCase& c : NameCases()) {
    fs::remove_all(Folder());
    fs::create_directories(Folder());
    log->scripts.clear();
    ::testing::internal::CaptureStdout();
    Post(102, c.name);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    const Outcome outcome = WindowsProfile() ? c.onWindows : c.onMac;
    EXPECT_TRUE(StrayEntries().empty()) << c.what << ": " << ::testing::PrintToString(StrayEntries());
    EXPECT_TRUE(fs::is_empty(home / "cwd")) << c.what;
    switch (outcome) {
      case Outcome::Refused:
        EXPECT_TRUE(FolderEntries().empty()) << c.what;
        EXPECT_TRUE(log->scripts.empty()) << c.what << ": a refused name gets no message";
        EXPECT_EQ(printed, "") << c.what;
        break;
      case Outcome::Written: {
        const std::string onDisk = WindowsProfile() && !c.windowsName.empty() ? c.windowsName : c.name;
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{onDisk + ".fxp"}) << c.what;
        EXPECT_EQ(Lists(), std::vector<std::string>{vorlak::UserPresetListJson({onDisk})}) << c.what;
        EXPECT_EQ(log->scripts.size(), 1u) << c.what << ": the list and nothing else";
        EXPECT_EQ(printed, "") << c.what;
        break;
      }
      case Outcome::Failed: {
        EXPECT_TRUE(FolderEntries().empty()) << c.what;
        EXPECT_EQ(Lists(), std::vector<std::string>{"[]"}) << c.what << ": a failed save still gets the list";
        const int error = WindowsProfile() ? c.windowsError : c.macError;
        EXPECT_EQ(printed, AaxFormat() ? "" : "Error " + std::to_string(error) + " \n") << c.what;
        break;
      }
    }
  }
  EXPECT_FALSE(fs::exists("/tmp/escaped.fxp"));
}

// On macOS a name with a control character is a file name like any other: saved, listed and loaded.
TEST_F(PageCommands, NamesTheFileSystemTakesAreSavedListedAndLoaded) {
  const std::string names[] = {"bell\a", "line\nbreak", "del\x7F", "C:x"};
  for (const std::string& name : names) {
    if (WindowsProfile()) continue;
    Set(Input, -12.5);
    Post(102, name);
    EXPECT_TRUE(fs::is_regular_file(Folder() / (name + ".fxp"))) << name;
    plugin->ScanUserPresets();
    const auto& listed = plugin->UserPresetNames();
    EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name;
    Set(Input, -40.0);
    Post(101, name);
    EXPECT_EQ(Get(Input), -12.5) << name;
  }
}

TEST_F(PageCommands, NoNameLoadsFromOutsideTheFolder) {
  // A good preset just outside the folder, and one at the root of the home folder.
  PluginPtr other = MakePlugin();
  iplug::IParam* input = other->GetParam(Input);
  input->Set(-7.0);
  const std::string outside = (PlatformFolder() / "outside.fxp").string();
  ASSERT_TRUE(other->SavePresetFile(outside.c_str()));
  ASSERT_TRUE(other->SavePresetFile((home / "cwd" / "here.fxp").c_str()));
  Set(Input, -10.0);
  for (const char* name : {"../outside", "..\\outside", "../../cwd/here", "/tmp/nothing"}) {
    Post(101, name);
    EXPECT_EQ(Get(Input), -10.0) << name;
  }
  fs::remove(home / "cwd" / "here.fxp");
  Post(101, "here");
  EXPECT_EQ(Get(Input), -10.0) << "the current folder is never looked in";
}

TEST_F(PageCommands, UiModeIsKeptFromItsStringMember) {
  struct Case {
    const char* payload;
    int mode;  // -999: unchanged
  };
  const Case cases[] = {
      {R"({"dark":"2"})", 2},
      {R"({"dark":"1"})", 1},
      {R"({"dark":"0"})", 0},
      {R"({"dark":" -1x"})", -1},
      {R"({"dark":"+7"})", 7},
      {R"({"dark":"abc"})", 0},
      {R"({"dark":""})", 0},
      {R"({"dark":"99999999999"})", INT_MAX},
      {R"({"dark":"-99999999999"})", INT_MIN},
      {R"({"dark":"2","other":1})", 2},
      {R"({"dark":2})", -999},
      {R"({"dark":true})", -999},
      {R"({"light":"2"})", -999},
      {R"(["2"])", -999},
      {R"("2")", -999},
      {"dark=2", -999},
      {"", -999},
  };
  for (const Case& c : cases) {
    Command(999, R"({"dark":"-999"})");
    ASSERT_EQ(plugin->UiMode(), -999);
    fs::remove(Folder() / "preferences.json");
    Command(999, c.payload);
    EXPECT_EQ(plugin->UiMode(), c.mode) << c.payload;
    if (c.mode == -999)
      EXPECT_FALSE(fs::exists(Folder() / "preferences.json")) << c.payload;
    else
      EXPECT_EQ(ReadFile(Folder() / "preferences.json"), "{\"dark\":" + std::to_string(c.mode) + "}") << c.payload;
  }
  EXPECT_TRUE(log->scripts.empty()) << "nothing goes back to the page";
}

TEST_F(PageCommands, ResizeRequests) {
  struct Case {
    const char* payload;
    int width;  // 0: refused
    int height;
  };
  const Case cases[] = {
      {R"({"x":1000.7,"y":750.2})", 1000, 750},
      {R"({"y":600,"x":800})", 800, 600},
      // The page keeps its own requests in range; the editor's size limits (266 to 2400 wide, 200
      // to 1800 high) are not applied to them: every size the host can take goes as it is.
      {R"({"x":3000,"y":2100})", 3000, 2100},
      {R"({"x":true,"y":true})", 1, 1},
      {R"({"x":1,"y":1,"z":"extra"})", 1, 1},
      {R"({"x":2147483647,"y":2147483647.9})", 2147483647, 2147483647},
      {R"({"x":5000,"y":150})", 5000, 150},
      {R"({"x":265.9,"y":1801})", 265, 1801},
      {R"({"x":400,"y":300})", 400, 300},
      {R"({"x":1600,"y":1200})", 1600, 1200},
      {R"({"x":1000})", 0, 0},
      {R"({"y":1000})", 0, 0},
      {R"({"x":0,"y":600})", 0, 0},
      {R"({"x":0.9,"y":600})", 0, 0},
      {R"({"x":-800,"y":600})", 0, 0},
      {R"({"x":false,"y":600})", 0, 0},
      {R"({"x":800,"y":2147483648})", 0, 0},
      {R"({"x":3e9,"y":600})", 0, 0},
      {R"({"x":1e300,"y":-1e300})", 0, 0},
      {R"({"x":"800","y":600})", 0, 0},
      {R"({"x":null,"y":600})", 0, 0},
      {R"([800,600])", 0, 0},
      {"800x600", 0, 0},
  };
  for (const Case& c : cases) {
    log->bounds.clear();
    Command(-99, c.payload);
    if (c.width == 0) {
      EXPECT_TRUE(log->bounds.empty()) << c.payload;
    } else {
      ASSERT_EQ(log->bounds.size(), 1u) << c.payload;
      EXPECT_EQ(log->bounds[0],
                (bridgetest::Bounds{0, 0, static_cast<float>(c.width), static_cast<float>(c.height), 1}))
          << c.payload;
      EXPECT_EQ(plugin->EditorWidth(), c.width);
      EXPECT_EQ(plugin->EditorHeight(), c.height);
    }
  }
}

TEST_F(PageCommands, OtherTagsAreIgnored) {
  const auto values = std::vector<double>{Get(Input), Get(Output)};
  for (int tag : {5, 0, -1, -2, 200, 103, 998, 1000, INT_MIN, INT_MAX}) {
    Command(tag, "Kick Drum");
    Command(tag, R"({"dark":"2","x":10,"y":10})");
  }
  EXPECT_EQ((std::vector<double>{Get(Input), Get(Output)}), values);
  EXPECT_EQ(plugin->CurrentPresetIdx(), 0);
  EXPECT_EQ(plugin->UiMode(), 0);
  EXPECT_TRUE(log->scripts.empty());
  EXPECT_TRUE(log->bounds.empty());
  EXPECT_TRUE(FolderEntries().empty());
}

TEST(PageCommandTexts, ParsersOnTheirOwn) {
  EXPECT_EQ(vorlak::ParseUiModePreference(R"({"dark":"2"})"), 2);
  EXPECT_EQ(vorlak::ParseUiModePreference(R"({"dark":"\u0000 5"})"), 0) << "the string ends at its zero";
  EXPECT_EQ(vorlak::ParseUiModePreference(R"({"dark":"2"} trailing)"), std::nullopt);
  EXPECT_EQ(vorlak::ParseResizeRequest(R"({"x":10.5,"y":20.5})"), std::make_pair(10, 20));
  EXPECT_EQ(vorlak::ParseResizeRequest(R"({"x":10,"y":20} // note)"), std::nullopt);
}

}  // namespace
