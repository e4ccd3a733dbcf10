// The host's side of the stand-in: engine settings, observers and the open web views; the main run
// loop that everything reports through.
#include "Internal.h"
#include "platform/loop/CFRunLoop.h"

namespace webkit::detail {

bool OnMainThread() { return cfloop::CFRunLoopGetCurrent() == cfloop::CFRunLoopGetMain(); }

void PostToMain(webengine::Task task) {
  const cfloop::CFRunLoopRef main = cfloop::CFRunLoopGetMain();
  cfloop::CFRunLoopPerformBlock(main, std::move(task));
  cfloop::CFRunLoopWakeUp(main);
}

// Never destroyed: web views may go while the process exits.
webengine::standin::Registry& Registry() {
  static auto* registry = new webengine::standin::Registry();
  return *registry;
}

webengine::standin::Observers<standin::WebViewEvent>& Observers() {
  static auto* observers = new webengine::standin::Observers<standin::WebViewEvent>();
  return *observers;
}

}  // namespace webkit::detail

namespace webkit::standin {

using detail::Observers;
using detail::Registry;

void Configure(EngineSettings settings) { Registry().Configure(std::move(settings)); }
EngineSettings Configuration() { return Registry().Configuration(); }
void ResetConfiguration() { Registry().ResetConfiguration(); }

int AddObserver(Observer observer) { return Observers().Add(std::move(observer)); }
void RemoveObserver(int handle) { Observers().Remove(handle); }

std::vector<WebViewId> OpenWebViews() { return Registry().Open(); }

std::string DevToolsWebSocketUrl(WebViewId id, std::chrono::milliseconds wait) {
  return Registry().DevToolsWebSocketUrl(id, wait);
}

bool CaptureScreenshot(WebViewId id, std::string path, std::function<void(bool ok, const std::string& error)> done) {
  return Registry().CaptureScreenshot(id, std::move(path), std::move(done));
}

}  // namespace webkit::standin
