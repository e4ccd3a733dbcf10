// The Windows profile's web view side on the WebView2 stand-in, with a recording engine playing the
// browser: opening, configuring the controller, scripts with their UTF-16 limit, page messages,
// navigations, bounds, closing and reopening, all through the message loop of the test's thread.

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "framework/WebViewEditorDelegate.h"
#include "platform/loop/LoopPump.h"
#include "platform/webview2/StandIn.h"
#include "platform/webview2/testing/RecordingWebViews.h"
#include "win/WebView2Side.h"

namespace {

using namespace std::chrono_literals;
using namespace webview2;
using vorlak::win::WebView2Side;
using webengine::RecordingEngine;

// The longest any single wait may take before a test gives up on something that should arrive
// through the loop.
constexpr auto kPatience = 10s;
// Runs the thread's message loop until `done` holds or the patience runs out, and returns whether
// it held.
bool Pump(const std::function<bool()>& done) { return vorlak::loop::PumpUntil(done, kPatience); }
// The condition never holds, so the loop runs for the whole 30 ms, and the callbacks that become
// ready in that time run before the test goes on.
void Drain() {
  vorlak::loop::PumpUntil([] { return false; }, 30ms);
}

// The expected document scripts, compared byte for byte with what the side injects at document
// start.
const std::string kShim = "function IPlugSendMsg(m) {window.chrome.webview.postMessage(m)};";
const std::string kBlocker =
    "document.addEventListener('contextmenu', event => event.preventDefault());"
    "document.addEventListener('contextmenu', event => event.preventDefault());";

// The framework's side of the web view, recording what the platform side reports. Its web-view-ready
// hook shows a page through the side under test, as the editor's page loader does.
class RecordingOwner : public iplug::IWebView {
 public:
  // Records the call and its thread. It takes the bounds history at this moment, so a test can see
  // what bounds the controller had before the page started. Then it shows `page` through the side,
  // unless either is null.
  void StartEditorPage() override {
    heard.push_back("start");
    threads.push_back(std::this_thread::get_id());
    // Before the first engine exists there is no history to take, and boundsAtStart stays empty.
    if (engines && engines->Count()) boundsAtStart = engines->Latest().BoundsHistory();
    if (side && page) side->ShowPageFromText(page);
  }
  void OnMessageFromWebView(const char* json) override {
    heard.push_back(std::string("message ") + json);
    threads.push_back(std::this_thread::get_id());
  }
  void HandleNavigationCompleted(bool success) override {
    heard.push_back(success ? "navigation ok" : "navigation failed");
    threads.push_back(std::this_thread::get_id());
  }

  WebView2Side* side = nullptr;
  const char* page = "<p>editor</p>";
  const webview2::test::RecordingWebViews* engines = nullptr;
  std::vector<std::string> heard;
  std::vector<std::thread::id> threads;
  std::vector<RecordingEngine::Bounds> boundsAtStart;
};

// `engines` is declared before `owner` and `side`, so it is destroyed after them. `side` is
// destroyed before the owner it refers to.
class WebView2SideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A message window whose handler returns 0 for every message. It serves as the parent the web
    // view is opened in.
    parent = winloop::CreateMessageWindow(
        [](winloop::HWND, winloop::UINT, winloop::WPARAM, winloop::LPARAM) -> winloop::LRESULT { return 0; }, nullptr);
    owner.side = &side;
    owner.engines = &engines;
  }
  // Closing and draining before the window is destroyed lets pending completions run while their
  // parent still exists.
  void TearDown() override {
    side.CloseWebView();
    Drain();
    winloop::DestroyWindow(parent);
  }

  // Opens at the editor's size and waits for the controller to be configured.
  void OpenAndWait(float scale = 1.0f) {
    // A successful open returns the parent handle. The web view itself arrives only later, through
    // the loop.
    ASSERT_EQ(side.OpenWebView(parent, 0, 0, 800, 600, scale), parent);
    ASSERT_TRUE(Pump([&] { return side.HasWebView(); }));
  }

  RecordingEngine& Engine() { return engines.Latest(); }

  webview2::test::RecordingWebViews engines;
  winloop::HWND parent = nullptr;
  RecordingOwner owner;
  WebView2Side side{owner};
};

TEST_F(WebView2SideTest, OpeningConfiguresTheControllerThenStartsThePage) {
  ASSERT_EQ(side.OpenWebView(parent, 0, 0, 800, 600, 1.0f), parent);
  EXPECT_FALSE(side.HasWebView()) << "the web view arrives later, through the loop";
  EXPECT_TRUE(owner.heard.empty());
  // The owner's first word, "start", comes once the controller is configured and the page begins.
  ASSERT_TRUE(Pump([&] { return !owner.heard.empty(); }));
  ASSERT_TRUE(side.HasWebView());

  // The two document scripts, in this order, before any document.
  const auto& scripts = Engine().DocumentScripts();
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[0].source, kShim);
  EXPECT_EQ(scripts[1].source, kBlocker);
  for (const auto& s : scripts) EXPECT_EQ(s.time, webengine::InjectionTime::DocumentStart);

  // Scripts, script dialogs, web messages and default context menus stay on, and developer tools
  // are off.
  ComPtr<ICoreWebView2Settings> settings;
  ASSERT_EQ(side.WebView()->get_Settings(settings.ReleaseAndGetAddressOf()), S_OK);
  BOOL v = FALSE;
  settings->get_IsScriptEnabled(&v);
  EXPECT_EQ(v, TRUE);
  settings->get_AreDefaultScriptDialogsEnabled(&v);
  EXPECT_EQ(v, TRUE);
  settings->get_IsWebMessageEnabled(&v);
  EXPECT_EQ(v, TRUE);
  settings->get_AreDefaultContextMenusEnabled(&v);
  EXPECT_EQ(v, TRUE);
  settings->get_AreDevToolsEnabled(&v);
  EXPECT_EQ(v, FALSE);

  // The bounds were set before the page started, and the page was shown once.
  EXPECT_EQ(owner.heard, std::vector<std::string>{"start"});
  // The snapshot taken in StartEditorPage holds exactly one entry, so the bounds were set once, at
  // 800x600, before the page was shown.
  EXPECT_EQ(owner.boundsAtStart, (std::vector<RecordingEngine::Bounds>{{0, 0, 800, 600}}));
  EXPECT_EQ(Engine().Documents(), std::vector<std::string>{"<p>editor</p>"});
  RECT bounds{};
  side.Controller()->get_Bounds(&bounds);
  EXPECT_EQ(bounds, (RECT{0, 0, 800, 600}));
}

TEST_F(WebView2SideTest, BoundsAreScaledAndCutToWholePixels) {
  const struct {
    float x, y, width, height, scale;
    RECT expected;
  } cases[] = {
      {0, 0, 800, 600, 1.0f, {0, 0, 800, 600}},
      {0, 0, 800, 600, 1.5f, {0, 0, 1200, 900}},
      {10, 20, 800, 600, 1.5f, {15, 30, 1215, 930}},
      {0, 0, 800.9f, 600.7f, 1.0f, {0, 0, 800, 600}},
      {0, 0, 533.3f, 400.2f, 1.25f, {0, 0, 666, 500}},
      // A page may ask for any size an int holds; the widest is 2^31 as a float, and scaled it is
      // wider still: held at the widest a LONG holds, never wrapped round.
      {0, 0, static_cast<float>(INT_MAX), 600, 1.0f, {0, 0, INT_MAX, 600}},
      {0, 0, 800, static_cast<float>(INT_MAX), 1.0f, {0, 0, 800, INT_MAX}},
      {0, 0, 2e9f, 2e9f, 1.5f, {0, 0, INT_MAX, INT_MAX}},
      {0, 0, 3.4e38f, 3.4e38f, 2.0f, {0, 0, INT_MAX, INT_MAX}},
  };
  // Each case opens again over the open web view. The engine's last bounds are given as position
  // and size, while the controller's RECT holds the right and bottom edges.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " at " << c.scale);
    ASSERT_EQ(side.OpenWebView(parent, c.x, c.y, c.width, c.height, c.scale), parent);
    ASSERT_TRUE(Pump([&] { return side.HasWebView(); }));
    RECT bounds{};
    side.Controller()->get_Bounds(&bounds);
    EXPECT_EQ(bounds, c.expected);
    EXPECT_EQ(Engine().BoundsHistory().back(),
              (RecordingEngine::Bounds{c.expected.left, c.expected.top, c.expected.right - c.expected.left,
                                       c.expected.bottom - c.expected.top}));
    // The same sizes when the editor resizes an open web view.
    side.SetWebViewBounds(0, 0, 10, 10, 1.0f);
    // Going to 10x10 first means this call has to change the bounds, not merely leave them where
    // the open put them.
    side.SetWebViewBounds(c.x, c.y, c.width, c.height, c.scale);
    side.Controller()->get_Bounds(&bounds);
    EXPECT_EQ(bounds, c.expected);
  }
}

// Scripts, pages and bounds sent before any open, and a script sent between the open and the
// controller's arrival, all reach no engine.
TEST_F(WebView2SideTest, ScriptsGoNowhereWithoutAWebView) {
  side.EvaluateJavaScript("SPVFD(0, 0.500000)", {});
  side.ShowPageFromText("<p></p>");
  side.SetWebViewBounds(0, 0, 10, 10, 1.0f);
  // Opening again while the first open is still on its way: OpenAndWait below makes a second open,
  // and the engine checked is the latest one.
  ASSERT_EQ(side.OpenWebView(parent, 0, 0, 800, 600, 1.0f), parent);
  // The controller has not come yet.
  side.EvaluateJavaScript("SPVFD(1, 0.500000)", {});
  OpenAndWait();
  EXPECT_TRUE(Engine().ExecutedScripts().empty());
  side.EvaluateJavaScript("SPVFD(2, 0.500000)", {});
  EXPECT_EQ(Engine().ExecutedScripts(), std::vector<std::string>{"SPVFD(2, 0.500000)"});
}

// The limit is 1,048,576 UTF-16 units including the terminator. 1,048,575 'a's plus the terminator
// come to exactly that and run, while one 'a' more does not. 524,287 four-byte characters are
// 1,048,574 units, 1,048,575 with the terminator, so they run.
TEST_F(WebView2SideTest, TheScriptLimitCountsUtf16UnitsWithTheTerminator) {
  OpenAndWait();
  const std::string euro = "\xe2\x82\xac";      // one unit, three bytes
  const std::string grin = "\xf0\x9f\x98\x80";  // two units, four bytes
  auto repeat = [](const std::string& s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
  };
  const struct {
    const char* name;
    std::string script;
    bool runs;
  } cases[] = {
      {"1,048,575 ASCII bytes", std::string(1048575, 'a'), true},
      {"1,048,576 ASCII bytes", std::string(1048576, 'a'), false},
      {"1,048,575 three-byte characters (one unit each)", repeat(euro, 1048575), true},
      {"1,048,576 three-byte characters", repeat(euro, 1048576), false},
      {"524,287 four-byte characters (two units each, 1,048,575 units)", repeat(grin, 524287), true},
      {"524,288 four-byte characters (1,048,577 units)", repeat(grin, 524288), false},
      {"ill-formed UTF-8", "SPVFD(0, 0.5)\xff", false},
      {"a cut sequence at the end", "abc\xe2\x82", false},
      {"an encoded surrogate", "\xed\xa0\x80", false},
      {"empty", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = Engine().ExecutedScripts().size();
    side.EvaluateJavaScript(c.script.c_str(), {});
    // A refused script is not dropped: the engine still receives a call, with the empty script in
    // its place.
    ASSERT_EQ(Engine().ExecutedScripts().size(), before + 1) << "ExecuteScript is called either way";
    const std::string& reached = Engine().ExecutedScripts().back();
    if (c.runs)
      EXPECT_TRUE(reached == c.script) << "the script arrives unchanged";
    else
      EXPECT_EQ(reached, "") << "the empty script takes its place";
  }
}

// Only the first two scripts have completions, so the third result, "null", reaches nobody.
// Results arrive only through the loop, in the order the scripts were sent, with the UTF-8 bytes
// of "café" unchanged.
TEST_F(WebView2SideTest, TheCallersCompletionGetsTheResultAsUtf8) {
  OpenAndWait();
  std::vector<std::string> results;
  side.EvaluateJavaScript("document.title", [&](const char* json) { results.emplace_back(json); });
  side.EvaluateJavaScript("1 + 2", [&](const char* json) { results.emplace_back(json); });
  side.EvaluateJavaScript("SPVFD(0, 0.500000)", {});
  Engine().SimulateScriptResult("\"caf\xc3\xa9\"");
  Engine().SimulateScriptResult("3");
  Engine().SimulateScriptResult("null");
  // The simulated results are delivered through the loop, so nothing has arrived before it is
  // pumped.
  EXPECT_TRUE(results.empty());
  ASSERT_TRUE(Pump([&] { return results.size() == 2; }));
  EXPECT_EQ(results, (std::vector<std::string>{"\"caf\xc3\xa9\"", "3"}));
}

// Three messages and one navigation, plus the earlier "start", make five entries. Each is posted
// from the engine and handed to the owner through the loop.
TEST_F(WebView2SideTest, PageMessagesAndNavigationsReachTheOwnerOnTheUiThread) {
  OpenAndWait();
  Engine().SimulatePost(R"({"msg":"SPVFUI","paramIdx":0,"value":0.25})");
  Engine().SimulatePost(R"({"msg":"SAMFUI","msgTag":102,"ctrlTag":-1,"data":"w6k="})");
  Engine().SimulatePost("\"caf\xc3\xa9\"");
  Engine().SimulateNavigationCompleted(true);
  ASSERT_TRUE(Pump([&] { return owner.heard.size() == 5; }));
  EXPECT_EQ(owner.heard, (std::vector<std::string>{
                             "start",
                             R"(message {"msg":"SPVFUI","paramIdx":0,"value":0.25})",
                             R"(message {"msg":"SAMFUI","msgTag":102,"ctrlTag":-1,"data":"w6k="})",
                             "message \"caf\xc3\xa9\"",
                             "navigation ok",
                         }));
  // Every owner callback, "start" included, ran on the test's thread, the one pumping the loop.
  for (auto id : owner.threads) EXPECT_EQ(id, std::this_thread::get_id());

  side.ShowPageFromText("<p>again</p>");
  Engine().SimulateNavigationCompleted(false);
  ASSERT_TRUE(Pump([&] { return owner.heard.size() == 6; }));
  EXPECT_EQ(owner.heard.back(), "navigation failed");
}

// Navigations the page starts itself go to the owner the same way as those the side starts,
// failures included.
TEST_F(WebView2SideTest, ThePagesOwnReloadIsANavigationToo) {
  OpenAndWait();
  Engine().SimulateNavigationCompleted(true);
  ASSERT_TRUE(Pump([&] { return owner.heard.size() == 2; }));
  // The page reloads itself (location.reload()): WebView2 reports that navigation as well, and the
  // editor's open sequence runs again for the new document.
  Engine().SimulatePageNavigationCompleted(true);
  Engine().SimulatePageNavigationCompleted(false);
  ASSERT_TRUE(Pump([&] { return owner.heard.size() == 4; }));
  EXPECT_EQ(owner.heard, (std::vector<std::string>{"start", "navigation ok", "navigation ok", "navigation failed"}));
}

// The page ends on a cut two-byte sequence, so it cannot be converted and an empty document is
// shown in its place. A well-formed page shown later arrives unchanged.
TEST_F(WebView2SideTest, APageThatDoesNotConvertShowsEmpty) {
  owner.page = "<p>\xc3</p>";
  OpenAndWait();
  EXPECT_EQ(Engine().Documents(), std::vector<std::string>{""});
  side.ShowPageFromText("<p>caf\xc3\xa9</p>");
  EXPECT_EQ(Engine().Documents().back(), "<p>caf\xc3\xa9</p>");
}

// The bounds history holds only 1000x750: the size set before the controller came replaces the
// 800x600 of the open, and is not applied on top of it.
TEST_F(WebView2SideTest, BoundsFollowTheEditorAndWaitForTheController) {
  ASSERT_EQ(side.OpenWebView(parent, 0, 0, 800, 600, 1.0f), parent);
  // A resize before the controller came is what the controller starts with.
  side.SetWebViewBounds(0, 0, 1000, 750, 1.0f);
  ASSERT_TRUE(Pump([&] { return side.HasWebView(); }));
  EXPECT_EQ(Engine().BoundsHistory(), (std::vector<RecordingEngine::Bounds>{{0, 0, 1000, 750}}));
  // 400.5 x 2 = 801, and 300.9 x 2 = 601.8, which is cut to 601.
  side.SetWebViewBounds(0, 0, 400.5f, 300.9f, 2.0f);
  EXPECT_EQ(Engine().BoundsHistory().back(), (RecordingEngine::Bounds{0, 0, 801, 601}));
}

TEST_F(WebView2SideTest, ClosingReleasesTheWebViewAndReopeningMakesAFreshOne) {
  OpenAndWait();
  // Held here so that its engine can still be looked at once the side has let go.
  ComPtr<ICoreWebView2Controller> first(side.Controller());
  RecordingEngine& firstEngine = Engine();
  side.CloseWebView();
  EXPECT_FALSE(side.HasWebView());
  EXPECT_EQ(side.Controller(), nullptr);
  EXPECT_EQ(firstEngine.CloseCount(), 1);
  RECT r{};
  // A call through a held reference fails with ERROR_INVALID_STATE, so the side closed the
  // controller instead of only dropping its reference.
  EXPECT_EQ(first->get_Bounds(&r), HRESULT_FROM_WIN32(ERROR_INVALID_STATE)) << "closed, not merely released";

  OpenAndWait();
  EXPECT_EQ(engines.Count(), 2u);
  EXPECT_NE(side.Controller(), first.Get());
  EXPECT_EQ(Engine().Documents(), std::vector<std::string>{"<p>editor</p>"});
  // The reopened web view gets the page again, and the owner hears a second "start".
  EXPECT_EQ(owner.heard, (std::vector<std::string>{"start", "start"}));

  // Opening while open closes the open one first.
  ComPtr<ICoreWebView2Controller> second(side.Controller());
  RecordingEngine& secondEngine = Engine();
  OpenAndWait();
  EXPECT_EQ(secondEngine.CloseCount(), 1);
  EXPECT_EQ(engines.Count(), 3u);
  EXPECT_EQ(standin::OpenWebViews().size(), 1u);
}

// The close comes before the environment does, so no engine is ever asked for and the owner hears
// nothing.
TEST_F(WebView2SideTest, AnEditorClosedBeforeItsEnvironmentCameAsksForNoWebView) {
  ASSERT_EQ(side.OpenWebView(parent, 0, 0, 800, 600, 1.0f), parent);
  side.CloseWebView();
  Drain();
  EXPECT_FALSE(side.HasWebView());
  EXPECT_TRUE(owner.heard.empty());
  EXPECT_EQ(engines.Count(), 0u);
}

TEST_F(WebView2SideTest, AWebViewThatArrivesAfterTheEditorClosedIsClosedAtOnce) {
  ASSERT_EQ(side.OpenWebView(parent, 0, 0, 800, 600, 1.0f), parent);
  // The environment came and the controller was asked for; its completion is still on the way.
  ASSERT_TRUE(Pump([&] { return engines.Count() == 1; }));
  ASSERT_FALSE(side.HasWebView());
  EXPECT_EQ(standin::OpenWebViews().size(), 1u);
  side.CloseWebView();
  Drain();
  EXPECT_FALSE(side.HasWebView());
  EXPECT_TRUE(owner.heard.empty());
  EXPECT_TRUE(standin::OpenWebViews().empty());
}

// The first open's web view is dropped. Only one "start" is heard, one web view stays open, and
// its bounds history holds only the second open's 640x480.
TEST_F(WebView2SideTest, AnEditorOpenedTwiceQuicklyKeepsOnlyTheSecondWebView) {
  ASSERT_EQ(side.OpenWebView(parent, 0, 0, 800, 600, 1.0f), parent);
  ASSERT_EQ(side.OpenWebView(parent, 0, 0, 640, 480, 1.0f), parent);
  ASSERT_TRUE(Pump([&] { return side.HasWebView(); }));
  Drain();
  EXPECT_EQ(owner.heard, std::vector<std::string>{"start"});
  EXPECT_EQ(standin::OpenWebViews().size(), 1u);
  EXPECT_EQ(Engine().BoundsHistory(), (std::vector<RecordingEngine::Bounds>{{0, 0, 640, 480}}));
}

// With the configured browser path missing, the open returns nullptr. A script sent afterwards
// reaches nobody, and the owner hears nothing.
TEST_F(WebView2SideTest, NoBrowserMeansNoWebViewAndNoComplaint) {
  standin::EngineSettings settings;
  settings.browserPath = "/nonexistent/chromium";
  standin::Configure(settings);
  EXPECT_EQ(side.OpenWebView(parent, 0, 0, 800, 600, 1.0f), nullptr);
  Drain();
  EXPECT_FALSE(side.HasWebView());
  side.EvaluateJavaScript("SPVFD(0, 0.500000)", {});
  EXPECT_TRUE(owner.heard.empty());
}

// The engine is refused, so the open still returns the parent, but no web view follows and the
// owner is never called.
TEST_F(WebView2SideTest, AControllerThatCannotBeMadeLeavesTheEditorWithoutAWebView) {
  engines.RefuseEngines();
  ASSERT_EQ(side.OpenWebView(parent, 0, 0, 800, 600, 1.0f), parent);
  Drain();
  EXPECT_FALSE(side.HasWebView());
  EXPECT_TRUE(owner.heard.empty());
}

// The side and its owner both go out of scope while creation is pending. The drain then lets the
// pending completions run, and afterwards no web view may be left open.
TEST_F(WebView2SideTest, ASideDestroyedWhileItsWebViewIsOnTheWayHearsNothing) {
  {
    RecordingOwner other;
    WebView2Side doomed(other);
    ASSERT_EQ(doomed.OpenWebView(parent, 0, 0, 800, 600, 1.0f), parent);
  }
  Drain();
  EXPECT_TRUE(standin::OpenWebViews().empty());
}

// The framework's editor delegate on this side: attaching loads the page into a new web view, a
// finished navigation sends every description and value, and detaching releases the web view.
class TwoParamEditor : public iplug::WebViewEditorDelegate {
 public:
  // As values normalised to their ranges: param 0 is (-24 + 60) / 60 = 0.6 and param 1 is (0 + 24)
  // / 48 = 0.5. These are the 0.600000 and 0.500000 that the page is sent.
  TwoParamEditor() : WebViewEditorDelegate(2, 800, 600) {
    GetParam(0)->DefineNumber("input", -24.0, -60.0, 0.0, 0.1);
    GetParam(1)->DefineNumber("output", 0.0, -24.0, 24.0, 0.1);
    // Counts the loads, so a test can see that each attach shows the page exactly once.
    pageLoader = [this] {
      ++loads;
      ShowPageFromText("<p>editor</p>");
    };
  }
  int loads = 0;
};

TEST_F(WebView2SideTest, TheEditorDelegatesRoadOverThisSide) {
  TwoParamEditor editor;
  editor.AttachEditorView(parent);
  ASSERT_TRUE(Pump([&] { return editor.HasWebView(); }));
  EXPECT_EQ(editor.loads, 1);
  RecordingEngine& engine = Engine();
  EXPECT_EQ(engine.Documents(), std::vector<std::string>{"<p>editor</p>"});
  engine.SimulateNavigationCompleted(true);
  ASSERT_TRUE(Pump([&] { return engine.ExecutedScripts().size() >= 4; }));
  const auto& scripts = engine.ExecutedScripts();
  // rfind with position 0 tests for a prefix. Each parameter's description is sent before any
  // value, in parameter order.
  EXPECT_EQ(scripts[0].rfind("SCMFD(0, -1, ", 0), 0u);
  EXPECT_EQ(scripts[1].rfind("SCMFD(1, -1, ", 0), 0u);
  EXPECT_EQ(scripts[2], "SPVFD(0, 0.600000)");
  EXPECT_EQ(scripts[3], "SPVFD(1, 0.500000)");

  // The engine went with its web view: the stand-in's list tells that it closed.
  editor.DetachEditorView();
  EXPECT_FALSE(editor.HasWebView());
  EXPECT_TRUE(standin::OpenWebViews().empty());
  // A value sent while no web view exists. The reattach that follows must still load the page once
  // more and make a second engine.
  editor.SendParameterValueToPage(0, 0.5);
  editor.AttachEditorView(parent);
  ASSERT_TRUE(Pump([&] { return editor.HasWebView(); }));
  EXPECT_EQ(editor.loads, 2);
  EXPECT_EQ(engines.Count(), 2u);
  editor.DetachEditorView();
}

}  // namespace
