#pragma once
// What our two web view stand-ins (WebView2, WKWebView) share on their host's side, which neither
// system has: the engine a host chooses for the web views of its process, the events it may observe,
// and the table of open web views behind the DevTools address and screenshots. Each stand-in library
// keeps one Registry and one Observers list of its own and shows them under its own namespace.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/webengine/WebEngine.h"

namespace webengine::standin {

enum class EngineKind {
  Chromium,  // Debian's Chromium over the DevTools pipe
  Custom,    // made by `factory`: a recording engine in unit tests, for instance
};

// Makes the engine of one web view. `post` hands a task to the web view's UI thread; `channel` is the
// web view's page channel (window.chrome.webview.postMessage, webkit.messageHandlers.<name>...).
// Null means no web view can be made.
using EngineFactory = std::function<std::unique_ptr<WebEngine>(Dispatcher post, const PageChannel& channel)>;

struct EngineSettings {
  EngineKind kind = EngineKind::Chromium;

  // Chromium.
  std::string browserPath = "/usr/bin/chromium";
  // A window when a display is there (DISPLAY set); headless otherwise or when false.
  bool windowed = true;
  // Also accept DevTools clients on a local port (Playwright's connectOverCDP): see
  // Registry::DevToolsWebSocketUrl.
  bool remoteDebuggingPort = false;
  // The browser's own output; empty discards it.
  std::string browserLogPath;
  // Further command-line switches for the browser (--force-dark-mode, say).
  std::vector<std::string> browserArguments;

  // Custom.
  EngineFactory factory;
};

// The engine `settings` ask for, speaking `channel`; null when none can be made.
std::unique_ptr<WebEngine> MakeEngine(const EngineSettings& settings, Dispatcher post, const PageChannel& channel);
// Whether `settings` can make engines at all (the browser is installed, or a factory is set).
bool EnginesAvailable(const EngineSettings& settings);

// 1, 2, 3, ... per process and stand-in, for each web view made.
using WebViewId = std::uint64_t;

// What a host may observe of a web view; `Parent` is the stand-in's window or view type.
template <class Parent>
struct WebViewEvent {
  enum class Kind {
    Created,              // a web view was made; `parent` is where it sits
    NavigationCompleted,  // `navigationId`, `success`
    ScriptCompleted,      // a script finished: `text` is its beginning (at most kObservedScriptBytes),
                          // `success` whether it ran, `detail` the result or the error
    ConsoleMessage,       // the page's console: `detail` the level, `text` the message
    ProcessFailed,        // the browser went away: `text` says why
    Closed,               // the web view ended
  };
  Kind kind = Kind::Created;
  WebViewId id = 0;
  Parent parent{};
  std::uint64_t navigationId = 0;
  bool success = false;
  std::string text;
  std::string detail;
};

// How much of a script the observers are told.
inline constexpr std::size_t kObservedScriptBytes = 256;

// Observers of one stand-in. Notify calls each on the caller's thread; an observer may remove itself
// (or others) from inside the call, and one removed meanwhile hears nothing more.
template <class Event>
class Observers {
 public:
  using Observer = std::function<void(const Event&)>;

  int Add(Observer observer) {
    if (!observer) return 0;
    std::lock_guard lock(mutex);
    const int handle = next++;
    list.emplace_back(handle, std::make_shared<Observer>(std::move(observer)));
    return handle;
  }
  void Remove(int handle) {
    std::lock_guard lock(mutex);
    std::erase_if(list, [&](const auto& entry) { return entry.first == handle; });
  }
  bool Empty() const {
    std::lock_guard lock(mutex);
    return list.empty();
  }
  void Notify(const Event& event) const {
    std::vector<std::pair<int, std::shared_ptr<Observer>>> now;
    {
      std::lock_guard lock(mutex);
      now = list;
    }
    for (const auto& [handle, observer] : now) {
      if (StillThere(handle)) (*observer)(event);
    }
  }

 private:
  bool StillThere(int handle) const {
    std::lock_guard lock(mutex);
    for (const auto& entry : list)
      if (entry.first == handle) return true;
    return false;
  }

  mutable std::mutex mutex;
  std::vector<std::pair<int, std::shared_ptr<Observer>>> list;
  int next = 1;
};

// The host's settings and the open web views of one stand-in. Safe from any thread; the calls that
// act on a web view answer only where that web view's owner lets the calling thread use it.
class Registry {
 public:
  // Settings for web views made from now on; open ones keep theirs.
  void Configure(EngineSettings settings);
  EngineSettings Configuration() const;
  void ResetConfiguration() { Configure(EngineSettings{}); }

  WebViewId NextId();
  // `engine` gives the open web view's engine when the calling thread may act on it now, else null.
  void Register(WebViewId id, std::function<WebEngine*()> engine);
  void Unregister(WebViewId id);
  // Open web views, oldest first.
  std::vector<WebViewId> Open() const;

  // The DevTools address of a Chromium engine opened with a remote-debugging port; empty otherwise.
  std::string DevToolsWebSocketUrl(WebViewId id, std::chrono::milliseconds wait);
  // What the page shows, as a PNG file; `done` comes later through the engine's dispatcher. False
  // (and `done` never runs) without such a usable web view.
  bool CaptureScreenshot(WebViewId id, std::string path, DoneCallback done);

 private:
  WebEngine* Usable(WebViewId id) const;

  mutable std::mutex mutex;
  EngineSettings settings;
  std::map<WebViewId, std::function<WebEngine*()>> open;
  WebViewId next = 1;
};

}  // namespace webengine::standin
