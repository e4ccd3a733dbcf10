// The host's side of the stand-in: engine settings, observers, and the open web views.
#include <algorithm>
#include <map>
#include <mutex>

#include "Objects.h"
#include "platform/webengine/ChromiumEngine.h"

namespace webview2::detail {

namespace {

struct Registry {
  std::mutex mutex;
  standin::EngineSettings settings;
  std::vector<std::pair<int, std::shared_ptr<standin::Observer>>> observers;
  int nextObserver = 1;
  std::map<standin::WebViewId, CoreWebView*> open;
  standin::WebViewId nextWebView = 1;
};

// Never destroyed: web views may close while the process exits.
Registry& R() {
  static Registry* registry = new Registry();
  return *registry;
}

// An open web view that the calling thread owns, or null.
CoreWebView* OwnOpenWebView(standin::WebViewId id) {
  CoreWebView* webView = nullptr;
  {
    std::lock_guard lock(R().mutex);
    auto it = R().open.find(id);
    if (it != R().open.end()) webView = it->second;
  }
  return webView && SUCCEEDED(webView->Usable()) ? webView : nullptr;
}

}  // namespace

standin::WebViewId NextWebViewId() {
  std::lock_guard lock(R().mutex);
  return R().nextWebView++;
}

void RegisterWebView(CoreWebView* webView) {
  std::lock_guard lock(R().mutex);
  R().open[webView->Id()] = webView;
}

void UnregisterWebView(standin::WebViewId id) {
  std::lock_guard lock(R().mutex);
  R().open.erase(id);
}

bool HasObservers() {
  std::lock_guard lock(R().mutex);
  return !R().observers.empty();
}

void Notify(const standin::WebViewEvent& event) {
  std::vector<std::pair<int, std::shared_ptr<standin::Observer>>> observers;
  {
    std::lock_guard lock(R().mutex);
    observers = R().observers;
  }
  for (const auto& candidate : observers) {
    // One removed by an earlier observer of this event hears nothing more.
    const int handle = candidate.first;
    bool stillThere = false;
    {
      std::lock_guard lock(R().mutex);
      stillThere = std::any_of(R().observers.begin(), R().observers.end(),
                               [handle](const auto& entry) { return entry.first == handle; });
    }
    if (stillThere) (*candidate.second)(event);
  }
}

}  // namespace webview2::detail

namespace webview2::standin {

using detail::R;

void Configure(EngineSettings settings) {
  std::lock_guard lock(R().mutex);
  R().settings = std::move(settings);
}

EngineSettings Configuration() {
  std::lock_guard lock(R().mutex);
  return R().settings;
}

void ResetConfiguration() { Configure(EngineSettings{}); }

int AddObserver(Observer observer) {
  if (!observer) return 0;
  std::lock_guard lock(R().mutex);
  const int handle = R().nextObserver++;
  R().observers.emplace_back(handle, std::make_shared<Observer>(std::move(observer)));
  return handle;
}

void RemoveObserver(int handle) {
  std::lock_guard lock(R().mutex);
  std::erase_if(R().observers, [&](const auto& entry) { return entry.first == handle; });
}

std::vector<WebViewId> OpenWebViews() {
  std::lock_guard lock(R().mutex);
  std::vector<WebViewId> ids;
  for (const auto& entry : R().open) ids.push_back(entry.first);
  return ids;
}

std::string DevToolsWebSocketUrl(WebViewId id, std::chrono::milliseconds wait) {
  detail::CoreWebView* webView = detail::OwnOpenWebView(id);
  if (!webView) return {};
  auto* chromium = dynamic_cast<webengine::ChromiumEngine*>(webView->Engine());
  return chromium ? chromium->DevToolsWebSocketUrl(wait) : std::string();
}

bool CaptureScreenshot(WebViewId id, std::string path, std::function<void(bool ok, const std::string& error)> done) {
  detail::CoreWebView* webView = detail::OwnOpenWebView(id);
  if (!webView || !webView->Engine()) return false;
  webView->Engine()->CaptureScreenshot(std::move(path), [done = std::move(done)](bool ok, const std::string& error) {
    if (done) done(ok, error);
  });
  return true;
}

}  // namespace webview2::standin
