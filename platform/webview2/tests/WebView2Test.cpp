// The WebView2 stand-in over a recording engine: what reaches the engine, what comes back as
// completions and events, and on which thread and when.

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/loop/LoopPump.h"
#include "platform/webview2/Com.h"
#include "platform/webview2/StandIn.h"
#include "platform/webview2/testing/RecordingWebViews.h"

namespace webview2 {
namespace {

using namespace std::chrono_literals;
using standin::WebViewEvent;

// How long Pump waits for a condition before the test fails.
constexpr auto kPatience = 10s;

bool Pump(const std::function<bool()>& done) { return vorlak::loop::PumpUntil(done, kPatience); }
// Lets the loop run whatever is due now.
void Drain() {
  // The predicate never holds, so the loop runs for the full 30 ms. Tests use this to show that
  // something did not happen.
  vorlak::loop::PumpUntil([] { return false; }, 30ms);
}

// Completion handlers may be handed a null string; null becomes an empty string here.
std::u16string Wide(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

// Owns a parent window on the test's thread and the web view made in it.
class WebView2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // The procedure does nothing. The controller needs only a window handle owned by the test's
    // thread.
    parent = winloop::CreateMessageWindow(
        [](winloop::HWND, winloop::UINT, winloop::WPARAM, winloop::LPARAM) -> winloop::LRESULT { return 0; }, nullptr);
    // Each event is kept together with the thread it arrived on, so tests can check both what was
    // reported and where.
    observer = standin::AddObserver([this](const WebViewEvent& e) {
      events.push_back(e);
      eventThreads.push_back(std::this_thread::get_id());
    });
  }
  void TearDown() override {
    // The controller is closed before the references are dropped, so the engine ends on this
    // thread while the fixture still exists. The parent goes after the web view inside it.
    if (controller) controller->Close();
    controller.Reset();
    webView.Reset();
    standin::RemoveObserver(observer);
    winloop::DestroyWindow(parent);
  }

  // Waits through the loop for the environment. It uses EXPECT rather than ASSERT so that it can
  // return a value, and returns an empty pointer on failure.
  ComPtr<ICoreWebView2Environment> MakeEnvironment() {
    ComPtr<ICoreWebView2Environment> environment;
    const HRESULT hr = CreateCoreWebView2EnvironmentWithOptions(
        nullptr, nullptr, nullptr,
        Callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>([&](HRESULT result,
                                                                                 ICoreWebView2Environment* made) {
          EXPECT_EQ(result, S_OK);
          environment = made;
          return S_OK;
        }).Get());
    EXPECT_EQ(hr, S_OK);
    EXPECT_TRUE(Pump([&] { return bool(environment); }));
    return environment;
  }

  // Environment, controller and web view, as the editor makes them.
  void Open() {
    auto environment = MakeEnvironment();
    ASSERT_TRUE(environment);
    // The value 1 marks that the handler has not run yet; the wait below ends on any other result.
    HRESULT result = 1;
    ASSERT_EQ(
        environment->CreateCoreWebView2Controller(
            parent,
            Callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>([&](HRESULT r,
                                                                                    ICoreWebView2Controller* made) {
              result = r;
              controller = made;
              return S_OK;
            }).Get()),
        S_OK);
    ASSERT_TRUE(Pump([&] { return result != 1; }));
    ASSERT_EQ(result, S_OK);
    ASSERT_TRUE(controller);
    // ReleaseAndGetAddressOf drops any earlier pointer before the call fills in the web view.
    ASSERT_EQ(controller->get_CoreWebView2(webView.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_TRUE(webView);
  }

  // Keeps the events of one kind in the order they arrived.
  std::vector<WebViewEvent> EventsOf(WebViewEvent::Kind kind) const {
    std::vector<WebViewEvent> out;
    for (const auto& e : events)
      if (e.kind == kind) out.push_back(e);
    return out;
  }

  test::RecordingWebViews engines;
  winloop::HWND parent = nullptr;
  ComPtr<ICoreWebView2Controller> controller;
  ComPtr<ICoreWebView2> webView;
  int observer = 0;
  std::vector<WebViewEvent> events;
  std::vector<std::thread::id> eventThreads;
};

TEST_F(WebView2Test, EnvironmentArrivesLaterThroughTheLoopOnTheCreatingThread) {
  bool called = false;
  std::thread::id calledOn;
  ComPtr<ICoreWebView2Environment> environment;
  ASSERT_EQ(
      CreateCoreWebView2EnvironmentWithOptions(
          nullptr, nullptr, nullptr,
          Callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>([&](HRESULT result,
                                                                                   ICoreWebView2Environment* made) {
            called = true;
            calledOn = std::this_thread::get_id();
            EXPECT_EQ(result, S_OK);
            environment = made;
            return S_OK;
          }).Get()),
      S_OK);
  EXPECT_FALSE(called) << "nothing completes inside the call that started it";
  ASSERT_TRUE(Pump([&] { return called; }));
  // The completion runs on the thread that asked for the environment, from that thread's loop.
  EXPECT_EQ(calledOn, std::this_thread::get_id());
  EXPECT_TRUE(environment);
}

TEST_F(WebView2Test, EnvironmentRefusals) {
  // A null completion handler is refused with E_POINTER before anything else is checked.
  EXPECT_EQ(CreateCoreWebView2EnvironmentWithOptions(nullptr, nullptr, nullptr, nullptr), E_POINTER);

  // No browser installed: refused at once, and the handler never runs.
  standin::EngineSettings settings;
  // With the Chromium engine chosen and a browser path that does not exist, the request fails
  // inside the call itself.
  settings.kind = standin::EngineKind::Chromium;
  settings.browserPath = "/nonexistent/chromium";
  standin::Configure(settings);
  bool called = false;
  EXPECT_EQ(
      CreateCoreWebView2EnvironmentWithOptions(
          nullptr, nullptr, nullptr,
          Callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>([&](HRESULT, ICoreWebView2Environment*) {
            called = true;
            return S_OK;
          }).Get()),
      HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  // Draining the loop shows the handler is not run later either; the refusal is the only answer.
  Drain();
  EXPECT_FALSE(called);
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), static_cast<HRESULT>(0x80070002u));
}

TEST_F(WebView2Test, ControllerRefusals) {
  auto environment = MakeEnvironment();
  auto ignore = Callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      [](HRESULT, ICoreWebView2Controller*) { return S_OK; });
  // A null handler gives E_POINTER, while a null parent window gives E_INVALIDARG.
  EXPECT_EQ(environment->CreateCoreWebView2Controller(parent, nullptr), E_POINTER);
  EXPECT_EQ(environment->CreateCoreWebView2Controller(nullptr, ignore.Get()), E_INVALIDARG);
  // The environment belongs to the thread that made it.
  HRESULT fromOtherThread = S_OK;
  std::thread([&] { fromOtherThread = environment->CreateCoreWebView2Controller(parent, ignore.Get()); }).join();
  EXPECT_EQ(fromOtherThread, RPC_E_WRONG_THREAD);
  // All three refusals come before any engine is made.
  EXPECT_EQ(engines.Count(), 0u);

  // The engine cannot be made: the controller request completes with a failure and no controller.
  engines.RefuseEngines();
  HRESULT result = 1;
  // The pointer starts as a non-null marker, so the check below shows the handler really was given
  // null.
  ICoreWebView2Controller* received = reinterpret_cast<ICoreWebView2Controller*>(1);
  ASSERT_EQ(
      environment->CreateCoreWebView2Controller(
          parent, Callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>([&](HRESULT r,
                                                                                          ICoreWebView2Controller* c) {
                    result = r;
                    received = c;
                    return S_OK;
                  }).Get()),
      S_OK);
  ASSERT_TRUE(Pump([&] { return result != 1; }));
  EXPECT_EQ(result, E_FAIL);
  EXPECT_EQ(received, nullptr);
  // A controller that failed to start never announces itself to observers.
  EXPECT_TRUE(EventsOf(WebViewEvent::Kind::Created).empty());
}

TEST_F(WebView2Test, ControllerLivesInItsParentAndTellsObservers) {
  Open();
  HWND reported = nullptr;
  EXPECT_EQ(controller->get_ParentWindow(&reported), S_OK);
  EXPECT_EQ(reported, parent);
  const auto created = EventsOf(WebViewEvent::Kind::Created);
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].parent, parent);
  // The registry lists exactly the one web view, under the id the Created event carried.
  EXPECT_EQ(standin::OpenWebViews(), std::vector<standin::WebViewId>{created[0].id});
  EXPECT_EQ(engines.Count(), 1u);
  // The engine is told the path through which the page posts to the host.
  EXPECT_EQ(engines.Latest().Channel().path, "chrome.webview.postMessage");
}

TEST_F(WebView2Test, SettingsStartOnAndKeepWhatIsPut) {
  Open();
  ComPtr<ICoreWebView2Settings> settings;
  ASSERT_EQ(webView->get_Settings(settings.ReleaseAndGetAddressOf()), S_OK);
  using Getter = HRESULT (ICoreWebView2Settings::*)(BOOL*);
  using Putter = HRESULT (ICoreWebView2Settings::*)(BOOL);
  // Each entry pairs a getter with its setter through member pointers, so every setting goes
  // through the same checks.
  const struct {
    const char* name;
    Getter get;
    Putter put;
  } cases[] = {
      {"IsScriptEnabled", &ICoreWebView2Settings::get_IsScriptEnabled, &ICoreWebView2Settings::put_IsScriptEnabled},
      {"IsWebMessageEnabled", &ICoreWebView2Settings::get_IsWebMessageEnabled,
       &ICoreWebView2Settings::put_IsWebMessageEnabled},
      {"AreDefaultScriptDialogsEnabled", &ICoreWebView2Settings::get_AreDefaultScriptDialogsEnabled,
       &ICoreWebView2Settings::put_AreDefaultScriptDialogsEnabled},
      {"AreDefaultContextMenusEnabled", &ICoreWebView2Settings::get_AreDefaultContextMenusEnabled,
       &ICoreWebView2Settings::put_AreDefaultContextMenusEnabled},
      {"AreDevToolsEnabled", &ICoreWebView2Settings::get_AreDevToolsEnabled,
       &ICoreWebView2Settings::put_AreDevToolsEnabled},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BOOL value = FALSE;
    EXPECT_EQ((settings.Get()->*c.get)(&value), S_OK);
    // Every listed setting starts as TRUE, and after being put to FALSE reads back as FALSE.
    EXPECT_EQ(value, TRUE);
    EXPECT_EQ((settings.Get()->*c.put)(FALSE), S_OK);
    EXPECT_EQ((settings.Get()->*c.get)(&value), S_OK);
    EXPECT_EQ(value, FALSE);
    EXPECT_EQ((settings.Get()->*c.get)(nullptr), E_POINTER);
  }
}

TEST_F(WebView2Test, DocumentScriptsReachTheEngineInOrderAndCompleteLater) {
  Open();
  std::vector<std::u16string> ids;
  auto handler =
      Callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>([&](HRESULT result, LPCWSTR id) {
        EXPECT_EQ(result, S_OK);
        ids.push_back(Wide(id));
        return S_OK;
      });
  EXPECT_EQ(webView->AddScriptToExecuteOnDocumentCreated(u"first()", handler.Get()), S_OK);
  EXPECT_EQ(webView->AddScriptToExecuteOnDocumentCreated(u"second('\u00e9')", handler.Get()), S_OK);
  EXPECT_EQ(webView->AddScriptToExecuteOnDocumentCreated(u"third()", nullptr), S_OK);
  EXPECT_EQ(webView->AddScriptToExecuteOnDocumentCreated(nullptr, nullptr), E_INVALIDARG);
  // No completion runs inside the call that added the script.
  EXPECT_TRUE(ids.empty());
  ASSERT_TRUE(Pump([&] { return ids.size() == 2; }));
  // Ids count from 1 for each web view. The third script has no handler, so it reports nothing,
  // though it still takes id 3. The null script is refused before it takes an id.
  EXPECT_EQ(ids, (std::vector<std::u16string>{u"1", u"2"}));
  const auto& scripts = engines.Latest().DocumentScripts();
  ASSERT_EQ(scripts.size(), 3u);
  EXPECT_EQ(scripts[0].source, "first()");
  // The accented letter reaches the engine as its UTF-8 encoding.
  EXPECT_EQ(scripts[1].source, "second('\xc3\xa9')");
  EXPECT_EQ(scripts[2].source, "third()");
  // Document scripts are injected at the start of each document.
  EXPECT_EQ(scripts[0].time, webengine::InjectionTime::DocumentStart);
}

TEST_F(WebView2Test, ScriptResultsComeBackAsJsonAndFailuresAsNull) {
  Open();
  std::vector<std::pair<HRESULT, std::u16string>> results;
  std::vector<std::thread::id> threads;
  auto handler = Callback<ICoreWebView2ExecuteScriptCompletedHandler>([&](HRESULT r, LPCWSTR json) {
    results.emplace_back(r, Wide(json));
    threads.push_back(std::this_thread::get_id());
    return S_OK;
  });
  EXPECT_EQ(webView->ExecuteScript(u"1 + 2", handler.Get()), S_OK);
  EXPECT_EQ(webView->ExecuteScript(u"throw new Error('x')", handler.Get()), S_OK);
  // A script with no handler still reaches the engine and still produces an observer event.
  EXPECT_EQ(webView->ExecuteScript(u"SPVFD(3, 0.500000)", nullptr), S_OK);
  EXPECT_EQ(webView->ExecuteScript(nullptr, nullptr), E_INVALIDARG);
  auto& engine = engines.Latest();
  // The engine receives every accepted script in call order; the null one never gets there.
  EXPECT_EQ(engine.ExecutedScripts(),
            (std::vector<std::string>{"1 + 2", "throw new Error('x')", "SPVFD(3, 0.500000)"}));
  // The three simulated outcomes are matched to the three scripts in order: the value 3, a thrown
  // error, and null.
  ASSERT_TRUE(engine.SimulateScriptResult("3"));
  ASSERT_TRUE(engine.SimulateScriptError("Error: x"));
  ASSERT_TRUE(engine.SimulateScriptResult("null"));
  EXPECT_TRUE(results.empty()) << "results come through the loop";
  ASSERT_TRUE(Pump([&] { return EventsOf(WebViewEvent::Kind::ScriptCompleted).size() == 3; }));
  // Only two handlers were given, so there are two results. The thrown error arrives as S_OK with
  // JSON null, like a script whose value is null.
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0], std::make_pair(S_OK, std::u16string(u"3")));
  EXPECT_EQ(results[1], std::make_pair(S_OK, std::u16string(u"null")));
  for (auto id : threads) EXPECT_EQ(id, std::this_thread::get_id());

  // Observers hear of every script, with or without a handler, after the handler.
  const auto completed = EventsOf(WebViewEvent::Kind::ScriptCompleted);
  EXPECT_EQ(completed[0].text, "1 + 2");
  EXPECT_TRUE(completed[0].success);
  EXPECT_EQ(completed[0].detail, "3");
  // The observer, unlike the handler, sees the failure and the engine's error text.
  EXPECT_FALSE(completed[1].success);
  EXPECT_EQ(completed[1].detail, "Error: x");
  EXPECT_EQ(completed[2].text, "SPVFD(3, 0.500000)");
}

TEST_F(WebView2Test, ObserversSeeOnlyTheBeginningOfLongScripts) {
  Open();
  // A 5000-character script reaches the engine whole.
  EXPECT_EQ(webView->ExecuteScript(std::u16string(5000, u'x').c_str(), nullptr), S_OK);
  ASSERT_EQ(engines.Latest().ExecutedScripts().at(0).size(), 5000u);
  ASSERT_TRUE(engines.Latest().SimulateScriptResult("null"));
  ASSERT_TRUE(Pump([&] { return !EventsOf(WebViewEvent::Kind::ScriptCompleted).empty(); }));
  // The observer's text is cut to the first 256 bytes of the script's UTF-8.
  EXPECT_EQ(EventsOf(WebViewEvent::Kind::ScriptCompleted)[0].text, std::string(256, 'x'));
}

TEST_F(WebView2Test, PostedMessagesArriveAsJsonTextOnTheOwningThread) {
  Open();
  struct Heard {
    std::u16string json;
    HRESULT stringResult;
    std::u16string text;
    ICoreWebView2* sender;
    std::thread::id thread;
  };
  std::vector<Heard> heard;
  EventRegistrationToken token{};
  ASSERT_EQ(
      webView->add_WebMessageReceived(
          Callback<ICoreWebView2WebMessageReceivedEventHandler>([&](ICoreWebView2* sender,
                                                                    ICoreWebView2WebMessageReceivedEventArgs* args) {
            LPWSTR json = nullptr;
            EXPECT_EQ(args->get_WebMessageAsJson(&json), S_OK);
            LPWSTR text = nullptr;
            const HRESULT r = args->TryGetWebMessageAsString(&text);
            heard.push_back({Wide(json), r, Wide(text), sender, std::this_thread::get_id()});
            CoTaskMemFree(json);
            CoTaskMemFree(text);
            return S_OK;
          }).Get(),
          &token),
      S_OK);
  auto& engine = engines.Latest();
  // A JSON object comes back as its JSON text, and TryGetWebMessageAsString refuses it with
  // E_INVALIDARG.
  engine.SimulatePost(R"({"msg":"SPVFUI","paramIdx":3,"value":0.5})");
  // A JSON string literal is decoded for TryGetWebMessageAsString: the escaped accent becomes é,
  // and the escaped surrogate pair becomes one character outside the Basic Multilingual Plane.
  engine.SimulatePost(R"("caf\u00e9 \ud83d\ude00")");
  engine.SimulatePost("[1,2]");
  // Posts are delivered through the loop, never inside the call that simulated them.
  EXPECT_TRUE(heard.empty());
  ASSERT_TRUE(Pump([&] { return heard.size() == 3; }));
  EXPECT_EQ(heard[0].json, u"{\"msg\":\"SPVFUI\",\"paramIdx\":3,\"value\":0.5}");
  EXPECT_EQ(heard[0].stringResult, E_INVALIDARG);
  EXPECT_EQ(heard[1].stringResult, S_OK);
  EXPECT_EQ(heard[1].text, u"caf\u00e9 \U0001F600");
  EXPECT_EQ(heard[2].json, u"[1,2]");
  for (const auto& h : heard) {
    // The handler is handed the same web view pointer the test holds.
    EXPECT_EQ(h.sender, webView.Get());
    EXPECT_EQ(h.thread, std::this_thread::get_id());
  }

  // Removed: nothing more.
  EXPECT_EQ(webView->remove_WebMessageReceived(token), S_OK);
  engine.SimulatePost("{}");
  // The drain gives a post after removal the time it would need to arrive; none does.
  Drain();
  EXPECT_EQ(heard.size(), 3u);
}

TEST_F(WebView2Test, WebMessagesOffDropsThePagesPosts) {
  Open();
  int heard = 0;
  EventRegistrationToken token{};
  webView->add_WebMessageReceived(
      Callback<ICoreWebView2WebMessageReceivedEventHandler>([&](ICoreWebView2*,
                                                                ICoreWebView2WebMessageReceivedEventArgs*) {
        ++heard;
        return S_OK;
      }).Get(),
      &token);
  ComPtr<ICoreWebView2Settings> settings;
  webView->get_Settings(settings.ReleaseAndGetAddressOf());
  // With web messages off, the page's posts are dropped as they arrive rather than held back.
  settings->put_IsWebMessageEnabled(FALSE);
  engines.Latest().SimulatePost("{}");
  Drain();
  EXPECT_EQ(heard, 0);
  // Once messages are turned back on, a new post reaches the handler again.
  settings->put_IsWebMessageEnabled(TRUE);
  engines.Latest().SimulatePost("{}");
  ASSERT_TRUE(Pump([&] { return heard == 1; }));
}

TEST_F(WebView2Test, NavigationsFromStringsCompleteWithTheirIdAndOutcome) {
  Open();
  std::vector<std::pair<UINT64, BOOL>> completed;
  EventRegistrationToken token{};
  ASSERT_EQ(
      webView->add_NavigationCompleted(
          Callback<ICoreWebView2NavigationCompletedEventHandler>([&](ICoreWebView2*,
                                                                     ICoreWebView2NavigationCompletedEventArgs* args) {
            UINT64 id = 0;
            BOOL ok = FALSE;
            EXPECT_EQ(args->get_NavigationId(&id), S_OK);
            EXPECT_EQ(args->get_IsSuccess(&ok), S_OK);
            completed.emplace_back(id, ok);
            return S_OK;
          }).Get(),
          &token),
      S_OK);
  EXPECT_EQ(webView->NavigateToString(u"<p>caf\u00e9</p>"), S_OK);
  // The document reaches the engine as UTF-8.
  EXPECT_EQ(engines.Latest().Documents(), std::vector<std::string>{"<p>caf\xc3\xa9</p>"});
  ASSERT_TRUE(engines.Latest().SimulateNavigationCompleted(true));
  ASSERT_TRUE(Pump([&] { return completed.size() == 1; }));
  // Navigations are numbered from 1 per web view, and each completion carries its own id.
  EXPECT_EQ(completed[0], std::make_pair(UINT64{1}, TRUE));

  EXPECT_EQ(webView->NavigateToString(u"<p>two</p>"), S_OK);
  // A failed navigation is still reported, with IsSuccess FALSE and the next id, 2.
  ASSERT_TRUE(engines.Latest().SimulateNavigationCompleted(false));
  ASSERT_TRUE(Pump([&] { return completed.size() == 2; }));
  EXPECT_EQ(completed[1], std::make_pair(UINT64{2}, FALSE));
  // Observers see both navigations, with the same outcomes as the handlers.
  const auto seen = EventsOf(WebViewEvent::Kind::NavigationCompleted);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[0].success);
  EXPECT_FALSE(seen[1].success);
}

TEST_F(WebView2Test, DocumentsOverTwoMebibytesAreRefused) {
  Open();
  // 2 MiB of 'a' is exactly 2,097,152 bytes of UTF-8, the largest document taken.
  const std::u16string limit(2u * 1024u * 1024u, u'a');
  EXPECT_EQ(webView->NavigateToString(limit.c_str()), S_OK);
  const std::u16string over(2u * 1024u * 1024u + 1u, u'a');
  // One byte more is refused before the engine sees it, and so is a null string.
  EXPECT_EQ(webView->NavigateToString(over.c_str()), E_INVALIDARG);
  EXPECT_EQ(webView->NavigateToString(nullptr), E_INVALIDARG);
  // Only the document within the limit reached the engine.
  EXPECT_EQ(engines.Latest().Documents().size(), 1u);
}

TEST_F(WebView2Test, BoundsGoToTheEngineAsOriginAndSize) {
  Open();
  // The rectangle (10,20)-(810,620) reaches the engine as origin 10,20 and size 800 by 600.
  EXPECT_EQ(controller->put_Bounds(RECT{10, 20, 810, 620}), S_OK);
  RECT bounds{};
  EXPECT_EQ(controller->get_Bounds(&bounds), S_OK);
  EXPECT_EQ(bounds, (RECT{10, 20, 810, 620}));
  // A rectangle whose right edge is left of its left edge is refused, stored nowhere and never
  // passed on.
  EXPECT_EQ(controller->put_Bounds(RECT{0, 0, -1, 10}), E_INVALIDARG);
  EXPECT_EQ(engines.Latest().BoundsHistory(), (std::vector<webengine::RecordingEngine::Bounds>{{10, 20, 800, 600}}));
}

// A rectangle can be wider than an int holds (from the far left to the far right): the engine gets
// the widest size an int holds.
TEST_F(WebView2Test, ExtentsBeyondTheIntRangeReachTheEngineHeldAtIt) {
  Open();
  // The width INT_MAX - INT_MIN = 2^32 - 1 and the height INT_MAX + 5 both overflow an int, so
  // each reaches the engine as INT_MAX, while the origin stays INT_MIN, -5.
  EXPECT_EQ(controller->put_Bounds(RECT{INT_MIN, -5, INT_MAX, INT_MAX}), S_OK);
  EXPECT_EQ(engines.Latest().BoundsHistory().back(),
            (webengine::RecordingEngine::Bounds{INT_MIN, -5, INT_MAX, INT_MAX}));
  // A width of exactly INT_MAX fits and passes through unchanged.
  EXPECT_EQ(controller->put_Bounds(RECT{0, 0, INT_MAX, 600}), S_OK);
  EXPECT_EQ(engines.Latest().BoundsHistory().back(), (webengine::RecordingEngine::Bounds{0, 0, INT_MAX, 600}));
}

TEST_F(WebView2Test, EveryCallFromAnotherThreadIsRefused) {
  Open();
  std::vector<HRESULT> results;
  std::thread([&] {
    RECT r{};
    results.push_back(controller->put_Bounds(RECT{0, 0, 1, 1}));
    results.push_back(controller->get_Bounds(&r));
    // Even Close is refused from another thread, so the web view stays open.
    results.push_back(controller->Close());
    results.push_back(webView->ExecuteScript(u"1", nullptr));
    results.push_back(webView->NavigateToString(u"<p></p>"));
    results.push_back(webView->AddScriptToExecuteOnDocumentCreated(u"1", nullptr));
  }).join();
  // Each call checks the thread first and returns RPC_E_WRONG_THREAD.
  for (HRESULT r : results) EXPECT_EQ(r, RPC_E_WRONG_THREAD);
  EXPECT_TRUE(engines.Latest().ExecutedScripts().empty());
  // Nothing from the foreign thread reached the engine.
  EXPECT_EQ(engines.Latest().CloseCount(), 0);
}

TEST_F(WebView2Test, TheEnginesThreadsReachTheWebViewOnlyThroughTheLoop) {
  Open();
  // This is the dispatcher the engine was given for reporting back; tasks posted through it go to
  // the web view's queue.
  const auto post = engines.LatestDispatcher();
  std::vector<std::thread::id> ranOn;
  std::thread([&] {
    for (int i = 0; i < 3; ++i)
      post([&, i] {
        ranOn.push_back(std::this_thread::get_id());
        (void)i;
      });
  }).join();
  // Tasks posted from another thread do not run there, and not before this thread's loop runs.
  EXPECT_TRUE(ranOn.empty());
  ASSERT_TRUE(Pump([&] { return ranOn.size() == 3; }));
  for (auto id : ranOn) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(WebView2Test, CloseEndsTheWebViewAndEverythingStillUnderWay) {
  Open();
  const standin::WebViewId id = EventsOf(WebViewEvent::Kind::Created).at(0).id;
  int scriptResults = 0, documentScripts = 0, messages = 0, navigations = 0;
  EventRegistrationToken token{};
  webView->add_WebMessageReceived(
      Callback<ICoreWebView2WebMessageReceivedEventHandler>([&](ICoreWebView2*,
                                                                ICoreWebView2WebMessageReceivedEventArgs*) {
        ++messages;
        return S_OK;
      }).Get(),
      &token);
  webView->add_NavigationCompleted(
      Callback<ICoreWebView2NavigationCompletedEventHandler>([&](ICoreWebView2*,
                                                                 ICoreWebView2NavigationCompletedEventArgs*) {
        ++navigations;
        return S_OK;
      }).Get(),
      &token);
  webView->AddScriptToExecuteOnDocumentCreated(
      u"x", Callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>([&](HRESULT, LPCWSTR) {
              ++documentScripts;
              return S_OK;
            }).Get());
  webView->ExecuteScript(u"1", Callback<ICoreWebView2ExecuteScriptCompletedHandler>([&](HRESULT, LPCWSTR) {
                                 ++scriptResults;
                                 return S_OK;
                               }).Get());
  webView->NavigateToString(u"<p></p>");
  auto& engine = engines.Latest();
  // These three reports and the document script's completion are now waiting in the queue; Close
  // comes before the loop runs any of them.
  engine.SimulatePost("{}");
  engine.SimulateScriptResult("1");
  engine.SimulateNavigationCompleted(true);

  EXPECT_EQ(controller->Close(), S_OK);
  // Close reaches the engine once.
  EXPECT_EQ(engine.CloseCount(), 1);
  Drain();
  EXPECT_EQ(scriptResults + documentScripts + messages + navigations, 0) << "nothing is reported after Close";
  // The web view leaves the registry at once.
  EXPECT_TRUE(standin::OpenWebViews().empty());
  const auto closed = EventsOf(WebViewEvent::Kind::Closed);
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0].id, id);

  // After Close, every call made on the owning thread gets this HRESULT for a closed web view.
  const HRESULT gone = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  RECT r{};
  ComPtr<ICoreWebView2> again;
  EXPECT_EQ(controller->put_Bounds(RECT{0, 0, 1, 1}), gone);
  EXPECT_EQ(controller->get_Bounds(&r), gone);
  EXPECT_EQ(controller->get_CoreWebView2(again.ReleaseAndGetAddressOf()), gone);
  EXPECT_EQ(webView->ExecuteScript(u"1", nullptr), gone);
  EXPECT_EQ(webView->NavigateToString(u"<p></p>"), gone);
  EXPECT_EQ(controller->Close(), S_OK) << "closing twice is harmless";
  // The second Close does not reach the engine again.
  EXPECT_EQ(engine.CloseCount(), 1);
}

// Close lets go of every handler there and then, those of scripts under way and of completions
// already queued included: what is still queued holds nothing of the owner's, whose code may be gone
// by the time the queue runs (a plug-in module unloaded, a process exiting).
TEST_F(WebView2Test, CloseLetsGoOfEveryHandlerAtOnce) {
  Open();
  // Each handler holds a copy of this pointer, so the weak pointer shows whether any handler is
  // still alive.
  auto alive = std::make_shared<int>(0);
  const std::weak_ptr<int> watch = alive;
  EventRegistrationToken token{};
  webView->add_WebMessageReceived(
      Callback<ICoreWebView2WebMessageReceivedEventHandler>([alive](ICoreWebView2*,
                                                                    ICoreWebView2WebMessageReceivedEventArgs*) {
        return S_OK;
      }).Get(),
      &token);
  webView->AddScriptToExecuteOnDocumentCreated(
      u"x", Callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>([alive](HRESULT, LPCWSTR) {
              return S_OK;
            }).Get());
  for (const char16_t* script : {u"1", u"2"})
    webView->ExecuteScript(
        script, Callback<ICoreWebView2ExecuteScriptCompletedHandler>([alive](HRESULT, LPCWSTR) { return S_OK; }).Get());
  // The first script's completion is queued now; the second is still with the engine.
  engines.Latest().SimulateScriptResult("1");
  // After the local copy is reset, only the handlers keep the int alive.
  alive.reset();
  ASSERT_FALSE(watch.expired());

  EXPECT_EQ(controller->Close(), S_OK);
  EXPECT_TRUE(watch.expired()) << "a handler outlived Close";
  // The queued completion still runs, and it finds no handler.
  Drain();
}

TEST_F(WebView2Test, ReleasingTheLastReferenceClosesTheWebView) {
  Open();
  // The controller still holds the web view, so only releasing the controller ends it.
  webView.Reset();
  // The controller's destructor runs on the owning thread and closes the web view there and then,
  // so the Closed event is seen without pumping.
  controller.Reset();
  // The engine went with the web view (AddressSanitizer would see it used afterwards).
  EXPECT_TRUE(standin::OpenWebViews().empty());
  EXPECT_EQ(EventsOf(WebViewEvent::Kind::Closed).size(), 1u);
}

TEST_F(WebView2Test, AHandlerThatClosesTheWebViewStopsTheOthers) {
  Open();
  int second = 0;
  EventRegistrationToken token{};
  webView->add_WebMessageReceived(
      Callback<ICoreWebView2WebMessageReceivedEventHandler>([&](ICoreWebView2*,
                                                                ICoreWebView2WebMessageReceivedEventArgs*) {
        // The web view keeps itself alive while its handlers run, so this handler may close it and
        // drop every reference the test holds.
        controller->Close();
        controller.Reset();
        webView.Reset();
        return S_OK;
      }).Get(),
      &token);
  webView->add_WebMessageReceived(
      Callback<ICoreWebView2WebMessageReceivedEventHandler>([&](ICoreWebView2*,
                                                                ICoreWebView2WebMessageReceivedEventArgs*) {
        ++second;
        return S_OK;
      }).Get(),
      &token);
  engines.Latest().SimulatePost("{}");
  // The first handler has run once the controller is gone.
  ASSERT_TRUE(Pump([&] { return !controller; }));
  Drain();
  // The web view was closed inside the first handler, so the second was never called.
  EXPECT_EQ(second, 0);
}

TEST_F(WebView2Test, ObserversRunOnTheWebViewsThreadAndCanBeRemoved) {
  Open();
  engines.Latest().SimulateConsoleMessage("error", "boom");
  engines.Latest().SimulateProcessFailed("gone");
  // The console message was simulated first, so it has been reported by the time the process
  // failure has.
  ASSERT_TRUE(Pump([&] { return !EventsOf(WebViewEvent::Kind::ProcessFailed).empty(); }));
  const auto console = EventsOf(WebViewEvent::Kind::ConsoleMessage);
  ASSERT_EQ(console.size(), 1u);
  // For console messages, detail carries the level and text carries the message.
  EXPECT_EQ(console[0].detail, "error");
  EXPECT_EQ(console[0].text, "boom");
  EXPECT_EQ(EventsOf(WebViewEvent::Kind::ProcessFailed)[0].text, "gone");
  // Every observer event so far arrived on the test's thread.
  for (auto id : eventThreads) EXPECT_EQ(id, std::this_thread::get_id());

  standin::RemoveObserver(observer);
  const std::size_t before = events.size();
  controller->Close();
  // The Closed event that Close sends reaches no removed observer.
  EXPECT_EQ(events.size(), before);
}

TEST_F(WebView2Test, TheHostsScreenshotAndDevToolsCallsNeedAnOpenWebView) {
  Open();
  const standin::WebViewId id = EventsOf(WebViewEvent::Kind::Created).at(0).id;
  bool done = false, ok = true;
  std::string error;
  // The request is taken while the web view is open, and its outcome comes back later through the
  // loop.
  EXPECT_TRUE(standin::CaptureScreenshot(id, "/tmp/never.png", [&](bool o, const std::string& e) {
    done = true;
    ok = o;
    error = e;
  }));
  EXPECT_EQ(engines.Latest().ScreenshotPaths(), std::vector<std::string>{"/tmp/never.png"});
  // A simulated failure and its error text pass through to the callback unchanged.
  ASSERT_TRUE(engines.Latest().SimulateScreenshotDone(false, "no pixels"));
  ASSERT_TRUE(Pump([&] { return done; }));
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, "no pixels");
  // Asked with no wait, the recording engine gives an empty URL.
  EXPECT_EQ(standin::DevToolsWebSocketUrl(id, 0ms), "") << "a recording engine has no DevTools";
  // An id with no open web view is refused at once.
  EXPECT_FALSE(standin::CaptureScreenshot(id + 1000, "/tmp/never.png", nullptr));
  controller->Close();
  // After Close the id is no longer registered, so the request is refused.
  EXPECT_FALSE(standin::CaptureScreenshot(id, "/tmp/never.png", nullptr));
}

TEST_F(WebView2Test, ConfigurationKeepsWhatWasSetUntilReset) {
  standin::EngineSettings settings;
  settings.kind = standin::EngineKind::Chromium;
  settings.windowed = false;
  settings.remoteDebuggingPort = true;
  settings.browserArguments = {"--force-dark-mode"};
  // This replaces the recording configuration the fixture put in place; no web view is made in
  // this test.
  standin::Configure(settings);
  const auto read = standin::Configuration();
  EXPECT_EQ(read.kind, standin::EngineKind::Chromium);
  EXPECT_FALSE(read.windowed);
  EXPECT_TRUE(read.remoteDebuggingPort);
  EXPECT_EQ(read.browserArguments, std::vector<std::string>{"--force-dark-mode"});
  // Reset brings back the defaults: windowed, no DevTools port, and the default browser path.
  standin::ResetConfiguration();
  const auto reset = standin::Configuration();
  EXPECT_TRUE(reset.windowed);
  EXPECT_FALSE(reset.remoteDebuggingPort);
  EXPECT_EQ(reset.browserPath, "/usr/bin/chromium");
}

}  // namespace
}  // namespace webview2
