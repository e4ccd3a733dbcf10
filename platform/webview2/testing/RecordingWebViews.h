#pragma once

// For unit tests of code that sits on WebView2: while one of these lives, every web view the process
// makes gets a recording engine instead of a browser, and the test plays page and browser through it
// (platform/webengine/RecordingEngine.h). An engine stays valid while its web view's controller is
// held by someone; it is closed with the controller.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/webengine/RecordingEngine.h"
#include "platform/webview2/StandIn.h"

namespace webview2::test {

class RecordingWebViews {
 public:
  RecordingWebViews() : made(std::make_shared<Made>()) {
    standin::EngineSettings settings;
    settings.kind = standin::EngineKind::Custom;
    settings.factory = [made = made](webengine::Dispatcher post, const webengine::PageChannel& channel)
        -> std::unique_ptr<webengine::WebEngine> {
      std::lock_guard lock(made->mutex);
      if (made->refuse) return nullptr;
      made->dispatchers.push_back(post);
      auto engine = std::make_unique<webengine::RecordingEngine>(std::move(post), channel);
      made->engines.push_back(engine.get());
      return engine;
    };
    standin::Configure(std::move(settings));
  }
  ~RecordingWebViews() { standin::ResetConfiguration(); }
  RecordingWebViews(const RecordingWebViews&) = delete;
  RecordingWebViews& operator=(const RecordingWebViews&) = delete;

  // Engines made so far, oldest first.
  std::size_t Count() const {
    std::lock_guard lock(made->mutex);
    return made->engines.size();
  }
  webengine::RecordingEngine& Engine(std::size_t index) const {
    std::lock_guard lock(made->mutex);
    return *made->engines.at(index);
  }
  webengine::RecordingEngine& Latest() const {
    std::lock_guard lock(made->mutex);
    return *made->engines.back();
  }
  // The dispatcher the latest engine was given: what a browser's threads would post through.
  webengine::Dispatcher LatestDispatcher() const {
    std::lock_guard lock(made->mutex);
    return made->dispatchers.back();
  }
  // From now on no engine can be made (a browser that will not start).
  void RefuseEngines(bool refuse = true) {
    std::lock_guard lock(made->mutex);
    made->refuse = refuse;
  }

 private:
  struct Made {
    mutable std::mutex mutex;
    std::vector<webengine::RecordingEngine*> engines;
    std::vector<webengine::Dispatcher> dispatchers;
    bool refuse = false;
  };
  std::shared_ptr<Made> made;
};

}  // namespace webview2::test
