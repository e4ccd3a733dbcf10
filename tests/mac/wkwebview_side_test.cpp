// The macOS profile's web view side on the WebKit stand-in, with a recording engine playing the
// browser: the web view made once with its configuration and three user scripts, the attach road that
// loads the page twice at the first attach and once later, detaching that keeps the web view, page
// messages as Foundation rebuilds them, scripts dropped while loading, errors logged, and the end of
// the plug-in while attached; all through the main run loop of the test's thread.

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "framework/IWebView.h"
#include "mac/WKWebViewSide.h"
#include "platform/loop/LoopPump.h"
#include "platform/webkit/StandIn.h"
#include "platform/webkit/testing/RecordingWebKit.h"

namespace {

using namespace std::chrono_literals;
using namespace webkit;
using vorlak::mac::WKWebViewSide;
using webengine::InjectionTime;
using webengine::RecordingEngine;

bool Pump(const std::function<bool()>& done) { return vorlak::loop::PumpUntil(done, 10s); }
void Drain() {
  vorlak::loop::PumpUntil([] { return false; }, 30ms);
}

const std::string kShim = "function IPlugSendMsg(m) { webkit.messageHandlers.callback.postMessage(m); }";
const std::string kBlocker =
    "document.addEventListener('contextmenu', event => event.preventDefault());"
    "document.addEventListener('contextmenu', event => event.preventDefault());";

// The framework's side of the web view, recording what the platform side reports. Its web-view-ready
// hook shows a page through the side under test, as the editor's page loader does.
class RecordingOwner : public iplug::IWebView {
 public:
  void StartEditorPage() override {
    heard.push_back("start");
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

  WKWebViewSide* side = nullptr;
  const char* page = "<p>editor</p>";
  std::vector<std::string> heard;
  std::vector<std::thread::id> threads;
};

class WKWebViewSideTest : public ::testing::Test {
 protected:
  void SetUp() override { owner.side = side.get(); }
  void TearDown() override {
    side.reset();
    Drain();
  }

  void Attach() { ASSERT_NE(side->OpenWebView(&hostView, 0, 0, 800, 600, 1.0f), nullptr); }
  // Attaches and lets the page finish loading.
  void AttachAndLoad() {
    Attach();
    ASSERT_TRUE(Engine().SimulateNavigationCompleted(true));
    ASSERT_TRUE(Pump([&] { return !side->WebView()->isLoading(); }));
    owner.heard.clear();
  }

  RecordingEngine& Engine() { return engines.Latest(); }

  webkit::test::RecordingWebKit engines;
  NSView hostView{NSMakeRect(0, 0, 800, 600)};
  RecordingOwner owner;
  std::unique_ptr<WKWebViewSide> side = std::make_unique<WKWebViewSide>(owner);
};

TEST_F(WKWebViewSideTest, TheFirstAttachMakesTheWebViewWithItsConfigurationAndLoadsThePageTwice) {
  EXPECT_FALSE(side->HasWebView());
  void* made = side->OpenWebView(&hostView, 0, 0, 800, 600, 1.0f);
  ASSERT_NE(made, nullptr);
  ASSERT_TRUE(side->HasWebView());
  WKWebView* webView = side->WebView();
  EXPECT_EQ(made, webView);
  ASSERT_EQ(engines.Count(), 1u);

  // The three user scripts in this order, all main frame only, and the page's channel.
  const auto& scripts = Engine().DocumentScripts();
  ASSERT_EQ(scripts.size(), 3u);
  EXPECT_EQ(scripts[0].source, kShim);
  EXPECT_EQ(scripts[0].time, InjectionTime::DocumentStart);
  EXPECT_NE(scripts[1].source.find("meta.name = 'viewport'"), std::string::npos);
  EXPECT_NE(scripts[1].source.find("width=device-width, initial-scale=1.0, maximum-scale=1.0, user-scalable=no, "
                                   "shrink-to-fit=YES, viewport-fit=cover"),
            std::string::npos);
  EXPECT_EQ(scripts[1].time, InjectionTime::DocumentEnd);
  EXPECT_EQ(scripts[2].source, kBlocker);
  EXPECT_EQ(scripts[2].time, InjectionTime::DocumentEnd);
  for (const auto& s : scripts) EXPECT_TRUE(s.mainFrameOnly);
  EXPECT_EQ(Engine().Channel().path, "webkit.messageHandlers.callback.postMessage");

  // Configuration, preferences and the web view's own settings.
  auto content = side->Configuration()->userContentController();
  EXPECT_EQ(content->handlerNames(), std::vector<std::string>{"callback"});
  EXPECT_EQ(side->Configuration()->preferences()->valueForKey("canvasUsesAcceleratedDrawing").kind(),
            foundation::Value::Kind::Boolean);
  EXPECT_TRUE(webView->valueForKey("drawsBackground").isNil()) << "an opaque editor draws its background";
  EXPECT_FALSE(webView->allowsMagnification());
  EXPECT_NE(webView->navigationDelegate(), nullptr);
  EXPECT_EQ(webView->pageZoom(), 1.0);

  // Host view > container > web view, each at 0, 0, 800, 600.
  ASSERT_EQ(hostView.subviews().size(), 1u);
  EXPECT_EQ(hostView.subviews()[0], side->Container());
  EXPECT_EQ(webView->superview(), side->Container());
  EXPECT_EQ(side->Container()->frame(), NSMakeRect(0, 0, 800, 600));
  EXPECT_EQ(webView->frame(), NSMakeRect(0, 0, 800, 600));

  // The page twice: the opening's load, then the attach's, which replaces it.
  EXPECT_EQ(owner.heard, (std::vector<std::string>{"start", "start"}));
  EXPECT_EQ(Engine().Documents(), (std::vector<std::string>{"<p>editor</p>", "<p>editor</p>"}));
  ASSERT_TRUE(Engine().SimulateNavigationCompleted(true));
  ASSERT_TRUE(Pump([&] { return owner.heard.size() == 3; }));
  Drain();
  EXPECT_EQ(owner.heard.back(), "navigation ok") << "the replaced load is not reported as loaded";
  EXPECT_EQ(owner.heard.size(), 3u);
  EXPECT_EQ(owner.threads.back(), std::this_thread::get_id());
}

TEST_F(WKWebViewSideTest, DetachingKeepsTheWebViewAndALaterAttachLoadsThePageOnce) {
  AttachAndLoad();
  WKWebView* webView = side->WebView();
  side->CloseWebView();
  EXPECT_TRUE(hostView.subviews().empty());
  EXPECT_TRUE(side->HasWebView()) << "the web view stays for the next attach";
  EXPECT_EQ(Engine().CloseCount(), 0);
  // Scripts still run in the detached page.
  side->EvaluateJavaScript("SPVFD(0, 0.500000)", {});
  EXPECT_EQ(Engine().ExecutedScripts().back(), "SPVFD(0, 0.500000)");

  NSView otherHost(NSMakeRect(0, 0, 800, 600));
  ASSERT_EQ(side->OpenWebView(&otherHost, 0, 0, 800, 600, 1.0f), webView);
  EXPECT_EQ(engines.Count(), 1u);
  EXPECT_EQ(Engine().DocumentScripts().size(), 3u) << "no second user script";
  EXPECT_EQ(side->Configuration()->userContentController()->handlerNames().size(), 1u) << "no second handler";
  EXPECT_EQ(otherHost.subviews().size(), 1u);
  EXPECT_EQ(owner.heard, std::vector<std::string>{"start"});
  EXPECT_EQ(Engine().Documents().size(), 3u);
  ASSERT_TRUE(Engine().SimulateNavigationCompleted(true));
  ASSERT_TRUE(Pump([&] { return owner.heard.size() == 2; }));
  EXPECT_EQ(owner.heard.back(), "navigation ok");
  side->CloseWebView();
}

TEST_F(WKWebViewSideTest, OpeningTheWebViewASecondTimeReturnsTheFirst) {
  Attach();
  WKWebView* first = side->WebView();
  owner.heard.clear();
  EXPECT_EQ(side->OpenWebViewIn(side->Container(), 0, 0, 800, 600), first);
  EXPECT_TRUE(owner.heard.empty()) << "nothing else is done";
  EXPECT_EQ(engines.Count(), 1u);
  EXPECT_EQ(Engine().DocumentScripts().size(), 3u);
}

TEST_F(WKWebViewSideTest, PageMessagesArriveAsPrettyPrintedJsonAndOnlyObjectsOrArrays) {
  AttachAndLoad();
  const struct {
    const char* posted;
    const char* heard;  // null: dropped
  } cases[] = {
      {R"({"msg":"SPVFUI","paramIdx":3,"value":0.5})",
       "message {\n  \"msg\": \"SPVFUI\",\n  \"paramIdx\": 3,\n  \"value\": 0.5\n}"},
      {R"({"msg":"SAMFUI","msgTag":102,"ctrlTag":-1,"data":"a/b="})",
       "message {\n  \"ctrlTag\": -1,\n  \"data\": \"a\\/b=\",\n  \"msg\": \"SAMFUI\",\n  \"msgTag\": 102\n}"},
      {R"([1,2])", "message [\n  1,\n  2\n]"},
      {R"("a plain string")", nullptr},
      {"3", nullptr},
      {"null", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.posted);
    owner.heard.clear();
    Engine().SimulatePost(c.posted);
    Drain();
    if (c.heard) {
      EXPECT_EQ(owner.heard, std::vector<std::string>{c.heard});
    } else {
      EXPECT_TRUE(owner.heard.empty());
    }
  }
}

// A page message is a flat object. A body nested deeper than any message is dropped before it is
// written out as text, however deep: the writing must not take the thread's stack level by level.
TEST_F(WKWebViewSideTest, DeeplyNestedBodiesAreDropped) {
  AttachAndLoad();
  const auto nested = [](size_t depth, const std::string& inner) {
    std::string text;
    for (size_t i = 0; i < depth; ++i) text += (i % 2 ? "[" : "{\"x\":");
    text += inner;
    for (size_t i = depth; i > 0; --i) text += ((i - 1) % 2 ? "]" : "}");
    return text;
  };
  for (size_t depth : {size_t{70000}, size_t{1000000}}) {
    SCOPED_TRACE(depth);
    owner.heard.clear();
    Engine().SimulatePost(nested(depth, "1"));
    Drain();
    EXPECT_TRUE(owner.heard.empty());
  }
  // Shallow enough: a message with nesting of its own still arrives.
  owner.heard.clear();
  Engine().SimulatePost(R"({"msg":"BPCFUI","paramIdx":0,"extra":)" + nested(8, "1") + "}");
  Drain();
  ASSERT_EQ(owner.heard.size(), 1u);
  EXPECT_EQ(owner.heard[0].rfind("message {\n", 0), 0u) << owner.heard[0];

  // The channel stays open: the next message arrives as ever.
  owner.heard.clear();
  Engine().SimulatePost(R"({"msg":"EPCFUI","paramIdx":1})");
  Drain();
  EXPECT_EQ(owner.heard, std::vector<std::string>{"message {\n  \"msg\": \"EPCFUI\",\n  \"paramIdx\": 1\n}"});
}

TEST_F(WKWebViewSideTest, ScriptsWhileLoadingAreDroppedAndErrorsLogged) {
  EXPECT_NO_FATAL_FAILURE(side->EvaluateJavaScript("SPVFD(0, 0.5)", {})) << "no web view yet";
  Attach();
  side->EvaluateJavaScript("SCVFD(1, -12.000000)", {});
  EXPECT_TRUE(Engine().ExecutedScripts().empty()) << "the page is loading";
  ASSERT_TRUE(Engine().SimulateNavigationCompleted(true));
  ASSERT_TRUE(Pump([&] { return !side->WebView()->isLoading(); }));

  std::vector<std::string> results;
  side->EvaluateJavaScript("SCVFD(1, -12.000000)", {});
  side->EvaluateJavaScript("1 + 1", [&](const char* json) { results.push_back(json); });
  side->EvaluateJavaScript("'text'", [&](const char* json) { results.push_back(json); });
  side->EvaluateJavaScript("SPVFD(", [&](const char* json) { results.push_back(json); });
  // A script cut inside a character is no text: dropped and logged.
  side->EvaluateJavaScript("SAMFD(200, 5, \"\xC3", {});
  EXPECT_EQ(Engine().ExecutedScripts(),
            (std::vector<std::string>{"SCVFD(1, -12.000000)", "1 + 1", "'text'", "SPVFD("}));

  testing::internal::CaptureStderr();
  Engine().SimulateScriptResult("null");
  Engine().SimulateScriptResult("2");
  Engine().SimulateScriptResult("\"text\"");
  Engine().SimulateScriptError("SyntaxError: Unexpected end of input");
  Drain();
  side->EvaluateJavaScript("SAMFD(200, 5, \"\xC3", {});
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(results, (std::vector<std::string>{"2", "\"text\""})) << "results as JSON text; none for the error";
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(log.substr(start, end - start));
  ASSERT_EQ(lines.size(), 2u) << log;
  EXPECT_NE(lines[0].find("] Error Error Domain=WKErrorDomain Code=4"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("SyntaxError"), std::string::npos);
  EXPECT_NE(lines[1].find("] Error Error Domain=NSCocoaErrorDomain"), std::string::npos) << lines[1];
}

TEST_F(WKWebViewSideTest, AFailedLoadIsNotReportedAsLoaded) {
  Attach();
  owner.heard.clear();
  ASSERT_TRUE(Engine().SimulateNavigationCompleted(false));
  Drain();
  EXPECT_TRUE(owner.heard.empty());
}

TEST_F(WKWebViewSideTest, ThePagesOwnReloadIsANavigationToo) {
  AttachAndLoad();
  // The page reloads itself (location.reload()): WebKit tells the navigation delegate of it as of any
  // main-frame navigation, and the editor's open sequence runs again for the new document.
  Engine().SimulatePageNavigationCompleted(true);
  ASSERT_TRUE(Pump([&] { return owner.heard.size() == 1; }));
  EXPECT_EQ(owner.heard, std::vector<std::string>{"navigation ok"});
  Engine().SimulatePageNavigationCompleted(false);
  Drain();
  EXPECT_EQ(owner.heard.size(), 1u) << "a failed one is not reported as loaded";
}

TEST_F(WKWebViewSideTest, AParentThatIsNoViewIsRefused) {
  int notAView = 0;
  EXPECT_EQ(side->OpenWebView(&notAView, 0, 0, 800, 600, 1.0f), nullptr);
  EXPECT_EQ(side->OpenWebView(nullptr, 0, 0, 800, 600, 1.0f), nullptr);
  EXPECT_FALSE(side->HasWebView());
  EXPECT_EQ(engines.Count(), 0u);
  EXPECT_TRUE(owner.heard.empty());
}

TEST_F(WKWebViewSideTest, ThePluginGoingWhileAttachedLeavesTheHostsViewAndHearsNothingMore) {
  Attach();
  const webengine::Dispatcher post = engines.LatestDispatcher();
  Engine().SimulatePost(R"({"msg":"BPCFUI","paramIdx":0})");
  side.reset();
  EXPECT_TRUE(hostView.subviews().empty());
  EXPECT_TRUE(standin::OpenWebViews().empty());
  Drain();
  EXPECT_EQ(owner.heard, (std::vector<std::string>{"start", "start"})) << "the post under way is not delivered";
}

TEST_F(WKWebViewSideTest, ResizingMovesContainerAndWebView) {
  Attach();
  side->SetWebViewBounds(0, 0, 1000, 750, 1.0f);
  EXPECT_EQ(side->Container()->frame(), NSMakeRect(0, 0, 1000, 750));
  EXPECT_EQ(side->WebView()->frame(), NSMakeRect(0, 0, 1000, 750));
  EXPECT_EQ(Engine().BoundsHistory().back(), (RecordingEngine::Bounds{0, 0, 1000, 750}));
}

// A page may ask for any size an int holds. The widest becomes 2^31 as a float, one beyond the int
// range: the web view's engine gets the widest size an int holds, never a size that wrapped round.
TEST_F(WKWebViewSideTest, TheWidestSizesReachTheEngineHeldAtTheIntRange) {
  const struct {
    float width, height;
    RecordingEngine::Bounds expected;
  } cases[] = {
      {static_cast<float>(INT_MAX), 600, {0, 0, INT_MAX, 600}},
      {800, static_cast<float>(INT_MAX), {0, 0, 800, INT_MAX}},
      {3.4e38f, 3.4e38f, {0, 0, INT_MAX, INT_MAX}},
      {2147483520.0f, 600, {0, 0, 2147483520, 600}},
  };
  Attach();
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    side->SetWebViewBounds(0, 0, c.width, c.height, 1.0f);
    EXPECT_EQ(Engine().BoundsHistory().back(), c.expected);
  }
  side->SetWebViewBounds(0, 0, 1000, 750, 1.0f);
  EXPECT_EQ(Engine().BoundsHistory().back(), (RecordingEngine::Bounds{0, 0, 1000, 750}));
}

}  // namespace
