#pragma once

// The stand-in's own side, which Windows does not have: how a host chooses the engine behind the web
// views of its process, and what it may observe of them. The WebView2 runtime is a system component
// that host and plug-ins share, and so is this library: the host configures it before a plug-in
// opens its editor, and the plug-in's code never sees the difference.
//
// Everything here is safe to call from any thread, except where a web view is named: those calls
// belong on the web view's own (UI) thread, like the web view's methods.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/webengine/WebEngine.h"
#include "platform/webview2/WebView2.h"

namespace webview2::standin {

enum class EngineKind {
  Chromium,  // Debian's Chromium over the DevTools pipe
  Custom,    // made by `factory`: a recording engine in unit tests, for instance
};

// Makes the engine of one web view. `post` hands a task to the web view's UI thread (through its
// message loop); `channel` is WebView2's page channel, window.chrome.webview.postMessage. Null means
// no web view can be made (the controller request then fails).
using EngineFactory =
    std::function<std::unique_ptr<webengine::WebEngine>(webengine::Dispatcher post, const webengine::PageChannel& channel)>;

struct EngineSettings {
  EngineKind kind = EngineKind::Chromium;

  // Chromium.
  std::string browserPath = "/usr/bin/chromium";
  // A window when a display is there (DISPLAY set); headless otherwise or when false.
  bool windowed = true;
  // Also accept DevTools clients on a local port (Playwright's connectOverCDP): see
  // DevToolsWebSocketUrl. The page's own developer tools (AreDevToolsEnabled) are another matter.
  bool remoteDebuggingPort = false;
  // The browser's own output; empty discards it.
  std::string browserLogPath;
  // Further command-line switches for the browser (--force-dark-mode, say).
  std::vector<std::string> browserArguments;

  // Custom.
  EngineFactory factory;
};

// Settings for web views whose controllers are requested from now on; open ones keep theirs.
VORLAK_WEBVIEW2_API void Configure(EngineSettings settings);
VORLAK_WEBVIEW2_API EngineSettings Configuration();
// Back to the defaults above.
VORLAK_WEBVIEW2_API void ResetConfiguration();

// 1, 2, 3, ... per process, for each web view made.
using WebViewId = std::uint64_t;

struct WebViewEvent {
  enum class Kind {
    Created,              // a controller was made; `parent` is its window
    NavigationCompleted,  // `navigationId`, `success`
    ScriptCompleted,      // an ExecuteScript finished: `text` is the script's beginning (at most
                          // 256 bytes), `success` whether it ran, `detail` the result or the error
    ConsoleMessage,       // the page's console: `detail` the level, `text` the message
    ProcessFailed,        // the browser went away: `text` says why
    Closed,               // the controller was closed or released
  };
  Kind kind = Kind::Created;
  WebViewId id = 0;
  HWND parent = nullptr;
  UINT64 navigationId = 0;
  bool success = false;
  std::string text;
  std::string detail;
};

// Called on the web view's UI thread, after the web view's own handlers for the same event. An
// observer may remove itself (or others) from inside the call.
using Observer = std::function<void(const WebViewEvent&)>;
VORLAK_WEBVIEW2_API int AddObserver(Observer observer);
VORLAK_WEBVIEW2_API void RemoveObserver(int handle);

// The web views that are open now, oldest first.
VORLAK_WEBVIEW2_API std::vector<WebViewId> OpenWebViews();

// On the web view's UI thread. The DevTools address of a Chromium web view opened with a
// remote-debugging port (waits up to `wait` for the browser to publish it); empty otherwise.
VORLAK_WEBVIEW2_API std::string DevToolsWebSocketUrl(WebViewId id,
                                                     std::chrono::milliseconds wait = std::chrono::seconds(10));

// On the web view's UI thread. Writes what the page shows as a PNG file; `done` runs later on that
// thread. False (and `done` never runs) when there is no such open web view.
VORLAK_WEBVIEW2_API bool CaptureScreenshot(WebViewId id, std::string path,
                                           std::function<void(bool ok, const std::string& error)> done);

}  // namespace webview2::standin
