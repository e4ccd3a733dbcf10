// Our WebKit over a recording engine: views, the configuration a web view takes, page messages as
// Foundation objects, navigations and their delegate, script results and errors, the main thread and
// its run loop, and what a host observes.

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/loop/LoopPump.h"
#include "platform/webkit/StandIn.h"
#include "platform/webkit/WebKit.h"
#include "platform/webkit/testing/RecordingWebKit.h"

namespace {

using namespace std::chrono_literals;
using namespace webkit;
using foundation::NSJSONSerialization;
using webengine::RecordingEngine;

// Waits up to 10 seconds for done(); the recording engine answers only when the test makes it.
bool Pump(const std::function<bool()>& done) { return vorlak::loop::PumpUntil(done, 10s); }
// Runs the loop for 30 milliseconds with a condition that never holds, so whatever was queued by
// then runs; tests use it before checking that nothing arrived.
void Drain() {
  vorlak::loop::PumpUntil([] { return false; }, 30ms);
}

// Keeps, per message, the channel name, body and thread it arrived on, and the navigation pointers
// handed to the delegate, so tests can compare them with what loadHTMLString_baseURL returned.
struct Heard final : WKScriptMessageHandler, WKNavigationDelegate {
  void userContentController_didReceiveScriptMessage(WKUserContentController*, const WKScriptMessage& m) override {
    names.push_back(m.name().UTF8String());
    bodies.push_back(m.body());
    threads.push_back(std::this_thread::get_id());
  }
  void webView_didFinishNavigation(WKWebView*, const WKNavigation* n) override { finished.push_back(n); }
  void webView_didFailNavigation_withError(WKWebView*, const WKNavigation* n, const NSError&) override {
    failed.push_back(n);
  }
  std::vector<std::string> names;
  std::vector<foundation::Value> bodies;
  std::vector<std::thread::id> threads;
  std::vector<const WKNavigation*> finished;
  std::vector<const WKNavigation*> failed;
};

class WebKitTest : public ::testing::Test {
 protected:
  // Each call makes one recording engine, since the engines member was built and set the settings
  // before any test body; an empty handlerName adds no handler, and the channel then falls back to
  // "callback". The two user scripts differ in time and frame scope so a test can tell them apart.
  std::unique_ptr<WKWebView> Make(const std::string& handlerName = "callback") {
    auto configuration = std::make_shared<WKWebViewConfiguration>();
    if (!handlerName.empty()) configuration->userContentController()->addScriptMessageHandler_name(heard, handlerName);
    configuration->userContentController()->addUserScript(
        WKUserScript(NSString("start()"), WKUserScriptInjectionTimeAtDocumentStart, true));
    configuration->userContentController()->addUserScript(
        WKUserScript(NSString("end()"), WKUserScriptInjectionTimeAtDocumentEnd, false));
    auto webView = std::make_unique<WKWebView>(NSMakeRect(0, 0, 800, 600), configuration);
    webView->setNavigationDelegate(heard.get());
    return webView;
  }

  // Runs what a test left queued before the fixture's members go, so no task lands in the next
  // test.
  void TearDown() override { Drain(); }

  webkit::test::RecordingWebKit engines;
  std::shared_ptr<Heard> heard = std::make_shared<Heard>();
};

TEST_F(WebKitTest, ViewsFormATreeAndKnowWhetherTheyAreAlive) {
  auto root = std::make_unique<NSView>(NSMakeRect(0, 0, 10, 10));
  auto a = std::make_unique<NSView>();
  auto b = std::make_unique<NSView>();
  root->addSubview(a.get());
  a->addSubview(b.get());
  EXPECT_EQ(b->rootView(), root.get());
  // root is b's ancestor, found by the walk up from b's parent, so the call does nothing.
  b->addSubview(root.get());
  EXPECT_EQ(root->superview(), nullptr) << "a view cannot hold its own ancestor";
  // addSubview first takes b out of a's children.
  root->addSubview(b.get());
  EXPECT_EQ(b->superview(), root.get()) << "moved, not copied";
  EXPECT_TRUE(a->subviews().empty());
  EXPECT_TRUE(IsLiveView(b.get()));
  const void* gone = a.get();
  // The destructor takes a out of the live set; gone is only compared, never used.
  a.reset();
  EXPECT_FALSE(IsLiveView(gone));
  int notAView = 0;
  EXPECT_FALSE(IsLiveView(&notAView));
  // root's destructor clears the parent of each child still under it.
  root.reset();
  EXPECT_EQ(b->superview(), nullptr) << "a view that goes leaves its subviews without one";
}

TEST_F(WebKitTest, TheWebViewTakesItsConfigurationsScriptsAndChannel) {
  auto webView = Make();
  ASSERT_EQ(engines.Count(), 1u);
  RecordingEngine& engine = engines.Latest();
  // The channel's path is built from the handler's name.
  EXPECT_EQ(engine.Channel().path, "webkit.messageHandlers.callback.postMessage");
  ASSERT_EQ(engine.DocumentScripts().size(), 2u);
  EXPECT_EQ(engine.DocumentScripts()[0].source, "start()");
  EXPECT_EQ(engine.DocumentScripts()[0].time, webengine::InjectionTime::DocumentStart);
  EXPECT_TRUE(engine.DocumentScripts()[0].mainFrameOnly);
  EXPECT_EQ(engine.DocumentScripts()[1].time, webengine::InjectionTime::DocumentEnd);
  EXPECT_FALSE(engine.DocumentScripts()[1].mainFrameOnly);
  // The constructor passes the frame on as the engine's first bounds.
  EXPECT_EQ(engine.BoundsHistory().back(), (RecordingEngine::Bounds{0, 0, 800, 600}));
  webView->setFrame(NSMakeRect(0, 0, 900, 700));
  EXPECT_EQ(engine.BoundsHistory().back(), (RecordingEngine::Bounds{0, 0, 900, 700}));
  // A frame is any CGFloat; the engine's whole pixels are held at the ends of the int range.
  webView->setFrame(NSMakeRect(-1e300, -0.5, 2147483648.0, 1e300));
  EXPECT_EQ(engine.BoundsHistory().back(), (RecordingEngine::Bounds{INT_MIN, 0, INT_MAX, INT_MAX}));
  webView->setFrame(NSMakeRect(0, 0, 900, 700));
  // A name already taken is refused.
  EXPECT_FALSE(webView->configuration()->userContentController()->addScriptMessageHandler_name(heard, "callback"));
}

TEST_F(WebKitTest, PagePostsArriveLaterOnTheMainThreadAsFoundationObjects) {
  auto webView = Make();
  RecordingEngine& engine = engines.Latest();
  // writable marks the cases isValidJSONObject accepts: here the dictionary and the array, not the
  // bare values.
  const struct {
    const char* posted;
    foundation::Value::Kind kind;
    bool writable;
  } cases[] = {
      {R"({"msg":"SPVFUI","paramIdx":3,"value":0.5})", foundation::Value::Kind::Dictionary, true},
      {R"([1,"two",null,true])", foundation::Value::Kind::Array, true},
      {R"("a plain string")", foundation::Value::Kind::String, false},
      {"42", foundation::Value::Kind::Number, false},
      {"true", foundation::Value::Kind::Boolean, false},
      {"null", foundation::Value::Kind::Null, false},
  };
  for (const auto& c : cases) engine.SimulatePost(c.posted);
  // Posts come through the main run loop, so none is heard inside SimulatePost.
  EXPECT_TRUE(heard->bodies.empty()) << "nothing inside the call";
  ASSERT_TRUE(Pump([&] { return heard->bodies.size() == std::size(cases); }));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].posted);
    EXPECT_EQ(heard->names[i], "callback");
    EXPECT_EQ(heard->bodies[i].kind(), cases[i].kind);
    EXPECT_EQ(NSJSONSerialization::isValidJSONObject(heard->bodies[i]), cases[i].writable);
    // The handler runs on the thread that pumps the main loop, the test's own.
    EXPECT_EQ(heard->threads[i], std::this_thread::get_id());
  }
  // A handler removed meanwhile hears nothing.
  webView->configuration()->userContentController()->removeScriptMessageHandlerForName("callback");
  // The listener looks the handler up on each message, so one removed after the web view was made
  // hears nothing.
  engine.SimulatePost("{}");
  Drain();
  EXPECT_EQ(heard->bodies.size(), std::size(cases));
}

TEST_F(WebKitTest, NavigationsReachTheDelegateAndIsLoadingFollowsThem) {
  auto webView = Make();
  RecordingEngine& engine = engines.Latest();
  EXPECT_FALSE(webView->isLoading());
  // Each load returns a navigation object the web view keeps until that navigation or a later one
  // completes.
  const WKNavigation* first = webView->loadHTMLString_baseURL(NSString("<p>1</p>"), nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(webView->isLoading());
  const WKNavigation* second = webView->loadHTMLString_baseURL(NSString("<p>2</p>"), nullptr);
  // The first load, replaced, is reported failed to the delegate with the same pointer that load
  // returned.
  ASSERT_TRUE(Pump([&] { return heard->failed.size() == 1; }));
  EXPECT_EQ(heard->failed[0], first) << "the first load was replaced";
  EXPECT_TRUE(webView->isLoading());
  // Completes the current load, the second, whose object is still held so the pointer matches.
  ASSERT_TRUE(engine.SimulateNavigationCompleted(true));
  ASSERT_TRUE(Pump([&] { return heard->finished.size() == 1; }));
  EXPECT_EQ(heard->finished[0], second);
  EXPECT_FALSE(webView->isLoading());
  EXPECT_EQ(engine.Documents(), (std::vector<std::string>{"<p>1</p>", "<p>2</p>"}));
  // Without a delegate nobody hears, and nothing breaks.
  webView->setNavigationDelegate(nullptr);
  // With no delegate the listener skips the delegate call but still notifies observers.
  webView->loadHTMLString_baseURL(NSString("<p>3</p>"), nullptr);
  ASSERT_TRUE(engine.SimulateNavigationCompleted(true));
  Drain();
  EXPECT_EQ(heard->finished.size(), 1u);
}

TEST_F(WebKitTest, ScriptResultsAndErrorsComeToTheCompletionLater) {
  auto webView = Make();
  RecordingEngine& engine = engines.Latest();
  struct Outcome {
    foundation::Value result;
    std::optional<std::string> error;
    bool called = false;
  };
  Outcome ok, failed;
  webView->evaluateJavaScript_completionHandler(NSString("1 + 1"), [&](const foundation::Value& r, const NSError* e) {
    ok = {r, e ? std::optional<std::string>(e->description().UTF8String()) : std::nullopt, true};
  });
  webView->evaluateJavaScript_completionHandler(NSString("nope("), [&](const foundation::Value& r, const NSError* e) {
    failed = {r, e ? std::optional<std::string>(e->description().UTF8String()) : std::nullopt, true};
  });
  // An empty completion is never stored, yet the script still runs and is recorded.
  webView->evaluateJavaScript_completionHandler(NSString("fireAndForget()"), {});
  // Scripts reach the engine inside the call, in call order.
  EXPECT_EQ(engine.ExecutedScripts(), (std::vector<std::string>{"1 + 1", "nope(", "fireAndForget()"}));
  // Three answers, one per script in the order they went.
  ASSERT_TRUE(engine.SimulateScriptResult("2"));
  ASSERT_TRUE(engine.SimulateScriptError("SyntaxError: Unexpected end of input"));
  ASSERT_TRUE(engine.SimulateScriptResult("null"));
  EXPECT_FALSE(ok.called) << "later, not inside the call";
  ASSERT_TRUE(Pump([&] { return ok.called && failed.called; }));
  EXPECT_EQ(ok.result.kind(), foundation::Value::Kind::Number);
  EXPECT_FALSE(ok.error);
  // A failed script gives an empty Value along with the error.
  EXPECT_TRUE(failed.result.isNil());
  ASSERT_TRUE(failed.error);
  // The description starts with the domain, code and message; the engine's own error text follows,
  // checked below.
  EXPECT_EQ(failed.error->rfind("Error Domain=WKErrorDomain Code=4 \"A JavaScript exception occurred", 0), 0u)
      << *failed.error;
  EXPECT_NE(failed.error->find("SyntaxError"), std::string::npos);
}

TEST_F(WebKitTest, AWebViewMadeOffTheMainThreadDoesNothing) {
  std::unique_ptr<WKWebView> webView;
  // Off the main thread the constructor returns before making an engine, so nothing is registered
  // and the id stays 0.
  std::thread([&] { webView = std::make_unique<WKWebView>(NSMakeRect(0, 0, 10, 10), nullptr); }).join();
  EXPECT_EQ(engines.Count(), 0u);
  EXPECT_EQ(webView->standInId(), 0u);
  EXPECT_EQ(webView->loadHTMLString_baseURL(NSString("<p></p>"), nullptr), nullptr);
  EXPECT_FALSE(webView->isLoading());
  bool invalidated = false;
  // On the main thread with no engine, the completion gets WKErrorWebViewInvalidated through the
  // run loop, not inside the call.
  webView->evaluateJavaScript_completionHandler(NSString("1"), [&](const foundation::Value&, const NSError* e) {
    invalidated = e && e->code() == WKErrorWebViewInvalidated;
  });
  EXPECT_TRUE(Pump([&] { return invalidated; }));
}

TEST_F(WebKitTest, TheHostObservesItsWebViewsWhereTheySit) {
  std::vector<standin::WebViewEvent> events;
  // The handle is what RemoveObserver takes at the end.
  const int watch = standin::AddObserver([&](const standin::WebViewEvent& e) { events.push_back(e); });
  NSView hostView(NSMakeRect(0, 0, 800, 600));
  NSView container;
  auto webView = Make();
  // Nested after construction; Created is posted and takes its parent when it runs, so it sees
  // hostView, the outermost view by then.
  container.addSubview(webView.get());
  hostView.addSubview(&container);
  ASSERT_TRUE(Pump([&] { return !events.empty(); }));
  EXPECT_EQ(events[0].kind, standin::WebViewEvent::Kind::Created);
  EXPECT_EQ(events[0].parent, &hostView) << "the outermost view once the making call returned";
  EXPECT_EQ(standin::OpenWebViews(), std::vector<standin::WebViewId>{webView->standInId()});

  webView->loadHTMLString_baseURL(NSString("<p></p>"), nullptr);
  engines.Latest().SimulateNavigationCompleted(true);
  // No completion, yet the host still sees a ScriptCompleted event carrying the script's opening
  // bytes.
  webView->evaluateJavaScript_completionHandler(NSString("SPVFD(0, 0.5)"), {});
  engines.Latest().SimulateScriptResult("null");
  engines.Latest().SimulateConsoleMessage("error", "oops");
  // Created plus one event for each of the three reports.
  ASSERT_TRUE(Pump([&] { return events.size() == 4; }));
  EXPECT_EQ(events[1].kind, standin::WebViewEvent::Kind::NavigationCompleted);
  EXPECT_TRUE(events[1].success);
  EXPECT_EQ(events[2].kind, standin::WebViewEvent::Kind::ScriptCompleted);
  EXPECT_EQ(events[2].text, "SPVFD(0, 0.5)");
  EXPECT_EQ(events[3].kind, standin::WebViewEvent::Kind::ConsoleMessage);
  EXPECT_EQ(events[3].text, "oops");

  // A recording engine has no pixels and no DevTools port.
  EXPECT_EQ(standin::DevToolsWebSocketUrl(webView->standInId(), 10ms), "");
  // An id the test never got from a web view, so there is nothing to capture.
  EXPECT_FALSE(standin::CaptureScreenshot(12345, "/tmp/none.png", {}));

  const standin::WebViewId id = webView->standInId();
  // The destructor notifies Closed itself, not through the loop, so no pump is needed.
  webView.reset();
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[4].kind, standin::WebViewEvent::Kind::Closed);
  EXPECT_EQ(events[4].id, id);
  EXPECT_TRUE(standin::OpenWebViews().empty());
  standin::RemoveObserver(watch);
}

TEST_F(WebKitTest, NothingIsDeliveredAfterTheWebViewWent) {
  auto webView = Make();
  RecordingEngine& engine = engines.Latest();
  webView->loadHTMLString_baseURL(NSString("<p></p>"), nullptr);
  // Nothing has been pumped yet, so neither the post nor the script result has been delivered.
  engine.SimulatePost("{}");
  bool called = false;
  webView->evaluateJavaScript_completionHandler(NSString("1"),
                                                [&](const foundation::Value&, const NSError*) { called = true; });
  engine.SimulateScriptResult("1");
  // The destructor marks alive false, drops the stored completions, closes the engine and detaches
  // the listener, all before Drain runs what was queued.
  webView.reset();
  Drain();
  EXPECT_FALSE(called);
  EXPECT_TRUE(heard->bodies.empty());
  EXPECT_TRUE(heard->finished.empty());
}

// The web view lets go of the completions of its evaluations when it goes, those already queued
// included: what the run loop still holds keeps nothing of the owner's, whose code may be gone by
// the time the loop runs it (a plug-in module unloaded, a process exiting).
TEST_F(WebKitTest, AWebViewThatGoesLetsGoOfItsCompletions) {
  auto webView = Make();
  RecordingEngine& engine = engines.Latest();
  // Each completion copies this pointer, so watch expires only when every copy is gone.
  auto alive = std::make_shared<int>(0);
  const std::weak_ptr<int> watch = alive;
  for (const char* script : {"1", "2"})
    webView->evaluateJavaScript_completionHandler(NSString(script),
                                                  [alive](const foundation::Value&, const NSError*) {});
  // The first result's task is queued but not run; both completions are still in the web view's
  // map.
  engine.SimulateScriptResult("1");  // queued on the run loop now; the second is with the engine
  alive.reset();
  ASSERT_FALSE(watch.expired());
  // The destructor empties the shared map; the queued task holds the map but not the completions,
  // and on running it finds alive false.
  webView.reset();
  EXPECT_TRUE(watch.expired()) << "a completion outlived its web view";
  // Runs the queued task, which returns at the alive check.
  Drain();
}

}  // namespace
