// The page's commands, as the page posts them and as they reach the plug-in: factory and user
// presets, the rule for preset names (nothing is ever written outside the settings folder), the UI
// mode and the editor size.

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

// Names that must never make a file outside the settings folder. Each is refused (no file) or
// accepted as one file inside the folder, depending on the platform; either way the page gets the
// folder's list back.
struct NameCase {
  const char* what;
  std::string name;
  bool acceptedOnWindows;
  bool acceptedOnMac;
};

std::vector<NameCase> NameCases() {
  std::vector<NameCase> cases = {
      {"a slash", "a/b", false, false},
      {"a climb", "../x", false, false},
      {"a deep climb", "../../../../../../tmp/escaped", false, false},
      {"an absolute path", "/tmp/escaped", false, false},
      {"a backslash", "a\\b", false, false},
      {"a backslash climb", "..\\x", false, false},
      {"a new line", "a\nb", false, false},
      {"a tab", "a\tb", false, false},
      {"an escape character", "\x1B[31m", false, false},
      {"delete", "a\x7F", false, false},
      {"a lone byte", "bad\xE9", false, false},
      {"a cut sequence", "cut\xE2\x82", false, false},
      {"an encoded surrogate", "\xED\xA0\x80", false, false},
      {"300 bytes", std::string(300, 'n'), false, false},
      {"252 bytes: 256 with the ending", std::string(252, 'n'), false, false},
      {"251 bytes: 255 with the ending", std::string(251, 'n'), true, true},
      {"two dots", "..", true, true},
      {"one dot", ".", true, true},
      {"three dots", "...", true, true},
      {"dots and spaces", " .. ", true, true},
      {"non-ASCII", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5", true, true},
      {"a colon", "a:b", false, true},
      {"a drive", "C:x", false, true},
      {"a question mark", "what?", false, true},
      {"a star", "*", false, true},
      {"a pipe", "a|b", false, true},
      {"quotes", "\"q\"", false, true},
      {"angle brackets", "<x>", false, true},
      {"a device", "CON", false, true},
      {"a device in lower case", "nul", false, true},
      {"a port", "COM1", false, true},
      {"a device with an extension", "LPT1.txt", false, true},
      {"a device name inside a longer one", "CONSOLE", true, true},
      {"a port with a superscript one", "COM\xC2\xB9", false, true},
      {"a port with a superscript two", "COM\xC2\xB2", false, true},
      {"a printer with a superscript three", "LPT\xC2\xB3", false, true},
      {"a superscript port in lower case with an extension", "lpt\xC2\xB9.txt", false, true},
      {"a superscript digit after another name", "CON\xC2\xB9", true, true},
  };
  return cases;
}

TEST_F(PageCommands, NoNameWritesOutsideTheFolder) {
  for (const NameCase& c : NameCases()) {
    fs::remove_all(Folder());
    fs::create_directories(Folder());
    log->scripts.clear();
    Post(102, c.name);
    const bool accepted = WindowsProfile() ? c.acceptedOnWindows : c.acceptedOnMac;
    EXPECT_TRUE(StrayEntries().empty()) << c.what << ": " << ::testing::PrintToString(StrayEntries());
    EXPECT_TRUE(fs::is_empty(home / "cwd")) << c.what;
    if (accepted) {
      EXPECT_EQ(FolderEntries(), std::vector<std::string>{c.name + ".fxp"}) << c.what;
      EXPECT_EQ(Lists(), std::vector<std::string>{vorlak::UserPresetListJson({c.name})}) << c.what;
    } else {
      EXPECT_TRUE(FolderEntries().empty()) << c.what;
      EXPECT_EQ(Lists(), std::vector<std::string>{"[]"}) << c.what << ": a refused name still gets the list";
    }
    EXPECT_EQ(log->scripts.size(), 1u) << c.what << ": the list and nothing else";
  }
  EXPECT_FALSE(fs::exists("/tmp/escaped.fxp"));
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
