#pragma once

// The stand-in's own side, which macOS does not have: how a host chooses the engine behind the web
// views of its process, and what it may observe of them. WebKit is a system framework that host and
// plug-ins share, and so is this library: the host configures it before a plug-in opens its editor,
// and the plug-in's code never sees the difference. The settings and events are those of the
// WebView2 stand-in (platform/webengine/StandInKit.h); a Chromium engine here speaks WebKit's page
// channel, webkit.messageHandlers.<name>.postMessage.
//
// Everything here is safe to call from any thread, except where a web view is named: those calls
// belong on the main thread, like the web view's methods.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/webengine/StandInKit.h"
#include "platform/webkit/WebKit.h"

namespace webkit::standin {

using EngineKind = webengine::standin::EngineKind;
using EngineFactory = webengine::standin::EngineFactory;
using EngineSettings = webengine::standin::EngineSettings;
using WebViewId = webengine::standin::WebViewId;

// Created comes from the main run loop once the web view's making call has returned; `parent` is the
// outermost view the web view sits in by then (the host's view, after an editor attach).
using WebViewEvent = webengine::standin::WebViewEvent<NSView*>;

// Settings for web views made from now on; open ones keep theirs.
VORLAK_WEBKIT_API void Configure(EngineSettings settings);
VORLAK_WEBKIT_API EngineSettings Configuration();
VORLAK_WEBKIT_API void ResetConfiguration();

// Called on the main thread, after the web view's own delegate and handlers for the same event. An
// observer may remove itself (or others) from inside the call.
using Observer = std::function<void(const WebViewEvent&)>;
VORLAK_WEBKIT_API int AddObserver(Observer observer);
VORLAK_WEBKIT_API void RemoveObserver(int handle);

// The web views that are open now, oldest first.
VORLAK_WEBKIT_API std::vector<WebViewId> OpenWebViews();

// On the main thread. The DevTools address of a Chromium web view opened with a remote-debugging
// port (waits up to `wait` for the browser to publish it); empty otherwise.
VORLAK_WEBKIT_API std::string DevToolsWebSocketUrl(WebViewId id,
                                                   std::chrono::milliseconds wait = std::chrono::seconds(10));

// On the main thread. Writes what the page shows as a PNG file; `done` runs later on that thread.
// False (and `done` never runs) when there is no such open web view.
VORLAK_WEBKIT_API bool CaptureScreenshot(WebViewId id, std::string path,
                                         std::function<void(bool ok, const std::string& error)> done);

}  // namespace webkit::standin
