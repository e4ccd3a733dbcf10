#pragma once
// The engine behind our WebView2 and WKWebView stand-ins: what either web view needs from a browser,
// and nothing of either web view's own shape.
//
// Threading contract. An engine is owned by one thread, the owner's UI thread: every public call is
// made there. Everything the engine reports (page posts, finished navigations, script results,
// screenshots, a lost browser) reaches the owner only through the dispatcher given at construction,
// which must accept tasks from any thread and run them, in the order given, on the owner's thread. The
// engine never calls the listener or a completion from a thread of its own, and never from inside one
// of its public calls. After Close() nothing more is delivered, tasks still queued included.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace webengine {

using Task = std::function<void()>;
// Hands a task to the owner's thread. Called from the engine's own threads and from the owner's.
using Dispatcher = std::function<void(Task)>;

// 1, 2, 3, ... per engine; 0 means "no navigation started".
using NavigationId = std::uint64_t;

// The outcome of ExecuteScript. On success `json` is the script's completion value as JSON text, as
// JSON.stringify would write it ("null" for undefined, NaN and the infinities). On failure `error`
// describes a thrown exception, a script that did not compile, or a browser that could not run it.
struct ScriptResult {
  bool succeeded = false;
  std::string json;
  std::string error;
};
using ScriptCallback = std::function<void(const ScriptResult&)>;

// Completion of work without a value (screenshots): ok, or the reason it failed.
using DoneCallback = std::function<void(bool ok, const std::string& error)>;

enum class InjectionTime {
  DocumentStart,  // before anything of the document is parsed, before any page script
  DocumentEnd,    // once the document is parsed, before the page's own DOMContentLoaded listeners
};

// How the page reaches the native side. The engine defines a function at `path` (a dotted path from
// the global object; missing objects on the way are created) in every document it creates. What the
// page passes to that function goes through `serializer` (a JavaScript expression whose value is a
// function from the posted value to text) and the text reaches WebEngineListener::OnMessage. With the
// default serializer, JSON.stringify, a posted object arrives as its JSON text and a posted string as
// a JSON string literal ("\"text\""), which is WebView2's web-message-as-JSON. A serializer result that
// is not a string (JSON.stringify of undefined, of a function) is carried as "null"; a serializer that
// throws (a cyclic object) throws to the page's caller and nothing is posted.
struct PageChannel {
  std::string path = "chrome.webview.postMessage";
  std::string serializer = "JSON.stringify";
  bool mainFrameOnly = true;

  // window.chrome.webview.postMessage(message)
  static PageChannel WebView2();
  // window.webkit.messageHandlers.<handlerName>.postMessage(message)
  static PageChannel WebKit(const std::string& handlerName);
};

// What the engine reports. Every call runs on the owner's thread, through the dispatcher.
class WebEngineListener {
 public:
  virtual ~WebEngineListener() = default;
  // The page posted through the channel; `json` is the serializer's text.
  virtual void OnMessage(const std::string& json) = 0;
  // A main-frame navigation ended: loaded (success) or failed. One started by NavigateToString ends
  // under the id that call returned; a navigation that a later NavigateToString replaced before it
  // finished ends unsuccessfully. One the page made itself (location.reload(), a new location) is
  // reported too, as both web views report it, under an id of its own, handed out when it ends. It
  // succeeds when it loaded the document shown from memory again. Each id ends once.
  virtual void OnNavigationCompleted(NavigationId id, bool success) = 0;
  // The browser, or the page's renderer, went away. Calls after a lost browser fail quietly.
  virtual void OnProcessFailed(const std::string& reason) { (void)reason; }
  // console.* calls and uncaught exceptions of the page; level is "log", "warning", "error", ...
  virtual void OnConsoleMessage(const std::string& level, const std::string& text) {
    (void)level;
    (void)text;
  }
};

// A listener made of functions, for owners that prefer lambdas. Unset functions ignore their event.
struct CallbackListener : WebEngineListener {
  std::function<void(const std::string&)> onMessage;
  std::function<void(NavigationId, bool)> onNavigationCompleted;
  std::function<void(const std::string&)> onProcessFailed;
  std::function<void(const std::string&, const std::string&)> onConsoleMessage;

  void OnMessage(const std::string& json) override;
  void OnNavigationCompleted(NavigationId id, bool success) override;
  void OnProcessFailed(const std::string& reason) override;
  void OnConsoleMessage(const std::string& level, const std::string& text) override;
};

class WebEngine {
 public:
  explicit WebEngine(Dispatcher post);
  virtual ~WebEngine();
  WebEngine(const WebEngine&) = delete;
  WebEngine& operator=(const WebEngine&) = delete;

  // Not owned. The owner keeps it alive until it sets another (or nullptr) or closes the engine.
  void SetListener(WebEngineListener* listener);

  // Runs `script` in every document created after this call, at the given time; main-frame-only
  // scripts skip iframes. Scripts run in the order they were added.
  void AddScriptOnDocumentCreated(std::string script, InjectionTime time = InjectionTime::DocumentStart,
                                  bool mainFrameOnly = false);

  // Evaluates `script` in the current document. `done` may be empty (fire and forget).
  void ExecuteScript(std::string script, ScriptCallback done = {});

  // Shows `html` (UTF-8) as a new document, from memory. Returns the navigation's id, whose end
  // OnNavigationCompleted reports, or 0 when the engine cannot navigate (closed, browser lost); then
  // nothing is reported. A navigation still running is replaced and reported as failed.
  NavigationId NavigateToString(std::string html);

  // True from NavigateToString until its OnNavigationCompleted is delivered. (Navigations the page
  // makes itself are only heard of when they end.)
  bool IsLoading() const;

  // The page's viewport size (in a real window: the window's frame).
  void SetBounds(int x, int y, int width, int height);

  // Writes what the page shows as a PNG file. Engines without pixels report failure.
  void CaptureScreenshot(std::string path, DoneCallback done);

  // Stops the engine; nothing is delivered afterwards. Calls after Close do nothing.
  void Close();
  bool IsClosed() const;

 protected:
  struct DocumentScript {
    std::string source;
    InjectionTime time = InjectionTime::DocumentStart;
    bool mainFrameOnly = false;
  };

  virtual void DoAddDocumentScript(DocumentScript script) = 0;
  virtual void DoExecuteScript(std::string script, ScriptCallback done) = 0;
  // False when the navigation could not be started.
  virtual bool DoNavigate(NavigationId id, std::string html) = 0;
  virtual void DoSetBounds(int x, int y, int width, int height) = 0;
  virtual void DoCaptureScreenshot(std::string path, DoneCallback done);
  // Called once, by Close(), after deliveries have stopped. Derived destructors call Close().
  virtual void DoClose() = 0;

  // Delivery through the dispatcher; callable from any thread.
  void DeliverMessage(std::string json);
  void DeliverNavigationCompleted(NavigationId id, bool success);
  // A main-frame navigation the page made itself ended; it gets its id on the owner's thread.
  void DeliverPageNavigationCompleted(bool success);
  void DeliverScriptResult(ScriptCallback done, ScriptResult result);
  void DeliverDone(DoneCallback done, bool ok, std::string error);
  void DeliverProcessFailed(std::string reason);
  void DeliverConsoleMessage(std::string level, std::string text);

  // The latest navigation id handed out (0 before the first). Owner's thread.
  NavigationId CurrentNavigation() const;

 private:
  struct Delivery;
  void Post(Task task);

  Dispatcher post_;
  std::shared_ptr<Delivery> delivery_;
};

}  // namespace webengine
