#pragma once
// An engine without a browser, for unit tests of what sits on an engine: it records every call, and
// the test plays the page and the browser (posts, finished navigations, script results, a lost
// browser). What the test plays is delivered through the dispatcher, as a real engine's events are.

#include <deque>
#include <string>
#include <vector>

#include "platform/webengine/WebEngine.h"

namespace webengine {

class RecordingEngine final : public WebEngine {
 public:
  struct Bounds {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Bounds&) const = default;
  };
  struct AddedScript {
    std::string source;
    InjectionTime time = InjectionTime::DocumentStart;
    bool mainFrameOnly = false;
  };

  explicit RecordingEngine(Dispatcher post, PageChannel channel = {});
  ~RecordingEngine() override;

  // What the owner did, in call order.
  const PageChannel& Channel() const { return channel_; }
  const std::vector<AddedScript>& DocumentScripts() const { return documentScripts_; }
  const std::vector<std::string>& ExecutedScripts() const { return executedScripts_; }
  const std::vector<std::string>& Documents() const { return documents_; }
  const std::vector<Bounds>& BoundsHistory() const { return bounds_; }
  const std::vector<std::string>& ScreenshotPaths() const { return screenshots_; }
  int CloseCount() const { return closeCount_; }

  // Script completions not yet answered, oldest first.
  std::size_t PendingScripts() const { return pendingScripts_.size(); }

  // Answers the oldest unanswered ExecuteScript (whether or not it had a completion). False when none
  // is waiting.
  bool SimulateScriptResult(std::string json);
  bool SimulateScriptError(std::string error);

  // The page posts through the channel: `json` is what the serializer made of the posted value.
  void SimulatePost(std::string json);

  // The latest navigation ends (loaded or failed). False when none is running.
  bool SimulateNavigationCompleted(bool success = true);
  // A navigation by id: ignored by the delivery when it is no longer the running one, as a late
  // browser report is.
  void SimulateNavigationCompleted(NavigationId id, bool success);
  // A navigation the page made itself (a reload) ends; it gets the next id.
  void SimulatePageNavigationCompleted(bool success = true);

  void SimulateConsoleMessage(std::string level, std::string text);

  // The browser goes away: the running navigation fails, waiting scripts fail, later calls fail
  // quietly (scripts report an error, navigations are refused).
  void SimulateProcessFailed(std::string reason = "browser process exited");
  bool ProcessFailed() const { return failed_; }

  // Answers the oldest screenshot request; a successful one writes nothing.
  bool SimulateScreenshotDone(bool ok, std::string error = {});

 protected:
  void DoAddDocumentScript(DocumentScript script) override;
  void DoExecuteScript(std::string script, ScriptCallback done) override;
  bool DoNavigate(NavigationId id, std::string html) override;
  void DoSetBounds(int x, int y, int width, int height) override;
  void DoCaptureScreenshot(std::string path, DoneCallback done) override;
  void DoClose() override;

 private:
  bool AnswerScript(ScriptResult result);

  PageChannel channel_;
  std::vector<AddedScript> documentScripts_;
  std::vector<std::string> executedScripts_;
  std::vector<std::string> documents_;
  std::vector<Bounds> bounds_;
  std::vector<std::string> screenshots_;
  std::deque<ScriptCallback> pendingScripts_;
  std::deque<DoneCallback> pendingScreenshots_;
  NavigationId running_ = 0;
  bool failed_ = false;
  int closeCount_ = 0;
};

}  // namespace webengine
