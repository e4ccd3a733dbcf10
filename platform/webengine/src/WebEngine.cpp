#include "platform/webengine/WebEngine.h"

#include <atomic>
#include <stdexcept>
#include <utility>

namespace webengine {

PageChannel PageChannel::WebView2() { return PageChannel{}; }

PageChannel PageChannel::WebKit(const std::string& handlerName) {
  PageChannel channel;
  channel.path = "webkit.messageHandlers." + handlerName + ".postMessage";
  return channel;
}

void CallbackListener::OnMessage(const std::string& json) {
  if (onMessage) onMessage(json);
}

void CallbackListener::OnNavigationCompleted(NavigationId id, bool success) {
  if (onNavigationCompleted) onNavigationCompleted(id, success);
}

void CallbackListener::OnProcessFailed(const std::string& reason) {
  if (onProcessFailed) onProcessFailed(reason);
}

void CallbackListener::OnConsoleMessage(const std::string& level, const std::string& text) {
  if (onConsoleMessage) onConsoleMessage(level, text);
}

// What queued tasks need once they run on the owner's thread. Tasks hold it by shared pointer, so a
// task that runs after the engine is gone finds `closed` set and does nothing. Apart from the two
// atomics, it is only touched on the owner's thread.
struct WebEngine::Delivery {
  std::atomic<bool> closed{false};
  std::atomic<bool> loading{false};
  WebEngineListener* listener = nullptr;
  NavigationId current = 0;  // the navigation whose end is still to be reported, if !currentDone
  bool currentDone = true;
  NavigationId lastId = 0;  // the latest id handed out, to NavigateToString or to a page's navigation

  bool Live() const { return !closed.load(std::memory_order_acquire); }
};

WebEngine::WebEngine(Dispatcher post) : post_(std::move(post)), delivery_(std::make_shared<Delivery>()) {
  if (!post_) throw std::invalid_argument("webengine: an engine needs a dispatcher");
}

WebEngine::~WebEngine() {
  // Derived destructors have closed already; this only covers a derived class that forgot to.
  delivery_->closed.store(true, std::memory_order_release);
}

void WebEngine::SetListener(WebEngineListener* listener) { delivery_->listener = listener; }

void WebEngine::AddScriptOnDocumentCreated(std::string script, InjectionTime time, bool mainFrameOnly) {
  if (IsClosed()) return;
  DoAddDocumentScript(DocumentScript{std::move(script), time, mainFrameOnly});
}

void WebEngine::ExecuteScript(std::string script, ScriptCallback done) {
  if (IsClosed()) return;
  DoExecuteScript(std::move(script), std::move(done));
}

NavigationId WebEngine::NavigateToString(std::string html) {
  if (IsClosed()) return 0;
  Delivery& d = *delivery_;
  // The navigation still running ends now, unsuccessfully, as a replaced navigation does in both web
  // views. Whatever the browser later says about it is dropped because it is no longer current.
  if (d.current != 0 && !d.currentDone) {
    const NavigationId replaced = d.current;
    Post([dp = delivery_, replaced] {
      if (dp->Live() && dp->listener) dp->listener->OnNavigationCompleted(replaced, false);
    });
  }
  const NavigationId id = ++d.lastId;
  // Current before the engine starts it, so that no report of it can be mistaken for a stale one.
  d.current = id;
  d.currentDone = false;
  d.loading.store(true, std::memory_order_release);
  if (!DoNavigate(id, std::move(html))) {
    d.currentDone = true;
    d.loading.store(false, std::memory_order_release);
    return 0;
  }
  return id;
}

bool WebEngine::IsLoading() const { return delivery_->loading.load(std::memory_order_acquire); }

void WebEngine::SetBounds(int x, int y, int width, int height) {
  if (IsClosed()) return;
  DoSetBounds(x, y, width, height);
}

void WebEngine::CaptureScreenshot(std::string path, DoneCallback done) {
  if (IsClosed()) return;
  DoCaptureScreenshot(std::move(path), std::move(done));
}

void WebEngine::Close() {
  if (delivery_->closed.exchange(true, std::memory_order_acq_rel)) return;
  delivery_->loading.store(false, std::memory_order_release);
  DoClose();
}

bool WebEngine::IsClosed() const { return !delivery_->Live(); }

void WebEngine::DoCaptureScreenshot(std::string path, DoneCallback done) {
  (void)path;
  DeliverDone(std::move(done), false, "this engine draws no pixels");
}

void WebEngine::Post(Task task) { post_(std::move(task)); }

void WebEngine::DeliverMessage(std::string json) {
  Post([dp = delivery_, json = std::move(json)] {
    if (dp->Live() && dp->listener) dp->listener->OnMessage(json);
  });
}

void WebEngine::DeliverNavigationCompleted(NavigationId id, bool success) {
  Post([dp = delivery_, id, success] {
    if (!dp->Live() || id != dp->current || dp->currentDone) return;
    dp->currentDone = true;
    dp->loading.store(false, std::memory_order_release);
    if (dp->listener) dp->listener->OnNavigationCompleted(id, success);
  });
}

void WebEngine::DeliverPageNavigationCompleted(bool success) {
  Post([dp = delivery_, success] {
    if (!dp->Live()) return;
    const NavigationId id = ++dp->lastId;
    if (dp->listener) dp->listener->OnNavigationCompleted(id, success);
  });
}

void WebEngine::DeliverScriptResult(ScriptCallback done, ScriptResult result) {
  if (!done) return;
  Post([dp = delivery_, done = std::move(done), result = std::move(result)] {
    if (dp->Live()) done(result);
  });
}

void WebEngine::DeliverDone(DoneCallback done, bool ok, std::string error) {
  if (!done) return;
  Post([dp = delivery_, done = std::move(done), ok, error = std::move(error)] {
    if (dp->Live()) done(ok, error);
  });
}

void WebEngine::DeliverProcessFailed(std::string reason) {
  Post([dp = delivery_, reason = std::move(reason)] {
    if (dp->Live() && dp->listener) dp->listener->OnProcessFailed(reason);
  });
}

void WebEngine::DeliverConsoleMessage(std::string level, std::string text) {
  Post([dp = delivery_, level = std::move(level), text = std::move(text)] {
    if (dp->Live() && dp->listener) dp->listener->OnConsoleMessage(level, text);
  });
}

NavigationId WebEngine::CurrentNavigation() const { return delivery_->lastId; }

}  // namespace webengine
