// The WebKit stand-in on Debian's Chromium: the page's posts through the handler's channel as
// Foundation objects, user scripts at document start and end, a load replaced by the next, script
// results and errors, and the DevTools port, through the real browser.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/loop/LoopPump.h"
#include "platform/webengine/ChromiumEngine.h"
#include "platform/webkit/StandIn.h"
#include "platform/webkit/WebKit.h"

namespace {

using namespace std::chrono_literals;
using namespace webkit;
using foundation::NSJSONSerialization;
using foundation::Value;

// Runs the run loop until done() holds or 30 seconds pass; each ASSERT_TRUE around a call fails
// the test when the wait ends first.
bool Pump(const std::function<bool()>& done) { return vorlak::loop::PumpUntil(done, 30s); }

// One object plays both the message handler and the navigation delegate, keeping each posted body
// in arrival order and counting finished and failed loads.
struct Page final : WKScriptMessageHandler, WKNavigationDelegate {
  void userContentController_didReceiveScriptMessage(WKUserContentController*, const WKScriptMessage& m) override {
    bodies.push_back(m.body());
  }
  void webView_didFinishNavigation(WKWebView*, const WKNavigation*) override { ++finished; }
  void webView_didFailNavigation_withError(WKWebView*, const WKNavigation*, const NSError&) override { ++failed; }
  std::vector<Value> bodies;
  int finished = 0;
  int failed = 0;
};

TEST(ChromiumWebKit, ThePageReachesTheHandlerAndScriptsComeBack) {
  if (!webengine::ChromiumEngine::BrowserAvailable()) GTEST_SKIP() << "/usr/bin/chromium is not installed";
  // Configure comes before the web view is made, since the constructor reads the process-wide
  // settings when it makes the engine; the debugging port is what lets DevToolsWebSocketUrl answer
  // at the end.
  standin::EngineSettings settings;
  settings.windowed = false;
  settings.remoteDebuggingPort = true;
  standin::Configure(settings);

  auto page = std::make_shared<Page>();
  auto configuration = std::make_shared<WKWebViewConfiguration>();
  auto content = configuration->userContentController();
  // The constructor takes the first handler's name as the page's channel, so
  // webkit.messageHandlers.callback reaches page.
  content->addScriptMessageHandler_name(page, "callback");
  // Defined at document start, before the page's inline script calls IPlugSendMsg.
  content->addUserScript(
      WKUserScript(NSString("function IPlugSendMsg(m) { webkit.messageHandlers.callback.postMessage(m); }"),
                   WKUserScriptInjectionTimeAtDocumentStart, true));
  // Runs once the document is parsed: the body is there.
  content->addUserScript(
      WKUserScript(NSString("document.body.dataset.end = 'yes';"), WKUserScriptInjectionTimeAtDocumentEnd, true));
  // Declared after page, so it goes first and the raw delegate pointer never outlives its object.
  WKWebView webView(NSMakeRect(0, 0, 400, 300), configuration);
  webView.setNavigationDelegate(page.get());

  const char* html =
      "<html><body><script>"
      "IPlugSendMsg({msg: 'SPVFUI', paramIdx: 3, value: 0.5});"
      "webkit.messageHandlers.callback.postMessage('a plain string');"
      "</script></body></html>";
  // Loaded only to be replaced at once by the next load, which gives the one failure counted
  // below.
  webView.loadHTMLString_baseURL(NSString("<p>replaced</p>"), nullptr);
  webView.loadHTMLString_baseURL(NSString(html), nullptr);
  EXPECT_TRUE(webView.isLoading());
  ASSERT_TRUE(Pump([&] { return page->finished == 1 && page->bodies.size() == 2; }));
  EXPECT_EQ(page->failed, 1) << "the first load was replaced";
  EXPECT_FALSE(webView.isLoading());
  ASSERT_TRUE(NSJSONSerialization::isValidJSONObject(page->bodies[0]));
  EXPECT_EQ(*NSJSONSerialization::dataWithJSONObject(page->bodies[0], foundation::NSJSONWritingPrettyPrinted),
            "{\n  \"msg\": \"SPVFUI\",\n  \"paramIdx\": 3,\n  \"value\": 0.5\n}");
  EXPECT_EQ(page->bodies[1].kind(), Value::Kind::String);

  struct Outcome {
    bool done = false;
    std::string json;
    long errorCode = 0;
  };
  Outcome end, broken;
  // Reads the attribute the document-end script set; a bare string is written only with
  // NSJSONWritingFragmentsAllowed, and value_or leaves json empty if writing fails.
  webView.evaluateJavaScript_completionHandler(NSString("document.body.dataset.end"), [&](const Value& result,
                                                                                          const NSError* error) {
    end.done = true;
    if (error) end.errorCode = error->code();
    end.json = NSJSONSerialization::dataWithJSONObject(result, foundation::NSJSONWritingFragmentsAllowed).value_or("");
  });
  // An unfinished call, so the page throws and the handler gets
  // WKErrorJavaScriptExceptionOccurred.
  webView.evaluateJavaScript_completionHandler(NSString("SPVFD("), [&](const Value&, const NSError* error) {
    broken.done = true;
    if (error) broken.errorCode = error->code();
  });
  ASSERT_TRUE(Pump([&] { return end.done && broken.done; }));
  EXPECT_EQ(end.json, "\"yes\"") << "the document-end script ran";
  EXPECT_EQ(end.errorCode, 0);
  EXPECT_EQ(broken.errorCode, WKErrorJavaScriptExceptionOccurred);

  // rfind from position 0 tests only for the prefix, whatever port the browser chose.
  EXPECT_EQ(standin::DevToolsWebSocketUrl(webView.standInId()).rfind("ws://127.0.0.1:", 0), 0u);
  webView.setNavigationDelegate(nullptr);
  // The settings are process-wide, so they are reset for any test that runs after this one.
  standin::ResetConfiguration();
}

}  // namespace
