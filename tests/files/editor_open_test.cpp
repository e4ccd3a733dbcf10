// The editor-open sequence after a page load: descriptions, values, the plug-in information and the
// user preset list, in that order; what the information carries on each deliverable.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "FilesTestSupport.h"
#include "bridge/RecordingWebView.h"
#include "editor/EditorSync.h"

using namespace filestest;
using bridgetest::DecodeBase64;
using bridgetest::ParseCall;

namespace {

const char* const kFactoryNames =
    R"(["Empty","Kick Drum Auto","Snare Drum Auto","Drums Room Auto","Drums Bus Auto","Bass Auto","Vocals Auto",)"
    R"("Kick Drum","Snare Drum","Drums Room","Drums Bus","Bass","Vocals"])";

std::string ExpectedInfo(int dark, const std::string& trackname, const std::string& factoryPresets = kFactoryNames) {
  return std::string(R"({"buildDate":")") + (AaxFormat() ? "Jul 15 2024" : "Sep 19 2024") +
         R"(","copyright":"Copyright (c) 2024 Vorlak. All rights reserved.","dark":)" + std::to_string(dark) +
         R"(,"factoryPresets":)" + factoryPresets +
         R"(,"height":600,"manufacturer":"Vorlak","name":"VorlakK52","trackname":")" + trackname + R"(","version":")" +
         (AaxFormat() ? "1.0.0" : "1.1.0") + R"(","width":800})";
}

class EditorOpen : public SettingsHome {
 protected:
  // Loads the page into a recording web view and returns what the page received.
  std::shared_ptr<bridgetest::WebViewLog> Open(VorlakK52& plugin) {
    auto log = bridgetest::AttachRecordingEditor(plugin);
    plugin.HandleNavigationCompleted(true);
    return log;
  }
  // The payloads of the arbitrary messages with `tag`, decoded.
  static std::vector<std::string> Messages(const bridgetest::WebViewLog& log, int tag) {
    std::vector<std::string> texts;
    for (const auto& call : bridgetest::CallsOf(log, "SAMFD"))
      if (call.args[0] == std::to_string(tag)) texts.push_back(DecodeBase64(call.args[2]));
    return texts;
  }
};

TEST_F(EditorOpen, ANewInstanceWithoutPreferencesOrPresets) {
  PluginPtr plugin = MakePlugin();
  auto log = Open(*plugin);
  ASSERT_EQ(log->scripts.size(), 20u + 20u + 2u);
  for (int i = 0; i < 20; ++i) {
    const auto description = ParseCall(log->scripts[static_cast<size_t>(i)]);
    EXPECT_EQ(description.function, "SCMFD");
    EXPECT_EQ(description.args[0], std::to_string(i));
    EXPECT_EQ(description.args[1], "-1");
    const auto value = ParseCall(log->scripts[static_cast<size_t>(20 + i)]);
    EXPECT_EQ(value.function, "SPVFD");
    EXPECT_EQ(value.args[0], std::to_string(i));
  }
  const auto info = ParseCall(log->scripts[40]);
  const auto list = ParseCall(log->scripts[41]);
  EXPECT_EQ(info.args[0], "-2");
  EXPECT_EQ(list.args[0], "200");
  const std::string infoText = DecodeBase64(info.args[2]);
  EXPECT_EQ(infoText, ExpectedInfo(0, ""));
  EXPECT_EQ(info.args[1], std::to_string(iplug::EncodeBase64(infoText.data(), infoText.size()).size() + 1));
  EXPECT_EQ(DecodeBase64(list.args[2]), "[]");
  EXPECT_EQ(infoText.rfind("{\"buildDate\":", 0), 0u);
  EXPECT_EQ(infoText.substr(infoText.size() - 12), "\"width\":800}");
}

TEST_F(EditorOpen, TheModeTrackAndSlotNamesAsTheyAreAtTheLoad) {
  fs::create_directories(Folder());
  WriteFile(Folder() / "preferences.json", R"({"dark":2})");
  PluginPtr plugin = MakePlugin();
  plugin->SetTrackName("Gitarre \xC3\xBC \"links\"");
  auto log = Open(*plugin);
  EXPECT_EQ(Messages(*log, -2), std::vector<std::string>{ExpectedInfo(2, "Gitarre \xC3\xBC \\\"links\\\"")});

  // A track name with a zero byte inside is taken up to it.
  plugin->SetTrackName(std::string("Bus\0Hidden", 10));
  log = Open(*plugin);
  EXPECT_EQ(Messages(*log, -2), std::vector<std::string>{ExpectedInfo(2, "Bus")});
}

TEST_F(EditorOpen, SlotNamesThatAreNotUtf8AreStillSent) {
  PluginPtr plugin = MakePlugin();
  // A preset file whose program name field holds a lone 0xE9 renames the current slot.
  const std::string saved = PresetPathText("named");
  ASSERT_TRUE(plugin->SavePresetFile(saved.c_str()));
  std::string file = ReadFile(Folder() / "named.fxp");
  file.replace(28, 6, std::string("Caf\xE9\0\0", 6));
  WriteFile(Folder() / "named.fxp", file);
  ASSERT_TRUE(plugin->RecallPresetByName("Drums Room"));
  ASSERT_TRUE(plugin->LoadPresetFile(saved.c_str()));

  auto log = Open(*plugin);
  std::string names = kFactoryNames;
  names.replace(names.find("\"Drums Room\""), 12, "\"Caf\xEF\xBF\xBD\"");
  EXPECT_EQ(Messages(*log, -2), std::vector<std::string>{ExpectedInfo(0, "", names)});
  EXPECT_EQ(Messages(*log, 200).size(), 1u) << "the list follows";
}

TEST_F(EditorOpen, TheListIsTheFolderAtEachOpening) {
  PluginPtr plugin = MakePlugin();
  for (const char* name : {"b.fxp", "a.fxp", "c.FXP", "notes.txt"}) WriteFile(Folder() / name, "x");
  auto log = Open(*plugin);
  const auto lists = Messages(*log, 200);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_TRUE(lists[0] == R"(["b","a"])" || lists[0] == R"(["a","b"])") << lists[0];

  plugin->DetachEditorView();
  fs::remove(Folder() / "a.fxp");
  WriteFile(Folder() / "d.fxp", "x");
  log = Open(*plugin);
  ASSERT_EQ(log->scripts.size(), 42u) << "the whole sequence again";
  const auto again = Messages(*log, 200);
  EXPECT_TRUE(again[0] == R"(["b","d"])" || again[0] == R"(["d","b"])") << again[0];
}

TEST_F(EditorOpen, NamesOnDiskThatAreNotUtf8) {
  PluginPtr plugin = MakePlugin();
  WriteFile(Folder() / "bad\xE9.fxp", "x");
  auto log = Open(*plugin);
  // Windows gives the name back in UTF-8 with U+FFFD in place of the byte; the macOS listing passes
  // over a name that is not UTF-8, as no macOS folder holds one.
  EXPECT_EQ(Messages(*log, 200), std::vector<std::string>{WindowsProfile() ? "[\"bad\xEF\xBF\xBD\"]" : "[]"});
}

TEST_F(EditorOpen, ALongPresetFolderSendsTheNamesThatFit) {
  // Thousands of long names: their list is well over what one script may carry.
  fs::create_directories(Folder());
  for (int i = 0; i < 5000; ++i) {
    const std::string number = std::to_string(100000 + i);
    WriteFile(Folder() / (std::string(235, 'n') + number + ".fxp"), "x");
  }
  PluginPtr plugin = MakePlugin();
  auto log = Open(*plugin);
  ASSERT_EQ(log->scripts.size(), 42u) << "the whole sequence";
  EXPECT_EQ(Messages(*log, -2), std::vector<std::string>{ExpectedInfo(0, "")}) << "the factory presets as ever";

  const std::string& script = log->scripts.back();
  ASSERT_EQ(script.rfind("SAMFD(200, ", 0), 0u);
  ASSERT_LT(script.size(), iplug::WebViewEditorDelegate::kMaxScriptBytes) << "runs on every profile";
  const auto list = nlohmann::json::parse(DecodeBase64(ParseCall(script).args[2]), nullptr, false);
  ASSERT_TRUE(list.is_array());
  const std::vector<std::string>& names = plugin->UserPresetNames();
  ASSERT_EQ(names.size(), 5000u);
  ASSERT_GT(list.size(), 3000u);
  ASSERT_LT(list.size(), names.size());
  // The names as the folder lists them, up to the first that no longer fits.
  for (size_t i = 0; i < list.size(); ++i) ASSERT_EQ(list[i], names[i]) << i;
  std::vector<std::string> oneMore(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(list.size() + 1));
  const std::string longer = vorlak::UserPresetListJson(oneMore);
  const std::string longerScript = "SAMFD(200, " +
                                   std::to_string(iplug::EncodeBase64(longer.data(), longer.size()).size() + 1) +
                                   ", \"" + iplug::EncodeBase64(longer.data(), longer.size()) + "\")";
  EXPECT_GE(longerScript.size(), iplug::WebViewEditorDelegate::kMaxScriptBytes) << "one name more would not run";
}

TEST(EditorTexts, ListsAndInformationAreCompactJson) {
  EXPECT_EQ(vorlak::UserPresetListJson({}), "[]");
  EXPECT_EQ(vorlak::UserPresetListJson({"a", "", "Caf\xC3\xA9", "q\"b\\s\n"}),
            "[\"a\",\"\",\"Caf\xC3\xA9\",\"q\\\"b\\\\s\\n\"]");
  EXPECT_EQ(vorlak::UserPresetListJson({"\xFF\xFE", "ok\xC3"}), "[\"\xEF\xBF\xBD\xEF\xBF\xBD\",\"ok\xEF\xBF\xBD\"]");
  // Within a size: the names in order up to the first that does not fit; none after it.
  EXPECT_EQ(vorlak::UserPresetListJson({"a", "bb", "c"}, 10), R"(["a","bb"])");
  EXPECT_EQ(vorlak::UserPresetListJson({"a", "bb", "c"}, 9), R"(["a"])");
  EXPECT_EQ(vorlak::UserPresetListJson({"a", "bbbbbb", "c"}, 12), R"(["a"])");
  EXPECT_EQ(vorlak::UserPresetListJson({"a", "bb", "c"}, 14), R"(["a","bb","c"])");
  EXPECT_EQ(vorlak::UserPresetListJson({"q\"b"}, 6), "[]") << "measured as written, escapes included";
  EXPECT_EQ(vorlak::UserPresetListJson({"a"}, 0), "[]");
  const vorlak::EditorSettings::ProductInfo product{"N", "M", "1.2.3", "Jan 1 2000", "C", 10, 20};
  EXPECT_EQ(vorlak::PluginInfoJson(product, -3, "T", {"x"}),
            R"({"buildDate":"Jan 1 2000","copyright":"C","dark":-3,"factoryPresets":["x"],"height":20,)"
            R"("manufacturer":"M","name":"N","trackname":"T","version":"1.2.3","width":10})");
}

}  // namespace
