/*
 * Tests RecordingEngine, which records what its owner asks of it and lets the test play the
 * browser's part through its Simulate calls. It also checks one ChromiumEngine whose browser
 * cannot start. Every event and every completion reaches the owner only as a task posted to the
 * TestLoop dispatcher. So a test first simulates, then calls Drain or RunUntil on its own thread,
 * and only then sees the results. Heard turns each listener call into one line of text, so a whole
 * sequence can be compared at once. The tests cover call order, navigation ids and replacement,
 * oldest-first script answers, listener swaps, Close, and a lost browser process.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "TestLoop.h"
#include "platform/webengine/ChromiumEngine.h"
#include "platform/webengine/RecordingEngine.h"

namespace webengine {
namespace {

using testing::TestLoop;
using namespace std::chrono_literals;

// Everything a listener heard, as text, in order.
struct Heard : WebEngineListener {
  // One entry per callback, in delivery order; the formats below are what the expectations spell
  // out.
  std::vector<std::string> events;
  void OnMessage(const std::string& json) override { events.push_back("message " + json); }
  void OnNavigationCompleted(NavigationId id, bool success) override {
    // Ids print as decimal numbers, so the first navigation reads "navigation 1 ok" or "navigation
    // 1 failed".
    events.push_back("navigation " + std::to_string(id) + (success ? " ok" : " failed"));
  }
  void OnProcessFailed(const std::string& reason) override { events.push_back("failed " + reason); }
  void OnConsoleMessage(const std::string& level, const std::string& text) override {
    events.push_back("console " + level + " " + text);
  }
};

// Members are built in declaration order, so the loop and listener exist before the engine that
// uses them. They are destroyed in reverse, so the engine goes first.
class RecordingEngineTest : public ::testing::Test {
 protected:
  // The fixture's engine gets its listener at once; tests that want another swap it with
  // SetListener.
  RecordingEngineTest() : engine(loop.MakeDispatcher()) { engine.SetListener(&heard); }

  TestLoop loop;
  Heard heard;
  RecordingEngine engine;
};

// Calls that only record do not need the loop. The two ExecuteScript calls wait for a result
// whether or not they have a handler, so PendingScripts is 2.
TEST_F(RecordingEngineTest, RecordsWhatTheOwnerDidInOrder) {
  engine.AddScriptOnDocumentCreated("first()");
  engine.AddScriptOnDocumentCreated("second()", InjectionTime::DocumentEnd, true);
  engine.ExecuteScript("SPVFD(3, 0.500000)");
  engine.ExecuteScript("SCVFD(1, -24.000000)", [](const ScriptResult&) {});
  engine.NavigateToString("<p>one</p>");
  engine.SetBounds(1, 2, 300, 400);
  engine.SetBounds(0, 0, 640, 480);

  ASSERT_EQ(engine.DocumentScripts().size(), 2u);
  EXPECT_EQ(engine.DocumentScripts()[0].source, "first()");
  // AddScriptOnDocumentCreated with only a source defaults to DocumentStart for all frames.
  EXPECT_EQ(engine.DocumentScripts()[0].time, InjectionTime::DocumentStart);
  EXPECT_FALSE(engine.DocumentScripts()[0].mainFrameOnly);
  EXPECT_EQ(engine.DocumentScripts()[1].source, "second()");
  EXPECT_EQ(engine.DocumentScripts()[1].time, InjectionTime::DocumentEnd);
  EXPECT_TRUE(engine.DocumentScripts()[1].mainFrameOnly);
  EXPECT_EQ(engine.ExecutedScripts(), (std::vector<std::string>{"SPVFD(3, 0.500000)", "SCVFD(1, -24.000000)"}));
  EXPECT_EQ(engine.Documents(), std::vector<std::string>{"<p>one</p>"});
  EXPECT_EQ(engine.BoundsHistory(), (std::vector<RecordingEngine::Bounds>{{1, 2, 300, 400}, {0, 0, 640, 480}}));
  EXPECT_EQ(engine.PendingScripts(), 2u);
}

TEST_F(RecordingEngineTest, KeepsTheChannelItWasGiven) {
  // A channel given at construction is kept as is; the fixture's engine, built without one,
  // reports the WebView2 path.
  RecordingEngine webkit(loop.MakeDispatcher(), PageChannel::WebKit("callback"));
  EXPECT_EQ(webkit.Channel().path, "webkit.messageHandlers.callback.postMessage");
  EXPECT_EQ(engine.Channel().path, "chrome.webview.postMessage");
}

// Each Simulate call queues exactly one task and calls nothing directly: 2 queued, 0 heard until
// Drain.
TEST_F(RecordingEngineTest, EventsArriveOnlyThroughTheDispatcher) {
  engine.SimulatePost(R"({"msg":"SPVFUI","paramIdx":3,"value":0.5})");
  engine.SimulateConsoleMessage("log", "hello");
  EXPECT_TRUE(heard.events.empty());
  EXPECT_EQ(loop.Queued(), 2u);
  loop.Drain();
  EXPECT_EQ(heard.events,
            (std::vector<std::string>{R"(message {"msg":"SPVFUI","paramIdx":3,"value":0.5})", "console log hello"}));
}

// The post is made and joined on another thread, but the listener runs inside RunUntil on the
// test's thread. The one-second limit only bounds a hang.
TEST_F(RecordingEngineTest, PostsFromAnotherThreadAreHeardOnTheOwnersThread) {
  std::thread::id heardOn;
  CallbackListener listener;
  listener.onMessage = [&](const std::string&) { heardOn = std::this_thread::get_id(); };
  engine.SetListener(&listener);
  std::thread page([&] { engine.SimulatePost("{}"); });
  page.join();
  ASSERT_TRUE(loop.RunUntil([&] { return heardOn != std::thread::id(); }, 1s));
  EXPECT_EQ(heardOn, std::this_thread::get_id());
}

// Navigation ids start at 1, and 0 means no navigation was started. IsLoading stays true until the
// queued completion is delivered, not when it is simulated. A second completion returns false
// because nothing is loading.
TEST_F(RecordingEngineTest, LoadingLastsUntilTheCompletionIsDelivered) {
  EXPECT_FALSE(engine.IsLoading());
  const NavigationId id = engine.NavigateToString("<p>x</p>");
  EXPECT_EQ(id, 1u);
  EXPECT_TRUE(engine.IsLoading());
  ASSERT_TRUE(engine.SimulateNavigationCompleted(true));
  EXPECT_TRUE(engine.IsLoading()) << "the owner has not been told yet";
  loop.Drain();
  EXPECT_FALSE(engine.IsLoading());
  EXPECT_EQ(heard.events, std::vector<std::string>{"navigation 1 ok"});
  EXPECT_FALSE(engine.SimulateNavigationCompleted(true)) << "nothing is running";
}

TEST_F(RecordingEngineTest, FailedLoadAlsoEndsLoading) {
  engine.NavigateToString("<p>x</p>");
  engine.SimulateNavigationCompleted(false);
  loop.Drain();
  EXPECT_FALSE(engine.IsLoading());
  EXPECT_EQ(heard.events, std::vector<std::string>{"navigation 1 failed"});
}

// Starting navigation 2 queues "navigation 1 failed" at once. The late report for id 1 is dropped.
// A completion without an id applies to the current navigation, which gives "navigation 2 ok".
TEST_F(RecordingEngineTest, ASecondNavigationReplacesTheFirst) {
  const NavigationId first = engine.NavigateToString("<p>1</p>");
  const NavigationId second = engine.NavigateToString("<p>2</p>");
  EXPECT_EQ(second, first + 1);
  // The browser's late word on the first one changes nothing.
  engine.SimulateNavigationCompleted(first, true);
  engine.SimulateNavigationCompleted(true);
  loop.Drain();
  EXPECT_EQ(heard.events, (std::vector<std::string>{"navigation 1 failed", "navigation 2 ok"}));
  EXPECT_FALSE(engine.IsLoading());
  EXPECT_EQ(engine.Documents().size(), 2u);
}

// Only the first report for an id counts, so the later failure for id 1 adds nothing.
TEST_F(RecordingEngineTest, ACompletionIsReportedOnce) {
  const NavigationId id = engine.NavigateToString("<p>1</p>");
  engine.SimulateNavigationCompleted(id, true);
  engine.SimulateNavigationCompleted(id, false);
  loop.Drain();
  EXPECT_EQ(heard.events, std::vector<std::string>{"navigation 1 ok"});
}

// A navigation that has already been reported is not replaced, so no "failed" entry appears for 1.
TEST_F(RecordingEngineTest, ANavigationAfterTheFirstEndedReplacesNothing) {
  engine.NavigateToString("<p>1</p>");
  engine.SimulateNavigationCompleted(true);
  loop.Drain();
  engine.NavigateToString("<p>2</p>");
  engine.SimulateNavigationCompleted(true);
  loop.Drain();
  EXPECT_EQ(heard.events, (std::vector<std::string>{"navigation 1 ok", "navigation 2 ok"}));
}

// Results are matched to ExecuteScript calls first in, first out. The fire-and-forget call takes
// the second result, which is why "ignored" reaches no one. A fourth result finds no waiter and
// returns false. Handlers run only after Drain.
TEST_F(RecordingEngineTest, ScriptResultsAnswerCallsOldestFirst) {
  std::vector<std::string> answers;
  const auto record = [&](const std::string& name) {
    return [&answers, name](const ScriptResult& r) {
      answers.push_back(name + (r.succeeded ? " = " + r.json : " ! " + r.error));
    };
  };
  engine.ExecuteScript("a", record("a"));
  engine.ExecuteScript("fire and forget");
  engine.ExecuteScript("c", record("c"));
  EXPECT_TRUE(engine.SimulateScriptResult("1"));
  EXPECT_TRUE(engine.SimulateScriptResult("\"ignored\""));
  EXPECT_TRUE(engine.SimulateScriptError("ReferenceError: c is not defined"));
  EXPECT_FALSE(engine.SimulateScriptResult("2")) << "nobody is waiting";
  EXPECT_TRUE(answers.empty());
  loop.Drain();
  EXPECT_EQ(answers, (std::vector<std::string>{"a = 1", "c ! ReferenceError: c is not defined"}));
}

// The listener is read when a task runs, not when the event is simulated. So "1", queued before
// the swap, still goes to `other`. With a null listener, message "3" is dropped.
TEST_F(RecordingEngineTest, ListenerIsTheOneSetWhenTheEventIsDelivered) {
  Heard other;
  engine.SimulatePost("1");
  engine.SetListener(&other);
  engine.SimulatePost("2");
  loop.Drain();
  EXPECT_TRUE(heard.events.empty());
  EXPECT_EQ(other.events, (std::vector<std::string>{"message 1", "message 2"}));
  engine.SetListener(nullptr);
  engine.SimulatePost("3");
  loop.Drain();
  EXPECT_EQ(other.events.size(), 2u);
}

// Close discards the queued result, post and completion, and clears loading. After that, calls are
// ignored: NavigateToString returns 0, a second Close is not counted, and nothing more is
// recorded.
TEST_F(RecordingEngineTest, CloseDropsWhatIsStillQueuedAndLaterCalls) {
  bool answered = false;
  engine.ExecuteScript("x", [&](const ScriptResult&) { answered = true; });
  engine.NavigateToString("<p>x</p>");
  engine.SimulateScriptResult("1");
  engine.SimulatePost("{}");
  engine.SimulateNavigationCompleted(true);
  engine.Close();
  loop.Drain();
  EXPECT_FALSE(answered);
  EXPECT_TRUE(heard.events.empty());
  EXPECT_FALSE(engine.IsLoading());
  EXPECT_TRUE(engine.IsClosed());

  engine.ExecuteScript("after");
  engine.AddScriptOnDocumentCreated("after");
  engine.SetBounds(0, 0, 1, 1);
  EXPECT_EQ(engine.NavigateToString("<p>after</p>"), 0u);
  engine.Close();
  EXPECT_EQ(engine.CloseCount(), 1);
  EXPECT_EQ(engine.ExecutedScripts(), std::vector<std::string>{"x"});
  EXPECT_TRUE(engine.DocumentScripts().empty());
  EXPECT_TRUE(engine.BoundsHistory().empty());
  EXPECT_EQ(engine.Documents().size(), 1u);
}

// A lost process answers each waiting script with "the browser is gone". The running navigation is
// reported failed before the failure event. Later scripts get the same error, navigation returns
// 0, and posts and further failures bring no events.
TEST_F(RecordingEngineTest, LostBrowserAnswersEveryoneThenCallsFailQuietly) {
  std::vector<std::string> answers;
  const auto record = [&](const ScriptResult& r) { answers.push_back(r.succeeded ? r.json : "error " + r.error); };
  engine.NavigateToString("<p>x</p>");
  engine.ExecuteScript("waiting", record);
  engine.SimulateProcessFailed("killed");
  loop.Drain();
  EXPECT_EQ(answers, std::vector<std::string>{"error the browser is gone"});
  EXPECT_EQ(heard.events, (std::vector<std::string>{"navigation 1 failed", "failed killed"}));
  EXPECT_FALSE(engine.IsLoading());

  engine.ExecuteScript("later", record);
  EXPECT_EQ(engine.NavigateToString("<p>y</p>"), 0u);
  EXPECT_FALSE(engine.IsLoading());
  engine.SimulatePost("{}");
  engine.SimulateProcessFailed("again");
  loop.Drain();
  EXPECT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1], "error the browser is gone");
  EXPECT_EQ(heard.events.size(), 2u) << "events stop";
}

// Screenshot paths are recorded when requested. Completions answer the requests in order, so a
// third completion finds none and returns false.
TEST_F(RecordingEngineTest, ScreenshotsWaitForTheTest) {
  std::vector<std::string> done;
  engine.CaptureScreenshot("/tmp/a.png", [&](bool ok, const std::string& e) { done.push_back(ok ? "ok" : e); });
  engine.CaptureScreenshot("/tmp/b.png", [&](bool ok, const std::string& e) { done.push_back(ok ? "ok" : e); });
  EXPECT_EQ(engine.ScreenshotPaths(), (std::vector<std::string>{"/tmp/a.png", "/tmp/b.png"}));
  EXPECT_TRUE(engine.SimulateScreenshotDone(true));
  EXPECT_TRUE(engine.SimulateScreenshotDone(false, "no pixels"));
  EXPECT_FALSE(engine.SimulateScreenshotDone(true));
  loop.Drain();
  EXPECT_EQ(done, (std::vector<std::string>{"ok", "no pixels"}));
}

// An empty std::function dispatcher is rejected when the engine is built.
TEST(WebEngine, NeedsADispatcher) { EXPECT_THROW(RecordingEngine(Dispatcher{}), std::invalid_argument); }

// The engine is destroyed with its post still queued; running that task later calls no listener.
TEST(WebEngine, TasksQueuedBeforeTheEngineWentAwayDoNothing) {
  TestLoop loop;
  Heard heard;
  {
    RecordingEngine engine(loop.MakeDispatcher());
    engine.SetListener(&heard);
    engine.SimulatePost("{}");
  }
  loop.Drain();
  EXPECT_TRUE(heard.events.empty());
}

// A browser that cannot be started behaves like one that died at once; no browser is needed for this.
TEST(ChromiumEngineWithoutBrowser, FailsQuietly) {
  // The engine is never running and has no pid (-1). The script gets an error, navigation returns
  // 0, and exactly one failure event names the path. Up to two seconds are allowed for both to
  // arrive.
  TestLoop loop;
  Heard heard;
  ChromiumOptions options;
  options.browserPath = "/nonexistent/chromium";
  ChromiumEngine engine(loop.MakeDispatcher(), options);
  engine.SetListener(&heard);
  EXPECT_FALSE(engine.IsRunning());
  EXPECT_EQ(engine.BrowserPid(), -1);
  std::string answer;
  engine.ExecuteScript("1", [&](const ScriptResult& r) { answer = r.succeeded ? r.json : "error"; });
  EXPECT_EQ(engine.NavigateToString("<p>x</p>"), 0u);
  EXPECT_FALSE(engine.IsLoading());
  engine.AddScriptOnDocumentCreated("x");
  engine.SetBounds(0, 0, 10, 10);
  ASSERT_TRUE(loop.RunUntil([&] { return !answer.empty() && !heard.events.empty(); }, 2s));
  EXPECT_EQ(answer, "error");
  ASSERT_EQ(heard.events.size(), 1u);
  EXPECT_NE(heard.events[0].find("failed cannot start /nonexistent/chromium"), std::string::npos) << heard.events[0];
  // With no browser, the DevTools address is empty after the 10 ms wait.
  EXPECT_EQ(engine.DevToolsWebSocketUrl(10ms), "");
  const std::string folder = engine.ProfileDirectory();
  engine.Close();
  // The profile folder is named even without a browser, and it no longer exists once Close
  // returns.
  EXPECT_FALSE(folder.empty());
  EXPECT_NE(::access(folder.c_str(), F_OK), 0) << "the profile folder is removed";
}

}  // namespace
}  // namespace webengine
