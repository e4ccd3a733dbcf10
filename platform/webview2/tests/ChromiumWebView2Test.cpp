// The WebView2 stand-in on Debian's Chromium: the page's posts, navigations, scripts, bounds,
// screenshots and the DevTools port, through the real browser.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/loop/LoopPump.h"
#include "platform/webengine/ChromiumEngine.h"
#include "platform/webview2/Com.h"
#include "platform/webview2/StandIn.h"

namespace webview2 {
namespace {

using namespace std::chrono_literals;

// Runs the loop until done returns true or the limit passes, and returns false on a timeout. The
// default wait is three times the recording tests' ten seconds.
bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s) {
  return vorlak::loop::PumpUntil(done, limit);
}

// Completion handlers may be handed a null string; null becomes an empty string here.
std::u16string Wide(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

class ChromiumWebView2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test is skipped rather than failed when the browser binary is absent.
    if (!webengine::ChromiumEngine::BrowserAvailable()) GTEST_SKIP() << "/usr/bin/chromium is not installed";
    standin::EngineSettings settings;
    // The browser runs without a window and with its DevTools port on; the DevTools test below
    // relies on the port.
    settings.windowed = false;
    settings.remoteDebuggingPort = true;
    standin::Configure(settings);
    // The parent window's procedure does nothing. The controller needs only a window handle on
    // this thread.
    parent = winloop::CreateMessageWindow(
        [](winloop::HWND, winloop::UINT, winloop::WPARAM, winloop::LPARAM) -> winloop::LRESULT { return 0; }, nullptr);
    // The observer is the only place this fixture learns the web view's id, from the Created
    // event. The host's screenshot and DevTools calls take that id.
    observer = standin::AddObserver([this](const standin::WebViewEvent& e) {
      if (e.kind == standin::WebViewEvent::Kind::Created) id = e.id;
    });

    ComPtr<ICoreWebView2Environment> environment;
    ASSERT_EQ(
        CreateCoreWebView2EnvironmentWithOptions(
            nullptr, nullptr, nullptr,
            Callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>([&](HRESULT,
                                                                                     ICoreWebView2Environment* made) {
              environment = made;
              return S_OK;
            }).Get()),
        S_OK);
    // The environment arrives through the loop and never inside the call, so the loop has to be
    // pumped before the controller is asked for.
    ASSERT_TRUE(Pump([&] { return bool(environment); }));
    ASSERT_EQ(
        environment->CreateCoreWebView2Controller(
            parent,
            Callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>([&](HRESULT,
                                                                                    ICoreWebView2Controller* made) {
              controller = made;
              return S_OK;
            }).Get()),
        S_OK);
    ASSERT_TRUE(Pump([&] { return bool(controller); }));
    // ReleaseAndGetAddressOf drops any earlier pointer before the call fills in the web view.
    ASSERT_EQ(controller->get_CoreWebView2(webView.ReleaseAndGetAddressOf()), S_OK);
  }

  void TearDown() override {
    // The controller is closed on this thread before the references go, so the browser is ended
    // here. The observer and the configuration are then undone, so the next test starts from the
    // defaults.
    if (controller) controller->Close();
    controller.Reset();
    webView.Reset();
    standin::RemoveObserver(observer);
    standin::ResetConfiguration();
    // The parent is destroyed last, after the web view inside it has been closed.
    if (parent) winloop::DestroyWindow(parent);
  }

  // Runs a script and waits for its completion. The result is the completion's JSON text, or empty
  // when the wait ran out; the failed expectation does not stop the test.
  std::u16string Evaluate(const char16_t* script) {
    bool done = false;
    std::u16string result;
    webView->ExecuteScript(script, Callback<ICoreWebView2ExecuteScriptCompletedHandler>([&](HRESULT, LPCWSTR json) {
                                     result = Wide(json);
                                     done = true;
                                     return S_OK;
                                   }).Get());
    EXPECT_TRUE(Pump([&] { return done; }));
    return result;
  }

  winloop::HWND parent = nullptr;
  ComPtr<ICoreWebView2Controller> controller;
  ComPtr<ICoreWebView2> webView;
  int observer = 0;
  standin::WebViewId id = 0;
};

TEST_F(ChromiumWebView2Test, ThePageRunsWithItsDocumentScriptsAndPostsBack) {
  std::vector<std::u16string> messages;
  std::vector<std::pair<UINT64, BOOL>> navigations;
  EventRegistrationToken token{};
  // The script is added before the navigation, so the page's inline script can already call the
  // function. Passing no completion handler is allowed.
  webView->AddScriptToExecuteOnDocumentCreated(u"function IPlugSendMsg(m) {window.chrome.webview.postMessage(m)};",
                                               nullptr);
  webView->add_WebMessageReceived(
      Callback<ICoreWebView2WebMessageReceivedEventHandler>([&](ICoreWebView2*,
                                                                ICoreWebView2WebMessageReceivedEventArgs* args) {
        LPWSTR json = nullptr;
        args->get_WebMessageAsJson(&json);
        messages.push_back(Wide(json));
        CoTaskMemFree(json);
        return S_OK;
      }).Get(),
      &token);
  // The same token variable takes both registrations. Neither handler is ever removed by it, so
  // the overwrite does no harm.
  webView->add_NavigationCompleted(
      Callback<ICoreWebView2NavigationCompletedEventHandler>([&](ICoreWebView2*,
                                                                 ICoreWebView2NavigationCompletedEventArgs* args) {
        UINT64 nav = 0;
        BOOL ok = FALSE;
        args->get_NavigationId(&nav);
        args->get_IsSuccess(&ok);
        navigations.emplace_back(nav, ok);
        return S_OK;
      }).Get(),
      &token);
  // These bounds show up again below as the page's inner size, [640,480].
  ASSERT_EQ(controller->put_Bounds(RECT{0, 0, 640, 480}), S_OK);
  ASSERT_EQ(webView->NavigateToString(u"<!DOCTYPE html><title>t</title><p id=p>caf\u00e9</p>"
                                      u"<script>IPlugSendMsg({msg: 'SPVFUI', paramIdx: 3, value: 0.5, text: "
                                      u"document.getElementById('p').textContent});</script>"),
            S_OK);
  ASSERT_TRUE(Pump([&] { return !navigations.empty() && !messages.empty(); }));
  // The first navigation of a web view has id 1 and succeeds.
  EXPECT_EQ(navigations[0], std::make_pair(UINT64{1}, TRUE));
  // The posted object comes back as compact JSON text, with the non-ASCII letter kept as it is
  // rather than escaped.
  EXPECT_EQ(messages[0], u"{\"msg\":\"SPVFUI\",\"paramIdx\":3,\"value\":0.5,\"text\":\"caf\u00e9\"}");
  EXPECT_EQ(Evaluate(u"[innerWidth, innerHeight]"), u"[640,480]");
  EXPECT_EQ(Evaluate(u"1 + 2"), u"3");
  // A call to an undefined function throws, and the completion still carries JSON null, not an
  // error.
  EXPECT_EQ(Evaluate(u"undefinedFunction()"), u"null");
}

TEST_F(ChromiumWebView2Test, TheHostTakesScreenshotsAndReachesDevTools) {
  bool loaded = false;
  EventRegistrationToken token{};
  webView->add_NavigationCompleted(
      Callback<ICoreWebView2NavigationCompletedEventHandler>([&](ICoreWebView2*,
                                                                 ICoreWebView2NavigationCompletedEventArgs*) {
        loaded = true;
        return S_OK;
      }).Get(),
      &token);
  controller->put_Bounds(RECT{0, 0, 320, 200});
  webView->NavigateToString(u"<body style='background:#123456'></body>");
  ASSERT_TRUE(Pump([&] { return loaded; }));
  // By the time the page has loaded, the Created event has set the id.
  ASSERT_NE(id, 0u);
  // Only the prefix is checked: a WebSocket URL on the loopback address, whatever the port.
  EXPECT_EQ(standin::DevToolsWebSocketUrl(id).rfind("ws://127.0.0.1:", 0), 0u);

  // The process id in the name keeps runs in separate processes from sharing one file.
  const auto path = std::filesystem::temp_directory_path() / ("webview2-shot-" + std::to_string(::getpid()) + ".png");
  bool done = false, ok = false;
  // CaptureScreenshot answers at once whether the request was taken. The outcome comes later
  // through the callback, on the loop.
  ASSERT_TRUE(standin::CaptureScreenshot(id, path.string(), [&](bool o, const std::string&) {
    ok = o;
    done = true;
  }));
  ASSERT_TRUE(Pump([&] { return done; }));
  ASSERT_TRUE(ok);
  std::ifstream file(path, std::ios::binary);
  char magic[8] = {};
  file.read(magic, 8);
  // A PNG file's signature has the letters PNG at bytes 1 to 3, after a leading non-ASCII byte.
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace webview2
