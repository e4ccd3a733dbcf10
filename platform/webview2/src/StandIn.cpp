// The host's side of the stand-in: engine settings, observers, and the open web views.
#include "Objects.h"

namespace webview2::detail {

namespace {

// Never destroyed: web views may close while the process exits.
webengine::standin::Registry& R() {
  static auto* registry = new webengine::standin::Registry();
  return *registry;
}

webengine::standin::Observers<standin::WebViewEvent>& O() {
  static auto* observers = new webengine::standin::Observers<standin::WebViewEvent>();
  return *observers;
}

}  // namespace

standin::WebViewId NextWebViewId() { return R().NextId(); }

void RegisterWebView(CoreWebView* webView) {
  // Only the thread that owns an open web view reaches its engine.
  R().Register(webView->Id(), [webView] { return SUCCEEDED(webView->Usable()) ? webView->Engine() : nullptr; });
}

void UnregisterWebView(standin::WebViewId id) { R().Unregister(id); }

bool HasObservers() { return !O().Empty(); }

void Notify(const standin::WebViewEvent& event) { O().Notify(event); }

}  // namespace webview2::detail

namespace webview2::standin {

using detail::O;
using detail::R;

void Configure(EngineSettings settings) { R().Configure(std::move(settings)); }
EngineSettings Configuration() { return R().Configuration(); }
void ResetConfiguration() { R().ResetConfiguration(); }

int AddObserver(Observer observer) { return O().Add(std::move(observer)); }
void RemoveObserver(int handle) { O().Remove(handle); }

std::vector<WebViewId> OpenWebViews() { return R().Open(); }

std::string DevToolsWebSocketUrl(WebViewId id, std::chrono::milliseconds wait) {
  return R().DevToolsWebSocketUrl(id, wait);
}

bool CaptureScreenshot(WebViewId id, std::string path, std::function<void(bool ok, const std::string& error)> done) {
  return R().CaptureScreenshot(id, std::move(path), std::move(done));
}

}  // namespace webview2::standin
