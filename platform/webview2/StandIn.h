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

#include "platform/webengine/StandInKit.h"
#include "platform/webview2/WebView2.h"

namespace webview2::standin {

// The engine and what a host observes are the same for both web view stand-ins
// (platform/webengine/StandInKit.h): Chromium with WebView2's page channel,
// window.chrome.webview.postMessage, or a custom factory (unit tests hand in recording engines).
using EngineKind = webengine::standin::EngineKind;
using EngineFactory = webengine::standin::EngineFactory;
using EngineSettings = webengine::standin::EngineSettings;

// Settings for web views whose controllers are requested from now on; open ones keep theirs.
VORLAK_WEBVIEW2_API void Configure(EngineSettings settings);
VORLAK_WEBVIEW2_API EngineSettings Configuration();
// Back to the defaults above.
VORLAK_WEBVIEW2_API void ResetConfiguration();

// 1, 2, 3, ... per process, for each web view made.
using WebViewId = webengine::standin::WebViewId;

// Created: a controller was made, `parent` is its window. The others as the shared event says.
using WebViewEvent = webengine::standin::WebViewEvent<HWND>;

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
