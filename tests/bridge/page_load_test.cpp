// What a page receives when it has loaded, and whenever the whole state changes: the parameter
// descriptions byte for byte, all of them before any value; every value again after restores and
// recalls; and the editor view's life (attach, page load, detach, resize, scale).

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "bridge/PluginPtr.h"
#include "bridge/RecordingWebView.h"
#include "core/ParamIndex.h"
#include "core/VorlakK52.h"
#include "editor/EditorPage.h"
#include "support/MemoryStream.h"
#include "support/Vst3Fakes.h"

using namespace ParamIndex;
using bridgetest::AttachRecordingEditor;
using bridgetest::MakePlugin;
using bridgetest::PluginPtr;
using bridgetest::CallsOf;
using bridgetest::DecodeBase64;
using bridgetest::ParseCall;

namespace {

// Starts from an empty string, so the returned text is exactly what the parameter appends for
// `index`; the tests below compare it whole.
std::string Description(const VorlakK52& plugin, int index) {
  std::string text;
  plugin.GetParam(index)->AppendDescriptionJson(text, index);
  return text;
}

TEST(ParameterDescriptions, ByteForByte) {
  PluginPtr plugin = MakePlugin();
  const std::string input = Description(*plugin, Input);
  EXPECT_EQ(input,
            R"({"id":0, "name":"input", "type":"float", "min":-60.000000, "max":0.000000, "default":-24.000000, )"
            R"("step":0.100000, "rate":"control","displayType":0,"label":"dB"})");
  // The length is fixed as well, because the page-load sequence sends this text base64-encoded:
  // 160 bytes make 54 groups of three, which is 216 characters.
  EXPECT_EQ(input.size(), 160u);
  EXPECT_EQ(Description(*plugin, Ratio),
            R"({"id":2, "name":"ratio", "type":"enum", "min":0.000000, "max":4.000000, "default":0.000000, )"
            R"("step":1.000000, "rate":"control","displayType":0,"label":""})");
  EXPECT_EQ(Description(*plugin, Hiss),
            R"({"id":7, "name":"hiss", "type":"bool", "min":0.000000, "max":1.000000, "default":1.000000, )"
            R"("step":1.000000, "rate":"control","displayType":0,"label":""})");
  EXPECT_EQ(Description(*plugin, DryWet),
            R"({"id":19, "name":"Dry/Wet", "type":"float", "min":0.000000, "max":100.000000, "default":100.000000, )"
            R"("step":1.000000, "rate":"control","displayType":0,"label":"%"})");
  // The index written is the one asked for, and the text is appended.
  std::string text = "x";
  // Appending to "x" with index 42 checks two things: the existing text is kept, and the id
  // written is the one passed rather than Input's own 0. The first ten characters are x, {, "id":,
  // 4, 2 and the comma.
  plugin->GetParam(Input)->AppendDescriptionJson(text, 42);
  EXPECT_EQ(text.substr(0, 10), "x{\"id\":42,");
}

// Checks each parameter's text as parsed JSON rather than as a byte string, so the test holds for
// all of them, not just the four pinned above.
TEST(ParameterDescriptions, EveryOneIsJsonOfItsParameter) {
  PluginPtr plugin = MakePlugin();
  for (int i = 0; i < plugin->NParams(); ++i) {
    const iplug::IParam& p = *plugin->GetParam(i);
    const auto d = nlohmann::json::parse(Description(*plugin, i));
    EXPECT_EQ(d["id"], i);
    EXPECT_EQ(d["name"], p.NameText());
    EXPECT_EQ(d["min"], p.min);
    EXPECT_EQ(d["max"], p.max);
    // The text carries six decimals ("-24.000000"), so the default is compared within 1e-6 rather
    // than exactly.
    EXPECT_NEAR(d["default"].get<double>(), p.defaultValue, 1e-6);
    EXPECT_EQ(d["rate"], "control");
    EXPECT_EQ(d["displayType"], 0);
    EXPECT_LT(Description(*plugin, i).size(), 300u);
  }
}

// The rule the cases pin: when the current value's entry has a non-empty text, the label is empty;
// otherwise the parameter's label field is used. The list and toggle parameters here have an empty
// label field, so they give "" either way.
TEST(ParameterDescriptions, TheLabelRule) {
  PluginPtr plugin = MakePlugin();
  const auto label = [&](int index) {
    return nlohmann::json::parse(Description(*plugin, index))["label"].get<std::string>();
  };
  struct Case {
    const char* what;
    int index;
    double value;
    const char* label;
  };
  const Case cases[] = {
      {"a list whose value has a text", Ratio, 0.0, ""},
      {"2.7 picks the text of entry 2", Ratio, 2.7, ""},
      {"a value with no entry takes the label field", Ratio, 9.0, ""},
      {"decibels at -60", Input, -60.0, "dB"},
      {"decibels at 0", Input, 0.0, "dB"},
      {"decibels at a whole number that is also an index", Input, -1.0, "dB"},
      {"percent", DryWet, 3.0, "%"},
      {"a toggle", Analog, 1.0, ""},
      {"attack has no label", Attack, 3.0, ""},
  };
  // Every case sets its own parameter on the same plug-in before reading the label back, so the
  // label reflects the value just set.
  for (const Case& c : cases) {
    plugin->GetParam(c.index)->Set(c.value);
    EXPECT_EQ(label(c.index), c.label) << c.what;
  }

  // A toggle with an empty text for "off" and a label of its own.
  iplug::IParam toggle;
  toggle.DefineToggle("t", false, "lbl", 0, "", "", "on");
  const auto labelOf = [](const iplug::IParam& p) {
    std::string text;
    p.AppendDescriptionJson(text, 0);
    return nlohmann::json::parse(text)["label"].get<std::string>();
  };
  // At 0 the toggle's entry text is empty, so the label falls back to "lbl"; at 1.0 the entry "on"
  // has text, so the label is empty.
  EXPECT_EQ(labelOf(toggle), "lbl") << "the entry's text is empty";
  toggle.Set(1.0);
  EXPECT_EQ(labelOf(toggle), "");
  toggle.Set(0.9);
  EXPECT_EQ(labelOf(toggle), "lbl") << "0.9 cuts to entry 0";
}

// A successful navigation sends 20 SCMFD calls, one per parameter in index order, before the first
// value. The arguments are the index, -1, the base64 length plus one, and the base64 description.
// At least 40 scripts are needed for 20 descriptions and 20 values.
TEST(PageLoad, DescriptionsComeBeforeAnyValue) {
  PluginPtr plugin = MakePlugin();
  auto log = AttachRecordingEditor(*plugin);
  plugin->HandleNavigationCompleted(true);
  ASSERT_GE(log->scripts.size(), 40u);
  for (int i = 0; i < 20; ++i) {
    const auto call = ParseCall(log->scripts[static_cast<size_t>(i)]);
    ASSERT_EQ(call.function, "SCMFD") << i;
    EXPECT_EQ(call.args[0], std::to_string(i));
    EXPECT_EQ(call.args[1], "-1");
    EXPECT_EQ(DecodeBase64(call.args[3]), Description(*plugin, i));
    EXPECT_EQ(call.args[2], std::to_string(call.args[3].size() + 1));
  }
  EXPECT_EQ(ParseCall(log->scripts[0]).args[2], "217") << "216 base64 characters plus one";
  EXPECT_EQ(ParseCall(log->scripts[20]).function, "SPVFD") << "the first value follows the last description";
  EXPECT_EQ(CallsOf(*log, "SCMFD").size(), 20u);
}

// A failed navigation must leave the log empty: no descriptions and no values.
TEST(PageLoad, OnlyASuccessfulNavigationStartsTheSequence) {
  PluginPtr plugin = MakePlugin();
  auto log = AttachRecordingEditor(*plugin);
  plugin->HandleNavigationCompleted(false);
  EXPECT_TRUE(log->scripts.empty());
}

// The page shown has the stored page's decoded length, so the web view receives the decoded
// document rather than its encoded form.
TEST(PageLoad, TheReadyWebViewGetsTheStoredPage) {
  PluginPtr plugin = MakePlugin();
  auto log = AttachRecordingEditor(*plugin);
  plugin->StartEditorPage();
  ASSERT_EQ(log->pageLengths.size(), 1u);
  EXPECT_EQ(log->pageLengths[0], vorlak::GetStoredEditorPage().decodedLength);
}

// Values are sent normalised with six decimals. Input's default of -24 on -60..0 gives (−24+60)/60
// = 0.6. Ratio 3 on 0..4 gives 0.75. DryWet 140 on 0..100 is clamped to 1. Hiss 0.7 on 0..1 snaps
// to 1.
TEST(ValueResend, AllValuesInIndexOrderAndNothingElse) {
  PluginPtr plugin = MakePlugin();
  auto log = AttachRecordingEditor(*plugin);
  plugin->GetParam(Ratio)->Set(3.0);
  plugin->GetParam(DryWet)->Set(140.0);  // held outside the range: sent clamped
  plugin->GetParam(Hiss)->Set(0.7);      // sent snapped
  plugin->SendAllParameterValuesToPage();
  ASSERT_EQ(log->scripts.size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(ParseCall(log->scripts[static_cast<size_t>(i)]).args[0], std::to_string(i));
  EXPECT_EQ(log->scripts[Input], "SPVFD(0, 0.600000)");
  EXPECT_EQ(log->scripts[Ratio], "SPVFD(2, 0.750000)");
  EXPECT_EQ(log->scripts[Hiss], "SPVFD(7, 1.000000)");
  EXPECT_EQ(log->scripts[DryWet], "SPVFD(19, 1.000000)");
}

// A recall and a host restore each resend all 20 values. A restore from a truncated stream fails
// and sends nothing.
TEST(ValueResend, RecallsAndRestoresReachThePage) {
  PluginPtr plugin = MakePlugin();
  vorlak::test::TestHostApplication host("Test Host");
  ASSERT_EQ(plugin->initialize(&host), Steinberg::kResultOk);
  auto log = AttachRecordingEditor(*plugin);

  ASSERT_TRUE(plugin->RecallPresetByName("Kick Drum"));
  EXPECT_EQ(CallsOf(*log, "SPVFD").size(), 20u) << "a recall";

  vorlak::test::MemoryStream saved;
  ASSERT_EQ(plugin->getState(&saved), Steinberg::kResultOk);
  ASSERT_TRUE(plugin->RecallPresetByName("Empty"));
  // The log is cleared after recalling "Empty", so the counts below see only what the restore
  // sent.
  log->scripts.clear();
  vorlak::test::MemoryStream restore(saved.Content());
  ASSERT_EQ(plugin->setState(&restore), Steinberg::kResultOk);
  EXPECT_EQ(CallsOf(*log, "SPVFD").size(), 20u) << "a host restore";
  // Worked number: (−40.840405 + 60) / 60 = 0.319327.
  EXPECT_EQ(log->scripts[0], "SPVFD(0, 0.319327)") << "Kick Drum's input, -40.840405 dB";

  log->scripts.clear();
  // The first 100 bytes of a valid state are too few, so setState must fail.
  vorlak::test::MemoryStream damaged(saved.Content().substr(0, 100));
  EXPECT_NE(plugin->setState(&damaged), Steinberg::kResultOk);
  EXPECT_TRUE(log->scripts.empty()) << "a restore that fails sends nothing";
  plugin->terminate();
}

TEST(PageRoutes, TheUsersValueReachesParameterDspAndHost) {
  PluginPtr plugin = MakePlugin();
  vorlak::test::TestHostApplication host("Test Host");
  vorlak::test::RecordingComponentHandler handler;
  ASSERT_EQ(plugin->initialize(&host), Steinberg::kResultOk);
  plugin->setComponentHandler(&handler);

  // The page's 0.6 on Ratio's 0..4 range lands on 2.4, which snaps to 2; the host then hears 2/4 =
  // 0.5.
  plugin->OnMessageFromWebView(R"({"msg":"SPVFUI","paramIdx":2,"value":0.6})");
  EXPECT_EQ(plugin->GetParam(Ratio)->Value(), 2.0) << "snapped";
  plugin->OnMessageFromWebView(R"({"msg":"BPCFUI","paramIdx":0})");
  plugin->OnMessageFromWebView(R"({"msg":"SPVFUI","paramIdx":0,"value":0.5})");
  plugin->OnMessageFromWebView(R"({"msg":"EPCFUI","paramIdx":0})");
  EXPECT_EQ(plugin->GetParam(Input)->Value(), -30.0);

  // The host hears each value the page sets, as the normalised value the parameter then holds (the
  // page's 0.6 is ratio 2 of 0..4); the page's gesture reaches it as well. (How the format wraps
  // single edits in gestures of its own is its concern.)
  using Call = vorlak::test::RecordingComponentHandler::Call;
  std::vector<std::pair<unsigned, double>> edits;
  int begins = 0, ends = 0;
  // Only gestures on parameter 0 are counted, and only as at least one begin matched by as many
  // ends. This allows the format to add gestures of its own around single edits.
  for (const auto& r : handler.Records()) {
    if (r.call == Call::PerformEdit) edits.emplace_back(r.id, r.value);
    if (r.call == Call::BeginEdit && r.id == 0) ++begins;
    if (r.call == Call::EndEdit && r.id == 0) ++ends;
  }
  EXPECT_EQ(edits, (std::vector<std::pair<unsigned, double>>{{2u, 0.5}, {0u, 0.5}}));
  EXPECT_GE(begins, 1);
  EXPECT_EQ(begins, ends);
  plugin->setComponentHandler(nullptr);
  plugin->terminate();
}

// A plug-in whose routes look at the UI mutex from another thread while they run.
class MutexProbe final : public iplug::IPlugAPIBase {
 public:
  // One parameter and a 10×10 editor are enough for these probes.
  MutexProbe() : IPlugAPIBase(Config(), 50) {}
  static iplug::PluginConfig Config() {
    iplug::PluginConfig c;
    c.paramCount = 1;
    c.editorWidth = 10;
    c.editorHeight = 10;
    return c;
  }
  void SetParameterFromPage(int, double) override { heldDuringRoute = HeldElsewhere(); }
  void EditorOpened() override { heldDuringOpen = HeldElsewhere(); }
  // Tries the lock from a new thread, because trying it on the thread that may already hold it
  // would not answer the question. The join makes `held` ready before it is returned, and a
  // successful try is undone at once.
  bool HeldElsewhere() {
    bool held = false;
    std::thread([&] {
      held = !UiMutex().try_lock();
      if (!held) UiMutex().unlock();
    }).join();
    return held;
  }
  bool heldDuringRoute = false;
  bool heldDuringOpen = false;
};

// Both routes must run with the UI mutex held by the calling thread. Afterwards it must be free
// again.
TEST(PageRoutes, WebViewEventsHoldTheUiMutex) {
  MutexProbe probe;
  probe.OnMessageFromWebView(R"({"msg":"SPVFUI","paramIdx":0,"value":0.5})");
  probe.HandleNavigationCompleted(true);
  EXPECT_TRUE(probe.heldDuringRoute);
  EXPECT_TRUE(probe.heldDuringOpen);
  EXPECT_FALSE(probe.HeldElsewhere()) << "and released afterwards";
}

// An editor delegate that records the host's resize requests.
class ResizeRecorder final : public iplug::WebViewEditorDelegate {
 public:
  // Starts the editor at 800×600; the tests below check sizes against these numbers.
  ResizeRecorder() : WebViewEditorDelegate(0, 800, 600) {}
  // Accepts every request, so the tests see each size the delegate forwards to the host.
  bool EditorResizeFromUI(int width, int height) override {
    requests.emplace_back(width, height);
    return true;
  }
  void EditorClosed() override { ++closed; }
  std::vector<std::pair<int, int>> requests;
  int closed = 0;
};

// Attaching opens the web view at the origin with the full editor size and scale 1. Detaching
// closes it once and reports the close to the delegate once.
TEST(EditorView, AttachOpensAtTheEditorSizeAndDetachCloses) {
  ResizeRecorder editor;
  auto log = AttachRecordingEditor(editor);
  ASSERT_EQ(log->opened.size(), 1u);
  EXPECT_EQ(log->opened[0], (bridgetest::Bounds{0, 0, 800, 600, 1}));
  editor.DetachEditorView();
  EXPECT_EQ(log->closes, 1);
  EXPECT_EQ(editor.closed, 1);
  EXPECT_FALSE(editor.HasWebView());
}

// The repeated 1000×750 is sent to the host once but still sets the bounds a second time. Zero and
// negative sizes change nothing: no request and no bounds.
TEST(EditorView, ResizeFromThePage) {
  ResizeRecorder editor;
  auto log = AttachRecordingEditor(editor);
  editor.ResizeFromPage(1000, 750);
  editor.ResizeFromPage(1000, 750);
  editor.ResizeFromPage(0, 750);
  editor.ResizeFromPage(1000, -1);
  EXPECT_EQ(editor.requests, (std::vector<std::pair<int, int>>{{1000, 750}})) << "the host is asked once";
  EXPECT_EQ(log->bounds, (std::vector<bridgetest::Bounds>{{0, 0, 1000, 750, 1}, {0, 0, 1000, 750, 1}}));
  EXPECT_EQ(editor.EditorWidth(), 1000);
  EXPECT_EQ(editor.EditorHeight(), 750);
}

// Each of the three openings at scale 2 gives 400×300 (800/2, 600/2), so the division is not
// repeated per opening. Back at scale 1 the size returns to 800×600, and scale 4 gives 800/4 =
// 200.
TEST(EditorView, TheScaleDividesTheSizeOncePerScale) {
  ResizeRecorder editor;
  editor.SetEditorScale(2.0f);
  for (int opening = 0; opening < 3; ++opening) {
    auto log = AttachRecordingEditor(editor);
    editor.StartEditorPage();
    EXPECT_EQ(editor.EditorWidth(), 400) << "opening " << opening;
    EXPECT_EQ(editor.EditorHeight(), 300) << "opening " << opening;
    EXPECT_EQ(log->opened[0].scale, 2.0f);
    editor.DetachEditorView();
  }
  editor.SetEditorScale(1.0f);
  AttachRecordingEditor(editor);
  editor.StartEditorPage();
  EXPECT_EQ(editor.EditorWidth(), 800) << "back at scale 1";
  EXPECT_EQ(editor.EditorHeight(), 600);
  editor.SetEditorScale(4.0f);
  editor.StartEditorPage();
  EXPECT_EQ(editor.EditorWidth(), 200);
}

// The page may have asked for the widest size an int holds; back at a smaller scale the stored size
// grows again, held at the widest an int holds.
TEST(EditorView, TheWidestSizeSurvivesAScaleChange) {
  ResizeRecorder editor;
  AttachRecordingEditor(editor);
  // At scale 2, INT_MAX is 2147483647 and half of it is 1073741823.5, kept as 1073741823.
  editor.ResizeFromPage(INT_MAX, INT_MAX);
  editor.SetEditorScale(2.0f);
  editor.StartEditorPage();
  EXPECT_EQ(editor.EditorWidth(), 1073741823) << "INT_MAX / 2, the half pixel cut";
  // This request is made at scale 2. At scale 1 the height becomes 600×2 = 1200, while the width,
  // whose double would pass INT_MAX, is held at INT_MAX.
  editor.ResizeFromPage(INT_MAX, 600);
  editor.SetEditorScale(1.0f);
  editor.StartEditorPage();
  EXPECT_EQ(editor.EditorWidth(), INT_MAX);
  EXPECT_EQ(editor.EditorHeight(), 1200);
}

// Above 2^24 a float skips whole pixels; a size there keeps every one across scale changes.
TEST(EditorView, SizesAboveWhatAFloatHoldsKeepEveryPixelAcrossAScaleChange) {
  ResizeRecorder editor;
  AttachRecordingEditor(editor);
  // Half of these are 50000001 and 16777219. The second is odd and above 2^24 = 16777216, where a
  // float holds only even integers, so a float step would lose it.
  editor.ResizeFromPage(100000002, 33554438);
  editor.SetEditorScale(2.0f);
  editor.StartEditorPage();
  EXPECT_EQ(editor.EditorWidth(), 50000001);
  EXPECT_EQ(editor.EditorHeight(), 16777219);
  editor.SetEditorScale(1.0f);
  editor.StartEditorPage();
  EXPECT_EQ(editor.EditorWidth(), 100000002);
  EXPECT_EQ(editor.EditorHeight(), 33554438);
}

// Injecting a new web view closes the open one and leaves none open, so the value sent reaches
// neither log. With no web view implementation at all, attaching returns nullptr.
TEST(EditorView, AnInjectedWebViewReplacesTheOpenOne) {
  ResizeRecorder editor;
  auto first = AttachRecordingEditor(editor);
  auto second = std::make_shared<bridgetest::WebViewLog>();
  editor.UseWebViewImpl(std::make_unique<bridgetest::RecordingWebView>(second));
  EXPECT_EQ(first->closes, 1) << "the old one is closed first";
  EXPECT_FALSE(editor.HasWebView());
  editor.SendControlValueToPage(1, 0.0);
  EXPECT_TRUE(first->scripts.empty());
  EXPECT_TRUE(second->scripts.empty());
  editor.UseWebViewImpl(nullptr);
  EXPECT_EQ(editor.AttachEditorView(nullptr), nullptr) << "no web view at all";
}

}  // namespace
