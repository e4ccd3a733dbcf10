/*
 * A WebEngine with no browser behind it: calls are recorded in lists for a test to inspect, and
 * script and screenshot callbacks wait in oldest-first queues until the test answers them. The
 * Simulate* methods play the browser's side and report through the base class's Deliver* methods,
 * so listeners and callbacks run through the dispatcher. After SimulateProcessFailed sets failed_,
 * new scripts and screenshots fail at once and navigations are refused; after Close, the Simulate*
 * methods do nothing.
 */
#include "platform/webengine/RecordingEngine.h"

#include <utility>

namespace webengine {

namespace {
// Error text given to script and screenshot callbacks once the simulated browser has failed.
constexpr const char* kLostBrowser = "the browser is gone";
}

RecordingEngine::RecordingEngine(Dispatcher post, PageChannel channel)
    : WebEngine(std::move(post)), channel_(std::move(channel)) {}

// The base Close runs DoClose only once, so closing here, while the derived members still exist,
// makes a later base-destructor close harmless.
RecordingEngine::~RecordingEngine() { Close(); }

void RecordingEngine::DoAddDocumentScript(DocumentScript script) {
  documentScripts_.push_back(AddedScript{std::move(script.source), script.time, script.mainFrameOnly});
}

// Recorded even after a failure, so a test sees every attempt.
void RecordingEngine::DoExecuteScript(std::string script, ScriptCallback done) {
  executedScripts_.push_back(std::move(script));
  if (failed_) {
    // Failed at once, but still delivered through the dispatcher rather than called here.
    DeliverScriptResult(std::move(done), ScriptResult{false, {}, kLostBrowser});
    return;
  }
  pendingScripts_.push_back(std::move(done));
}

bool RecordingEngine::DoNavigate(NavigationId id, std::string html) {
  // False makes NavigateToString mark the navigation done and return 0.
  if (failed_) return false;
  documents_.push_back(std::move(html));
  // Only the latest navigation is held; the base class has already reported a replaced one as
  // failed.
  running_ = id;
  return true;
}

void RecordingEngine::DoSetBounds(int x, int y, int width, int height) {
  bounds_.push_back(Bounds{x, y, width, height});
}

void RecordingEngine::DoCaptureScreenshot(std::string path, DoneCallback done) {
  screenshots_.push_back(std::move(path));
  if (failed_) {
    DeliverDone(std::move(done), false, kLostBrowser);
    return;
  }
  pendingScreenshots_.push_back(std::move(done));
}

void RecordingEngine::DoClose() {
  ++closeCount_;
  // Dropped callbacks are never called.
  pendingScripts_.clear();
  pendingScreenshots_.clear();
  running_ = 0;
}

bool RecordingEngine::AnswerScript(ScriptResult result) {
  // False when nothing waits, so a test can see that it answered more scripts than were sent.
  if (IsClosed() || pendingScripts_.empty()) return false;
  ScriptCallback done = std::move(pendingScripts_.front());
  pendingScripts_.pop_front();
  DeliverScriptResult(std::move(done), std::move(result));
  return true;
}

bool RecordingEngine::SimulateScriptResult(std::string json) {
  return AnswerScript(ScriptResult{true, std::move(json), {}});
}

bool RecordingEngine::SimulateScriptError(std::string error) {
  return AnswerScript(ScriptResult{false, {}, std::move(error)});
}

void RecordingEngine::SimulatePost(std::string json) {
  if (IsClosed() || failed_) return;
  DeliverMessage(std::move(json));
}

bool RecordingEngine::SimulateNavigationCompleted(bool success) {
  if (IsClosed() || running_ == 0) return false;
  const NavigationId id = running_;
  running_ = 0;
  DeliverNavigationCompleted(id, success);
  return true;
}

// Reports any id, stale ones included; the base class drops it unless it is the current unfinished
// navigation.
void RecordingEngine::SimulateNavigationCompleted(NavigationId id, bool success) {
  if (IsClosed()) return;
  if (id == running_) running_ = 0;
  DeliverNavigationCompleted(id, success);
}

// Stands in for a navigation the page starts itself; the base class gives it the next id.
void RecordingEngine::SimulatePageNavigationCompleted(bool success) {
  if (IsClosed() || failed_) return;
  DeliverPageNavigationCompleted(success);
}

void RecordingEngine::SimulateConsoleMessage(std::string level, std::string text) {
  if (IsClosed() || failed_) return;
  DeliverConsoleMessage(std::move(level), std::move(text));
}

void RecordingEngine::SimulateProcessFailed(std::string reason) {
  if (IsClosed() || failed_) return;
  failed_ = true;
  while (!pendingScripts_.empty()) AnswerScript(ScriptResult{false, {}, kLostBrowser});
  while (!pendingScreenshots_.empty()) SimulateScreenshotDone(false, kLostBrowser);
  if (running_ != 0) SimulateNavigationCompleted(false);
  DeliverProcessFailed(std::move(reason));
}

bool RecordingEngine::SimulateScreenshotDone(bool ok, std::string error) {
  if (IsClosed() || pendingScreenshots_.empty()) return false;
  DoneCallback done = std::move(pendingScreenshots_.front());
  pendingScreenshots_.pop_front();
  DeliverDone(std::move(done), ok, std::move(error));
  return true;
}

}  // namespace webengine
