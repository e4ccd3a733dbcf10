// The Chromium engine against Debian's Chromium. Every test starts a browser of its own; all of them
// skip where /usr/bin/chromium is not installed.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "TestLoop.h"
#include "BrowserProcess.h"
#include "platform/webengine/ChromiumEngine.h"

namespace webengine {
namespace {

using testing::TestLoop;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Records every listener call with its thread, so TearDown can check that all of them ran on the
// loop's owner thread.
struct Recorder : WebEngineListener {
  std::vector<std::string> messages;
  std::map<NavigationId, bool> completions;
  std::vector<NavigationId> completionOrder;
  std::vector<std::string> failures;
  std::vector<std::pair<std::string, std::string>> console;
  std::vector<std::thread::id> threads;  // the thread of every call

  void OnMessage(const std::string& json) override {
    threads.push_back(std::this_thread::get_id());
    messages.push_back(json);
  }
  void OnNavigationCompleted(NavigationId id, bool success) override {
    threads.push_back(std::this_thread::get_id());
    // A second report for the same id fails the test.
    EXPECT_EQ(completions.count(id), 0u) << "navigation " << id << " reported twice";
    completions[id] = success;
    completionOrder.push_back(id);
  }
  void OnProcessFailed(const std::string& reason) override {
    threads.push_back(std::this_thread::get_id());
    failures.push_back(reason);
  }
  void OnConsoleMessage(const std::string& level, const std::string& text) override {
    threads.push_back(std::this_thread::get_id());
    console.emplace_back(level, text);
  }
};

// A document of about `bytes` bytes made like the editor page: a large style sheet, a large script
// and a long body, with a marker element at the very end.
std::string LargeDocument(std::size_t bytes) {
  std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>large</title>\n<style>\n";
  // Style rules up to a quarter of `bytes`, script up to half, body rows until 64 bytes remain for
  // the marker and closing tags; e.g. 1276398 gives about 319 kB of style.
  for (int i = 0; html.size() < bytes / 4; ++i) {
    html += ".rule" + std::to_string(i) + " { color: #" + std::to_string(100000 + i % 800000) +
            "; margin: " + std::to_string(i % 17) + "px; background: url(\"data:image/svg+xml,%3csvg/%3e\"); }\n";
  }
  html += "</style>\n<script>\nwindow.tables = [];\n";
  for (int i = 0; html.size() < bytes / 2; ++i) {
    html += "tables.push([" + std::to_string(i) + ", 'entry " + std::to_string(i) + "', " + std::to_string(i * 0.25) +
            ", 'abcdefghijklmnopqrstuvwxyz0123456789']);\n";
  }
  html += "</script>\n</head><body>\n";
  for (int i = 0; html.size() + 64 < bytes; ++i) {
    html += "<div class=\"rule" + std::to_string(i % 500) + "\">row " + std::to_string(i) + " of the long body</div>\n";
  }
  html += "<div id=\"last\">end</div>\n</body></html>\n";
  return html;
}

// Every live (not zombie) process whose process group is `group` or whose command line names `text`.
std::vector<std::string> LiveProcesses(int group, const std::string& text) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const int pid = std::stoi(name);
    const std::string stat = detail::ReadProcessFile(pid, "stat");
    // The command name in parentheses may hold spaces or ')', so the last ')' ends it; after ") "
    // come state, parent pid and process group.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    char state = 0;
    int ppid = 0, pgrp = 0;
    fields >> state >> ppid >> pgrp;
    // Zombies and dead processes no longer run and are skipped.
    if (state == 'Z' || state == 'X') continue;
    std::string cmdline = detail::ReadProcessFile(pid, "cmdline");
    // Command-line arguments are NUL-separated; spaces make them searchable as one line.
    for (auto& c : cmdline) c = c == '\0' ? ' ' : c;
    // The group catches the browser's children, since the browser's pid is used as the group; the
    // folder text catches processes outside the group whose command line names the profile folder.
    if (pgrp == group || (!text.empty() && cmdline.find(text) != std::string::npos)) {
      found.push_back(name + " " + std::string(1, state) + " " + cmdline.substr(0, 120));
    }
  }
  return found;
}

// Signal 0 only probes; a zombie still answers, so ESRCH means the process has been reaped.
bool Reaped(int pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// After Close: the browser reaped, none of its processes alive (the crash reporter, which lives
// outside the process group, included), and its folder gone for good: nothing writes it back later.
void ExpectGoneForGood(int pid, const std::string& folder) {
  EXPECT_TRUE(Reaped(pid)) << "the browser is reaped, not left a zombie";
  EXPECT_FALSE(std::filesystem::exists(folder)) << "the profile folder is removed";
  std::vector<std::string> left;
  // Up to 40 checks 50 ms apart, about 2 s, for helpers to exit.
  for (int i = 0; i < 40; ++i) {
    left = LiveProcesses(pid, folder);
    if (left.empty()) break;
    std::this_thread::sleep_for(50ms);
  }
  for (const auto& p : left) ADD_FAILURE() << "left behind: " << p;
  // A further second, then the folder is checked again to catch a late write.
  std::this_thread::sleep_for(1s);
  EXPECT_FALSE(std::filesystem::exists(folder)) << "something wrote into the folder after Close";
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

class ChromiumEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ChromiumEngine::BrowserAvailable()) GTEST_SKIP() << "/usr/bin/chromium is not installed";
  }

  void TearDown() override {
    // Closing here ends the browser within the test, before the thread check covers every
    // delivered call.
    if (engine) engine->Close();
    for (auto id : listener.threads) EXPECT_EQ(id, loop.Owner()) << "a listener call off the owner's thread";
  }

  void Start(ChromiumOptions options = {}) {
    // Listener calls and callbacks run only when the test runs the loop, as in RunUntil.
    engine = std::make_unique<ChromiumEngine>(loop.MakeDispatcher(), std::move(options));
    engine->SetListener(&listener);
  }

  // Generous: the first load includes the browser's start, which a busy machine makes slow.
  bool WaitForCompletion(NavigationId id, std::chrono::milliseconds timeout = 180s) {
    return loop.RunUntil([&] { return listener.completions.count(id) != 0; }, timeout);
  }

  // Shows `html` and waits for the navigation's end; true when it loaded.
  bool Load(const std::string& html, std::chrono::milliseconds timeout = 180s) {
    const NavigationId id = engine->NavigateToString(html);
    if (id == 0) return false;
    // A completion that arrives but is false counts as a failed load.
    return WaitForCompletion(id, timeout) && listener.completions[id];
  }

  ScriptResult Eval(const std::string& script, std::chrono::milliseconds timeout = 30s) {
    ScriptResult result;
    bool answered = false;
    engine->ExecuteScript(script, [&](const ScriptResult& r) {
      EXPECT_EQ(std::this_thread::get_id(), loop.Owner());
      result = r;
      answered = true;
    });
    // An unanswered script is reported as a failure, so a test sees a timeout as an error.
    if (!loop.RunUntil([&] { return answered; }, timeout)) return ScriptResult{false, {}, "no answer in time"};
    return result;
  }

  std::string EvalJson(const std::string& script) {
    const ScriptResult r = Eval(script);
    EXPECT_TRUE(r.succeeded) << script << ": " << r.error;
    return r.json;
  }

  TestLoop loop;
  Recorder listener;
  std::unique_ptr<ChromiumEngine> engine;
};

TEST_F(ChromiumEngineTest, DocumentCreationScriptsRunBeforePageScriptsInEveryDocument) {
  Start();
  // The first document script sees postMessage already defined, so the channel is in place before
  // any document script runs.
  engine->AddScriptOnDocumentCreated("window.order = ['first:' + typeof window.chrome.webview.postMessage];");
  engine->AddScriptOnDocumentCreated("window.order.push('second');");
  const std::string page =
      "<html><head><script>order.push('page head')</script></head>"
      "<body><script>order.push('page body')</script></body></html>";
  ASSERT_TRUE(Load(page));
  // Document-start scripts run in registration order, before the page's head and body scripts.
  EXPECT_EQ(EvalJson("order"), R"(["first:function","second","page head","page body"])");
  // A later document gets them again, from scratch.
  ASSERT_TRUE(Load(page));
  EXPECT_EQ(EvalJson("order"), R"(["first:function","second","page head","page body"])");
}

TEST_F(ChromiumEngineTest, ScriptsAddedLaterApplyFromTheNextDocumentOn) {
  Start();
  ASSERT_TRUE(Load("<p>one</p>"));
  engine->AddScriptOnDocumentCreated("window.late = 'yes';");
  // The current document never receives a script registered after it was created.
  EXPECT_EQ(EvalJson("typeof window.late"), R"("undefined")");
  ASSERT_TRUE(Load("<p>two</p>"));
  EXPECT_EQ(EvalJson("window.late"), R"("yes")");
}

TEST_F(ChromiumEngineTest, DocumentEndScriptsRunAfterParsingBeforeThePagesOwnListeners) {
  Start();
  engine->AddScriptOnDocumentCreated("window.order = [];");
  // The document-end script's DOMContentLoaded listener is registered before the page's, so it
  // runs after the body is parsed (the last element exists) and before the page's own listener.
  engine->AddScriptOnDocumentCreated("order.push('end, last element ' + !!document.getElementById('last'));",
                                     InjectionTime::DocumentEnd);
  ASSERT_TRUE(
      Load("<html><head><script>"
           "document.addEventListener('DOMContentLoaded', () => order.push('page listener'));"
           "</script></head><body><p>text</p><script>order.push('page body')</script>"
           "<div id='last'></div></body></html>"));
  EXPECT_EQ(EvalJson("order"), R"(["page body","end, last element true","page listener"])");
}

TEST_F(ChromiumEngineTest, DocumentEndScriptsDeclareGlobalsLikeAScript) {
  Start();
  // Through indirect eval, var and function declarations become globals that later evaluations can
  // call: 7 * 2 gives 14.
  engine->AddScriptOnDocumentCreated("var endValue = 7; function endFunction() { return endValue * 2; }",
                                     InjectionTime::DocumentEnd, true);
  ASSERT_TRUE(Load("<p>x</p>"));
  EXPECT_EQ(EvalJson("endFunction()"), "14");
}

TEST_F(ChromiumEngineTest, MainFrameOnlyScriptsSkipIframes) {
  Start();
  engine->AddScriptOnDocumentCreated("window.everywhere = true;");
  engine->AddScriptOnDocumentCreated("window.mainOnly = true;", InjectionTime::DocumentStart, true);
  engine->AddScriptOnDocumentCreated("window.mainOnlyEnd = true;", InjectionTime::DocumentEnd, true);
  // A srcdoc iframe gives a child frame with its own window.
  ASSERT_TRUE(Load("<iframe id='f' srcdoc='<p>inner</p>'></iframe>"));
  EXPECT_EQ(EvalJson("[!!window.everywhere, !!window.mainOnly, !!window.mainOnlyEnd]"), "[true,true,true]");
  // The iframe gets only the all-frames document-start script; both main-frame-only scripts,
  // wrapped or not, skip it.
  EXPECT_EQ(EvalJson("(() => { const w = document.getElementById('f').contentWindow;"
                     " return [!!w.everywhere, !!w.mainOnly, !!w.mainOnlyEnd]; })()"),
            "[true,false,false]");
  // The channel, too, is the main frame's alone.
  EXPECT_EQ(EvalJson("typeof document.getElementById('f').contentWindow.chrome.webview"), R"("undefined")");
}

struct PostCase {
  const char* name;
  const char* posted;    // a JavaScript expression
  const char* expected;  // the text OnMessage receives
  friend void PrintTo(const PostCase& c, std::ostream* os) { *os << c.name; }
};

class ChromiumPosts : public ChromiumEngineTest, public ::testing::WithParamInterface<PostCase> {};

TEST_P(ChromiumPosts, ReachOnMessageAsJsonOnTheOwnersThread) {
  Start();
  ASSERT_TRUE(Load("<p>page</p>"));
  const std::size_t before = listener.messages.size();
  // postMessage returns undefined, which Eval reports as "null".
  EXPECT_EQ(EvalJson(std::string("window.chrome.webview.postMessage(") + GetParam().posted + ")"), "null");
  // Posts arrive asynchronously, so the test waits for the count to grow before reading the last
  // one.
  ASSERT_TRUE(loop.RunUntil([&] { return listener.messages.size() > before; }, 10s));
  EXPECT_EQ(listener.messages.back(), GetParam().expected);
}

// The undefined property is dropped and bare undefined becomes null, as JSON.stringify does.
INSTANTIATE_TEST_SUITE_P(Values, ChromiumPosts,
                         ::testing::Values(PostCase{"pageMessage", R"({msg: 'SPVFUI', paramIdx: 3, value: 0.5})",
                                                    R"({"msg":"SPVFUI","paramIdx":3,"value":0.5})"},
                                           PostCase{"string", R"('hello "you"')", R"("hello \"you\"")"},
                                           PostCase{"number", "42.5", "42.5"},
                                           PostCase{"array", "[1, 'two', null, true]", R"([1,"two",null,true])"},
                                           PostCase{"nested", "{a: {b: [{}]}, u: undefined}", R"({"a":{"b":[{}]}})"},
                                           PostCase{"undefined", "undefined", "null"},
                                           PostCase{"nonAscii", "{text: 'Grüße ✓'}", R"({"text":"Grüße ✓"})"},
                                           PostCase{"base64Payload",
                                                    R"({msg: 'SAMFUI', msgTag: 100, ctrlTag: -1, data: btoa('Empty')})",
                                                    R"({"msg":"SAMFUI","msgTag":100,"ctrlTag":-1,"data":"RW1wdHk="})"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChromiumEngineTest, PostsFromPageScriptsArriveInOrder) {
  Start();
  engine->AddScriptOnDocumentCreated("function IPlugSendMsg(m) {window.chrome.webview.postMessage(m)};");
  // Fifty posts made by the page's own script while it loads, through a function a document script
  // defines.
  ASSERT_TRUE(Load("<script>for (let i = 0; i < 50; ++i) IPlugSendMsg({msg: 'BPCFUI', paramIdx: i});</script>"));
  ASSERT_TRUE(loop.RunUntil([&] { return listener.messages.size() == 50; }, 10s));
  for (int i = 0; i < 50; ++i) {
    // Each message's index must match its position, so none is lost or reordered.
    EXPECT_EQ(Json::parse(listener.messages[i])["paramIdx"], i);
  }
}

TEST_F(ChromiumEngineTest, WebKitChannelAndSerializerAreConfigurable) {
  ChromiumOptions options;
  options.channel = PageChannel::WebKit("callback");
  // The serializer is a JavaScript function expression used in place of JSON.stringify; the
  // two-space indentation shows it was used.
  options.channel.serializer = "(v) => JSON.stringify(v, null, 2)";
  Start(options);
  ASSERT_TRUE(Load("<p>page</p>"));
  // With a WebKit channel the page gets only that path, not chrome.webview.
  EXPECT_EQ(EvalJson("typeof window.chrome.webview"), R"("undefined")");
  Eval("webkit.messageHandlers.callback.postMessage({msg: 'SPVFUI', paramIdx: 3})");
  ASSERT_TRUE(loop.RunUntil([&] { return !listener.messages.empty(); }, 10s));
  EXPECT_EQ(listener.messages[0], "{\n  \"msg\": \"SPVFUI\",\n  \"paramIdx\": 3\n}");
}

TEST_F(ChromiumEngineTest, ThePageSeesOnlyTheChannelNotTheBinding) {
  Start();
  ASSERT_TRUE(Load("<p>page</p>"));
  // No global name with this prefix remains on window, so the binding the channel uses is hidden
  // from the page.
  EXPECT_EQ(EvalJson("Object.getOwnPropertyNames(window).filter(n => n.startsWith('__vorlak'))"), "[]");
  // A cyclic object cannot be posted: the page's call throws and nothing reaches the owner.
  const ScriptResult cyclic = Eval("const o = {}; o.o = o; window.chrome.webview.postMessage(o)");
  EXPECT_FALSE(cyclic.succeeded);
  EXPECT_NE(cyclic.error.find("circular"), std::string::npos) << cyclic.error;
  // Gives any stray post time to arrive before the check that none did.
  loop.RunFor(200ms);
  EXPECT_TRUE(listener.messages.empty());
}

struct EvalCase {
  const char* name;
  const char* script;
  bool succeeded;
  const char* expected;  // json, or a part of the error
  friend void PrintTo(const EvalCase& c, std::ostream* os) { *os << c.name; }
};

class ChromiumScripts : public ChromiumEngineTest, public ::testing::WithParamInterface<EvalCase> {};

TEST_P(ChromiumScripts, ReportResultsAndErrors) {
  Start();
  // The page defines SPVFD globally, so the pageFunction case calls the page's own function.
  ASSERT_TRUE(Load("<script>function SPVFD(i, v) { window.last = [i, v]; return 'set'; }</script>"));
  const ScriptResult r = Eval(GetParam().script);
  EXPECT_EQ(r.succeeded, GetParam().succeeded) << r.json << r.error;
  if (GetParam().succeeded) {
    EXPECT_EQ(r.json, GetParam().expected);
  } else {
    EXPECT_NE(r.error.find(GetParam().expected), std::string::npos) << r.error;
  }
}

// A statement's completion value is undefined, hence "null"; a promise is returned by value as an
// empty object, not awaited; a BigInt fails as JSON.stringify does.
INSTANTIATE_TEST_SUITE_P(
    Values, ChromiumScripts,
    ::testing::Values(
        EvalCase{"arithmetic", "1 + 1", true, "2"}, EvalCase{"pageFunction", "SPVFD(3, 0.500000)", true, R"("set")"},
        EvalCase{"object", "({a: [1, true, null], s: 'x'})", true, R"({"a":[1,true,null],"s":"x"})"},
        EvalCase{"undefined", "undefined", true, "null"}, EvalCase{"statement", "var declared = 1;", true, "null"},
        EvalCase{"nan", "0 / 0", true, "null"}, EvalCase{"negativeZero", "-0", true, "0"},
        EvalCase{"thrownError", "throw new Error('boom')", false, "Error: boom"},
        EvalCase{"thrownString", "throw 'plain'", false, "plain"},
        EvalCase{"referenceError", "notDefinedAnywhere()", false, "ReferenceError"},
        EvalCase{"syntaxError", "SPVFD(3, ", false, "SyntaxError"}, EvalCase{"bigint", "10n", false, "BigInt"},
        EvalCase{"promiseIsNotAwaited", "Promise.resolve(5)", true, "{}"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChromiumEngineTest, ScriptsRunInOrderAndFireAndForgetIsAllowed) {
  Start();
  ASSERT_TRUE(Load("<script>window.calls = [];</script>"));
  // No callback: fire and forget. The next EvalJson is answered after all twenty because scripts
  // run in order.
  for (int i = 0; i < 20; ++i) engine->ExecuteScript("calls.push(" + std::to_string(i) + ")");
  EXPECT_EQ(EvalJson("calls.length"), "20");
  EXPECT_EQ(EvalJson("calls.join(',')"), R"("0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19")");
}

TEST_F(ChromiumEngineTest, AScriptOfAMegabyteRuns) {
  Start();
  ASSERT_TRUE(Load("<p>x</p>"));
  // The size of the largest script the senders may produce.
  const std::size_t letters = 1048575 - std::string("''.length").size();
  const std::string script = "'" + std::string(letters, 'a') + "'.length";
  ASSERT_EQ(script.size(), 1048575u);
  EXPECT_EQ(EvalJson(script), std::to_string(letters));
}

TEST_F(ChromiumEngineTest, CallsMadeBeforeTheBrowserIsReadyAreKeptInOrder) {
  // The browser is still starting, so each call is queued and applied in order before the
  // navigation.
  Start();
  // Nothing of this can have reached the browser yet: it is still starting.
  engine->AddScriptOnDocumentCreated("window.early = 'creation';");
  engine->SetBounds(0, 0, 500, 300);
  const NavigationId id = engine->NavigateToString("<script>window.fromPage = window.early;</script>");
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(WaitForCompletion(id));
  EXPECT_TRUE(listener.completions[id]);
  // The page read the early document script's value, and the viewport took the early bounds.
  EXPECT_EQ(EvalJson("[fromPage, innerWidth, innerHeight]"), R"(["creation",500,300])");
}

TEST_F(ChromiumEngineTest, LargeDocumentNavigatesAndCompletes) {
  Start();
  ASSERT_TRUE(Load("<p>warm-up</p>"));
  const std::string html = LargeDocument(1276398);
  ASSERT_GE(html.size(), 1276398u - 200);
  for (int round = 0; round < 3; ++round) {
    // A fresh copy each round, because NavigateToString takes the markup by value and consumes it.
    std::string copy = html;
    const auto start = Clock::now();
    const NavigationId id = engine->NavigateToString(std::move(copy));
    const auto returned = Clock::now();
    ASSERT_TRUE(WaitForCompletion(id));
    const auto completed = Clock::now();
    EXPECT_TRUE(listener.completions[id]);
    // Far below any page load: the copy of the markup is all the call does on the owner's thread.
    EXPECT_LT(Seconds(returned - start), 0.5) << "NavigateToString must not wait for the browser";
    std::cout << "[ timing   ] " << html.size() << "-byte document: NavigateToString returned in "
              << Seconds(returned - start) * 1000 << " ms, navigation completed after "
              << Seconds(completed - start) * 1000 << " ms" << std::endl;
    // Stored as a test property in the test's result output.
    RecordProperty("navigation_ms_" + std::to_string(round),
                   std::to_string(static_cast<int>(Seconds(completed - start) * 1000)));
  }
  // All of it arrived: the last element, and every byte of the markup.
  EXPECT_EQ(EvalJson("document.getElementById('last').textContent"), R"("end")");
  EXPECT_EQ(EvalJson("tables.length > 1000"), "true");
  EXPECT_EQ(EvalJson("document.readyState"), R"("complete")");
}

TEST_F(ChromiumEngineTest, SecondNavigateToStringReplacesTheFirst) {
  Start();
  ASSERT_TRUE(Load("<p>warm-up</p>"));
  engine->AddScriptOnDocumentCreated("window.created = (window.created || 0) + 1;");
  // The large first document is still loading when the second replaces it; the base class reports
  // the first as failed at once.
  const NavigationId first =
      engine->NavigateToString(LargeDocument(1276398) + "<script>window.which = 'first'</script>");
  const NavigationId second = engine->NavigateToString("<title>second</title><script>window.which = 'second'</script>");
  ASSERT_TRUE(WaitForCompletion(second));
  EXPECT_TRUE(listener.completions.count(first));
  EXPECT_FALSE(listener.completions[first]);
  EXPECT_TRUE(listener.completions[second]);
  // Id 1 is the warm-up load, so the replaced first document is reported before the second.
  EXPECT_EQ(listener.completionOrder, (std::vector<NavigationId>{1, first, second}));
  EXPECT_FALSE(engine->IsLoading());
  // which and created show one fresh document whose scripts ran once, and no marker element means
  // the large document was never shown.
  EXPECT_EQ(EvalJson("[document.title, which, created, !!document.getElementById('last')]"),
            R"(["second","second",1,false])");
  // Nothing more is said about the first one later on.
  loop.RunFor(500ms);
  // Later browser reports about the replaced navigation are stale and dropped.
  EXPECT_EQ(listener.completionOrder.size(), 3u);
}

TEST_F(ChromiumEngineTest, ThePagesOwnNavigationsAreReportedToo) {
  Start();
  engine->AddScriptOnDocumentCreated("window.created = (window.created || 0) + 1;");
  ASSERT_TRUE(Load("<title>doc</title><script>window.chrome.webview.postMessage('loaded')</script>"));
  ASSERT_EQ(listener.completionOrder.size(), 1u);

  // The page reloads itself: a new document, its scripts and the channel again, reported under an
  // id of its own once it has loaded.
  engine->ExecuteScript("location.reload()");
  ASSERT_TRUE(loop.RunUntil([&] { return listener.completionOrder.size() == 2; }, 60s));
  const NavigationId reload = listener.completionOrder.back();
  EXPECT_GT(reload, 1u);
  EXPECT_TRUE(listener.completions[reload]) << "the document from memory loaded again";
  EXPECT_FALSE(engine->IsLoading());
  EXPECT_EQ(EvalJson("[document.title, created, document.readyState]"), R"(["doc",1,"complete"])");
  EXPECT_EQ(listener.messages, (std::vector<std::string>{"\"loaded\"", "\"loaded\""}));

  // Somewhere with nothing to show: reported, unsuccessfully.
  engine->ExecuteScript("location.href = '/elsewhere.html'");
  ASSERT_TRUE(loop.RunUntil([&] { return listener.completionOrder.size() == 3; }, 60s));
  EXPECT_FALSE(listener.completions[listener.completionOrder.back()]);

  // A document shown from memory afterwards has the next id, and loads.
  const NavigationId next = engine->NavigateToString("<p>next</p>");
  // Page navigations take ids from the same counter as NavigateToString, so this id is larger.
  EXPECT_GT(next, listener.completionOrder.back());
  ASSERT_TRUE(WaitForCompletion(next));
  EXPECT_TRUE(listener.completions[next]);
  loop.RunFor(500ms);
  // Four reports: the first load, the reload, the failed move and this one.
  EXPECT_EQ(listener.completionOrder.size(), 4u) << "each navigation is reported once";
}

TEST_F(ChromiumEngineTest, ScriptsExecutedWhileLoadingAreAnsweredAndHarmNothing) {
  Start();
  ASSERT_TRUE(Load("<p>warm-up</p>"));
  const NavigationId id = engine->NavigateToString(LargeDocument(1276398));
  EXPECT_TRUE(engine->IsLoading());
  int answered = 0, succeeded = 0;
  for (int i = 0; i < 10; ++i) {
    engine->ExecuteScript("window.duringLoad = " + std::to_string(i) + "; document.readyState",
                          [&](const ScriptResult& r) {
                            ++answered;
                            succeeded += r.succeeded ? 1 : 0;
                          });
  }
  // Sent with no callback, mixed among the answered scripts.
  engine->ExecuteScript("SPVFD(3, 0.500000)");  // as the periodic update would
  ASSERT_TRUE(WaitForCompletion(id));
  EXPECT_TRUE(listener.completions[id]);
  EXPECT_FALSE(engine->IsLoading());
  // Every script is answered, whether it ran in the old document, the new one or failed across the
  // switch.
  ASSERT_TRUE(loop.RunUntil([&] { return answered == 10; }, 30s));
  std::cout << "[ info     ] " << succeeded << " of 10 scripts sent during the load ran somewhere" << std::endl;
  EXPECT_EQ(EvalJson("document.getElementById('last').textContent"), R"("end")");
}

TEST_F(ChromiumEngineTest, IsLoadingFollowsTheDeliveredCompletion) {
  Start();
  EXPECT_FALSE(engine->IsLoading());
  bool loadingWhenTold = true;
  CallbackListener probe;
  // The probe replaces the Recorder as listener but writes its completions, so WaitForCompletion
  // still works.
  probe.onNavigationCompleted = [&](NavigationId id, bool) {
    loadingWhenTold = engine->IsLoading();
    listener.completions[id] = true;
  };
  engine->SetListener(&probe);
  const NavigationId id = engine->NavigateToString("<p>x</p>");
  EXPECT_TRUE(engine->IsLoading());
  ASSERT_TRUE(WaitForCompletion(id));
  // IsLoading is cleared in the delivered task before the listener is called.
  EXPECT_FALSE(loadingWhenTold) << "the owner's completion handler sees the load as finished";
  EXPECT_FALSE(engine->IsLoading());
}

TEST_F(ChromiumEngineTest, SetBoundsSetsTheViewport) {
  Start();
  ASSERT_TRUE(Load("<p>x</p>"));
  engine->SetBounds(0, 0, 640, 360);
  EXPECT_EQ(EvalJson("[innerWidth, innerHeight]"), "[640,360]");
  engine->SetBounds(10, 20, 1024, 700);
  EXPECT_EQ(EvalJson("[innerWidth, innerHeight]"), "[1024,700]");
  // It lasts across documents.
  ASSERT_TRUE(Load("<p>y</p>"));
  // The viewport set by SetBounds survives a new document.
  EXPECT_EQ(EvalJson("[innerWidth, innerHeight]"), "[1024,700]");
}

TEST_F(ChromiumEngineTest, CaptureScreenshotWritesAPngOfTheViewport) {
  Start();
  engine->SetBounds(0, 0, 320, 200);
  ASSERT_TRUE(Load("<body style='margin:0;background:#ff0000'></body>"));
  const std::string path = ::testing::TempDir() + "webengine-shot.png";
  std::remove(path.c_str());
  bool done = false, ok = false;
  std::string error;
  engine->CaptureScreenshot(path, [&](bool success, const std::string& e) {
    done = true;
    ok = success;
    error = e;
  });
  ASSERT_TRUE(loop.RunUntil([&] { return done; }, 30s));
  ASSERT_TRUE(ok) << error;
  std::ifstream file(path, std::ios::binary);
  std::string png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // Reads a big-endian 32-bit value; after the 8-byte signature come IHDR's length and type, so
  // width sits at 16 and height at 20.
  const auto be32 = [&](std::size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  EXPECT_EQ(be32(16), 320u);  // IHDR width
  EXPECT_EQ(be32(20), 200u);  // IHDR height
  std::remove(path.c_str());

  // A folder that does not exist fails, and says so.
  done = false;
  engine->CaptureScreenshot("/nonexistent/folder/shot.png", [&](bool success, const std::string& e) {
    done = true;
    ok = success;
    error = e;
  });
  ASSERT_TRUE(loop.RunUntil([&] { return done; }, 30s));
  EXPECT_FALSE(ok);
  // The error text names the path that could not be written.
  EXPECT_NE(error.find("/nonexistent/folder/shot.png"), std::string::npos);
}

TEST_F(ChromiumEngineTest, TheDocumentsOriginServesOnlyTheCurrentDocument) {
  Start();
  ASSERT_TRUE(Load("<p>first</p>"));
  // The second document fetches three paths from its own origin while it loads.
  ASSERT_TRUE(
      Load("<script>window.statuses = {};"
           "for (const path of ['/other.js', '/document-1.html', '/document-2.html'])"
           "  fetch(path).then(r => statuses[path] = r.status, () => statuses[path] = 'failed');"
           "</script>"));
  ScriptResult r;
  // Polls up to 200 times, 50 ms apart, about 10 s, until all three fetches have settled.
  for (int i = 0; i < 200; ++i) {
    r = Eval("Object.keys(statuses).length === 3 ? statuses : null");
    if (r.json != "null") break;
    std::this_thread::sleep_for(50ms);
  }
  // The replaced first document is refused, the current one served again, anything else not found.
  EXPECT_EQ(Json::parse(r.json),
            Json::parse(R"({"/other.js":404,"/document-1.html":"failed","/document-2.html":200})"));
  // The document is served from a fixed https origin.
  EXPECT_EQ(EvalJson("location.protocol + '//' + location.host"), R"("https://vorlak.invalid")");
}

TEST_F(ChromiumEngineTest, DialogsDoNotStopThePage) {
  Start();
  ASSERT_TRUE(Load("<p>x</p>"));
  // The dialogs are answered automatically, confirm with true, and reported as console entries at
  // the level "dialog".
  EXPECT_EQ(EvalJson("alert('hello'); confirm('sure?') ? 'confirmed' : 'cancelled'"), R"("confirmed")");
  ASSERT_TRUE(loop.RunUntil([&] { return listener.console.size() >= 2; }, 10s));
  EXPECT_EQ(listener.console[0], (std::pair<std::string, std::string>{"dialog", "alert: hello"}));
}

TEST_F(ChromiumEngineTest, ConsoleMessagesAndUncaughtErrorsReachTheListener) {
  Start();
  ASSERT_TRUE(
      Load("<script>console.log('loaded', 3); console.warn('careful');"
           "setTimeout(() => { throw new Error('late failure'); }, 0);</script>"));
  ASSERT_TRUE(loop.RunUntil([&] { return listener.console.size() >= 3; }, 10s));
  EXPECT_EQ(listener.console[0], (std::pair<std::string, std::string>{"log", "loaded 3"}));
  EXPECT_EQ(listener.console[1], (std::pair<std::string, std::string>{"warning", "careful"}));
  EXPECT_EQ(listener.console[2].first, "error");
  EXPECT_NE(listener.console[2].second.find("late failure"), std::string::npos);
}

TEST_F(ChromiumEngineTest, ShutdownLeavesNoChromiumProcessBehind) {
  // A patient Close: a busy machine can make the browser's own quit slow, and only a browser that
  // never quits should come to the kill.
  ChromiumOptions options;
  // A long close timeout, so the check below can tell whether the browser quit on its own.
  options.closeTimeout = 60s;
  Start(options);
  ASSERT_TRUE(Load(LargeDocument(300000)));
  const int pid = engine->BrowserPid();
  const std::string folder = engine->ProfileDirectory();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(std::filesystem::exists(folder));
  const auto running = LiveProcesses(pid, folder);
  // At least three: the browser and its helper processes.
  EXPECT_GE(running.size(), 3u) << "the browser and its helpers should be visible";

  const auto start = Clock::now();
  engine->Close();
  const double took = Seconds(Clock::now() - start);
  std::cout << "[ timing   ] Close took " << took * 1000 << " ms with " << running.size()
            << " browser processes running" << std::endl;
  EXPECT_LT(took, 60.0) << "the browser quit on its own, without waiting for the kill";
  ExpectGoneForGood(pid, folder);
  EXPECT_FALSE(engine->IsRunning());
}

TEST_F(ChromiumEngineTest, DestroyingAnEngineThatIsStillStartingIsClean) {
  Start();
  // The engine is destroyed before any answer can arrive, so this callback must never run.
  engine->ExecuteScript("1", [](const ScriptResult&) { ADD_FAILURE() << "nothing is delivered after Close"; });
  const int pid = engine->BrowserPid();
  const std::string folder = engine->ProfileDirectory();
  // Destruction while the browser is still starting must still close, reap and clean up.
  engine.reset();
  // Runs the tasks already queued; each finds the engine closed and does nothing.
  loop.Drain();
  ExpectGoneForGood(pid, folder);
}

struct KillCase {
  const char* name;
  bool duringNavigation;
  friend void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }
};

class ChromiumKilled : public ChromiumEngineTest, public ::testing::WithParamInterface<KillCase> {};

TEST_P(ChromiumKilled, OwnerNeitherHangsNorCrashes) {
  Start();
  ASSERT_TRUE(Load("<p>before</p>"));
  NavigationId running = 0;
  if (GetParam().duringNavigation) running = engine->NavigateToString(LargeDocument(1276398));
  int answered = 0, failed = 0;
  for (int i = 0; i < 5; ++i) {
    engine->ExecuteScript("1", [&](const ScriptResult& r) {
      ++answered;
      failed += r.succeeded ? 0 : 1;
    });
  }
  const int pid = engine->BrowserPid();
  // Killing the browser mid-session; the engine must notice on its own.
  ASSERT_EQ(::kill(pid, SIGKILL), 0);

  // All five scripts answered, with any outcome, and the failure reported.
  ASSERT_TRUE(loop.RunUntil([&] { return !listener.failures.empty() && answered == 5; }, 15s))
      << "failures " << listener.failures.size() << ", answered " << answered;
  EXPECT_EQ(listener.failures.size(), 1u);
  if (running != 0) {
    ASSERT_TRUE(listener.completions.count(running));
    // A navigation running at the kill is reported as failed.
    EXPECT_FALSE(listener.completions[running]);
  }
  EXPECT_FALSE(engine->IsRunning());
  EXPECT_FALSE(engine->IsLoading());
  // The engine reaps the dead browser itself, before any Close.
  EXPECT_TRUE(loop.RunUntil([&] { return Reaped(pid); }, 5s)) << "reaped without waiting for Close";

  // Later calls fail quietly and at once.
  const auto start = Clock::now();
  // A script sent after the failure fails at once instead of waiting for its timeout.
  const ScriptResult later = Eval("1", 10s);
  EXPECT_FALSE(later.succeeded);
  EXPECT_LT(Seconds(Clock::now() - start), 5.0) << "the script fails without waiting for its timeout";
  // 0 means the navigation was refused.
  EXPECT_EQ(engine->NavigateToString("<p>after</p>"), 0u);
  engine->AddScriptOnDocumentCreated("x");
  engine->SetBounds(0, 0, 100, 100);
  bool shot = true;
  engine->CaptureScreenshot(::testing::TempDir() + "never.png", [&](bool ok, const std::string&) { shot = ok; });
  loop.RunFor(100ms);
  EXPECT_FALSE(shot);
  const std::string folder = engine->ProfileDirectory();
  engine->Close();
  // Close after the failure reports nothing further.
  EXPECT_EQ(listener.failures.size(), 1u) << "events stop";
  ExpectGoneForGood(pid, folder);
}

INSTANTIATE_TEST_SUITE_P(When, ChromiumKilled,
                         ::testing::Values(KillCase{"idle", false}, KillCase{"duringNavigation", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The pids of the renderer processes of the browser whose folder is `folder`.
std::vector<int> Renderers(const std::string& folder) {
  std::vector<int> pids;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string cmdline = detail::ReadProcessFile(std::stoi(name), "cmdline");
    // A renderer's command line carries --type=renderer and names the profile folder, which picks
    // out this browser's renderers alone.
    if (cmdline.find("--type=renderer") != std::string::npos && cmdline.find(folder) != std::string::npos) {
      pids.push_back(std::stoi(name));
    }
  }
  return pids;
}

TEST_F(ChromiumEngineTest, ACrashedRendererIsReportedAndANewDocumentRecovers) {
  Start();
  engine->AddScriptOnDocumentCreated("window.created = true;");
  ASSERT_TRUE(Load("<p>before</p>"));
  const NavigationId running = engine->NavigateToString(LargeDocument(1276398));
  const auto renderers = Renderers(engine->ProfileDirectory());
  ASSERT_FALSE(renderers.empty());
  // Every renderer dies mid-navigation while the browser process lives on.
  for (int pid : renderers) ::kill(pid, SIGKILL);

  ASSERT_TRUE(loop.RunUntil([&] { return !listener.failures.empty(); }, 30s));
  EXPECT_EQ(listener.failures[0], "the page's renderer crashed");
  ASSERT_TRUE(WaitForCompletion(running));
  // The running navigation is reported as failed.
  EXPECT_FALSE(listener.completions[running]);
  // The browser lives on: the next document gets a new renderer, with the document scripts.
  EXPECT_TRUE(engine->IsRunning());
  ASSERT_TRUE(Load("<title>after</title>"));
  EXPECT_EQ(EvalJson("[document.title, created, typeof chrome.webview.postMessage]"), R"(["after",true,"function"])");
}

// Asks 127.0.0.1:port for `path` over HTTP and returns the body. The DevTools server may keep the
// connection open, so the body ends by its Content-Length; every wait is bounded.
std::string HttpGet(int port, const std::string& path) {
  // SOCK_CLOEXEC keeps the socket out of any program executed meanwhile.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return {};
  // Ten-second send and receive timeouts bound every wait; a timed-out recv returns -1 and ends
  // the loop.
  timeval timeout{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string request =
        "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
    // MSG_NOSIGNAL turns a closed connection into a failed send instead of SIGPIPE.
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
      char chunk[4096];
      ssize_t n;
      while ((n = ::recv(fd, chunk, sizeof chunk, 0)) > 0) {
        answer.append(chunk, static_cast<std::size_t>(n));
        const auto headerEnd = answer.find("\r\n\r\n");
        if (headerEnd == std::string::npos) continue;
        std::string headers = answer.substr(0, headerEnd);
        for (auto& c : headers) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const auto length = headers.find("content-length:");
        // 15 is the length of "content-length:"; the body is complete once the answer holds the
        // headers, the four-byte separator and that many bytes. Headers are lowercased so the name
        // matches in any case.
        if (length != std::string::npos && answer.size() >= headerEnd + 4 + std::stoul(headers.substr(length + 15))) {
          break;
        }
      }
    }
  }
  ::close(fd);
  const auto headerEnd = answer.find("\r\n\r\n");
  // Empty when no complete header block arrived.
  return headerEnd == std::string::npos ? std::string() : answer.substr(headerEnd + 4);
}

TEST_F(ChromiumEngineTest, DevToolsPortWorksAlongsideThePipe) {
  ChromiumOptions options;
  options.remoteDebuggingPort = true;
  Start(options);
  ASSERT_TRUE(Load("<title>shared page</title>"));
  const std::string url = engine->DevToolsWebSocketUrl();
  const int port = engine->DevToolsPort();
  ASSERT_GT(port, 0);
  // The WebSocket URL is the browser's own endpoint on the port the engine reports.
  EXPECT_EQ(url.rfind("ws://127.0.0.1:" + std::to_string(port) + "/devtools/browser/", 0), 0u) << url;

  // A second client finds the same browser and our page on that port...
  const std::string version = HttpGet(port, "/json/version");
  EXPECT_NE(version.find(url), std::string::npos) << version;
  const std::string list = HttpGet(port, "/json/list");
  // The first document's URL is document-1.html on the document origin.
  EXPECT_NE(list.find("https://vorlak.invalid/document-1.html"), std::string::npos) << list;
  EXPECT_NE(list.find("shared page"), std::string::npos);
  // ...while the pipe goes on working.
  EXPECT_EQ(EvalJson("document.title"), R"("shared page")");
  ASSERT_TRUE(Load("<title>next</title>"));
}

TEST_F(ChromiumEngineTest, NoDevToolsPortUnlessAskedFor) {
  Start();
  ASSERT_TRUE(Load("<p>x</p>"));
  // Short waits: without the option there is no port to wait for.
  EXPECT_EQ(engine->DevToolsWebSocketUrl(200ms), "");
  EXPECT_EQ(engine->DevToolsPort(200ms), 0);
}

TEST_F(ChromiumEngineTest, TwoEnginesRunSideBySide) {
  Start();
  TestLoop otherLoop;
  Recorder otherListener;
  // A separate loop, so the other engine's events are delivered only while otherLoop runs.
  ChromiumEngine other(otherLoop.MakeDispatcher());
  other.SetListener(&otherListener);
  ASSERT_TRUE(Load("<script>window.name = 'one'</script>"));
  const NavigationId id = other.NavigateToString("<script>window.name = 'two'</script>");
  ASSERT_TRUE(otherLoop.RunUntil([&] { return otherListener.completions.count(id) != 0; }, 180s));
  // Each engine starts a browser process of its own.
  EXPECT_NE(engine->BrowserPid(), other.BrowserPid());
  EXPECT_EQ(EvalJson("window.name"), R"("one")");
  // Closing one leaves the other working: neither holds the other's pipe.
  const int otherPid = other.BrowserPid();
  const std::string otherFolder = other.ProfileDirectory();
  other.Close();
  ExpectGoneForGood(otherPid, otherFolder);
  EXPECT_EQ(EvalJson("window.name"), R"("one")");
}

TEST_F(ChromiumEngineTest, WindowedWhenAskedAndADisplayExists) {
  ChromiumOptions options;
  options.windowed = true;
  Start(options);
  const char* display = std::getenv("DISPLAY");
  const bool haveDisplay = display != nullptr && *display != '\0';
  // Windowed only when DISPLAY is set and not empty; otherwise the engine runs headless.
  EXPECT_EQ(engine->IsWindowed(), haveDisplay);
  ASSERT_TRUE(Load("<p>x</p>"));
  if (!haveDisplay) GTEST_SKIP() << "no DISPLAY: the engine ran headless, as it should";
  engine->SetBounds(50, 60, 700, 500);
  // In a window, SetBounds sets the window's outer size.
  EXPECT_EQ(EvalJson("[outerWidth, outerHeight]"), "[700,500]");
}

}  // namespace
}  // namespace webengine
