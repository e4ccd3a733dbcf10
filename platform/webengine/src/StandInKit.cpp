/*
 * Builds a web view's engine from EngineSettings and keeps a Registry of open web views. A Custom
 * kind goes to the supplied factory; any other kind builds a ChromiumEngine from the settings. The
 * Registry maps each id to a function yielding its engine, guarded by a mutex; lookups copy that
 * function under the lock and call it after releasing it.
 */
#include "platform/webengine/StandInKit.h"

#include "platform/webengine/ChromiumEngine.h"

namespace webengine::standin {

std::unique_ptr<WebEngine> MakeEngine(const EngineSettings& settings, Dispatcher post, const PageChannel& channel) {
  // Custom with no factory gives nullptr, never a Chromium engine.
  if (settings.kind == EngineKind::Custom)
    return settings.factory ? settings.factory(std::move(post), channel) : nullptr;
  ChromiumOptions options;
  options.browserPath = settings.browserPath;
  options.windowed = settings.windowed;
  options.remoteDebuggingPort = settings.remoteDebuggingPort;
  options.channel = channel;
  options.logPath = settings.browserLogPath;
  options.extraArguments = settings.browserArguments;
  return std::make_unique<ChromiumEngine>(std::move(post), std::move(options));
}

bool EnginesAvailable(const EngineSettings& settings) {
  if (settings.kind == EngineKind::Custom) return bool(settings.factory);
  return ChromiumEngine::BrowserAvailable(settings.browserPath);
}

void Registry::Configure(EngineSettings s) {
  std::lock_guard lock(mutex);
  settings = std::move(s);
}

EngineSettings Registry::Configuration() const {
  std::lock_guard lock(mutex);
  return settings;
}

WebViewId Registry::NextId() {
  std::lock_guard lock(mutex);
  // Each call returns the current value and increments it, so ids are handed out once each.
  return next++;
}

void Registry::Register(WebViewId id, std::function<WebEngine*()> engine) {
  std::lock_guard lock(mutex);
  open[id] = std::move(engine);
}

void Registry::Unregister(WebViewId id) {
  // Declared before the lock, so the removed function and whatever it captures are destroyed after
  // the mutex is released.
  std::function<WebEngine*()> gone;
  std::lock_guard lock(mutex);
  if (auto it = open.find(id); it != open.end()) {
    gone = std::move(it->second);
    open.erase(it);
  }
}

std::vector<WebViewId> Registry::Open() const {
  std::lock_guard lock(mutex);
  std::vector<WebViewId> ids;
  for (const auto& entry : open) ids.push_back(entry.first);
  return ids;
}

WebEngine* Registry::Usable(WebViewId id) const {
  std::function<WebEngine*()> engine;
  {
    std::lock_guard lock(mutex);
    auto it = open.find(id);
    if (it == open.end()) return nullptr;
    engine = it->second;
  }
  // Called outside the lock, so the engine function may itself use the Registry.
  return engine ? engine() : nullptr;
}

std::string Registry::DevToolsWebSocketUrl(WebViewId id, std::chrono::milliseconds wait) {
  // dynamic_cast yields null for any other engine type, which gives an empty URL.
  auto* chromium = dynamic_cast<ChromiumEngine*>(Usable(id));
  return chromium ? chromium->DevToolsWebSocketUrl(wait) : std::string();
}

bool Registry::CaptureScreenshot(WebViewId id, std::string path, DoneCallback done) {
  WebEngine* engine = Usable(id);
  if (!engine) return false;
  // The wrapper lets a null done pass; true means the request was handed to the engine, not that a
  // file was written.
  engine->CaptureScreenshot(std::move(path), [done = std::move(done)](bool ok, const std::string& error) {
    if (done) done(ok, error);
  });
  return true;
}

}  // namespace webengine::standin
