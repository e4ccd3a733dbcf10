#pragma once

// For unit tests of code that sits on a web view stand-in: engine settings whose factory makes a
// recording engine for every web view (platform/webengine/RecordingEngine.h), and the engines made,
// so that the test plays page and browser through them. Each stand-in's testing header hands these
// settings to its own library for as long as it lives.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/webengine/RecordingEngine.h"
#include "platform/webengine/StandInKit.h"

namespace webengine::test {

class RecordingEngines {
 public:
  RecordingEngines() : made(std::make_shared<Made>()) {}
  RecordingEngines(const RecordingEngines&) = delete;
  RecordingEngines& operator=(const RecordingEngines&) = delete;

  standin::EngineSettings Settings() const {
    standin::EngineSettings settings;
    settings.kind = standin::EngineKind::Custom;
    settings.factory = [made = made](Dispatcher post, const PageChannel& channel) -> std::unique_ptr<WebEngine> {
      std::lock_guard lock(made->mutex);
      if (made->refuse) return nullptr;
      made->dispatchers.push_back(post);
      auto engine = std::make_unique<RecordingEngine>(std::move(post), channel);
      made->engines.push_back(engine.get());
      return engine;
    };
    return settings;
  }

  // Engines made so far, oldest first. An engine stays valid while its web view lives.
  std::size_t Count() const {
    std::lock_guard lock(made->mutex);
    return made->engines.size();
  }
  RecordingEngine& Engine(std::size_t index) const {
    std::lock_guard lock(made->mutex);
    return *made->engines.at(index);
  }
  RecordingEngine& Latest() const {
    std::lock_guard lock(made->mutex);
    return *made->engines.back();
  }
  // The dispatcher the latest engine was given: what a browser's threads would post through.
  Dispatcher LatestDispatcher() const {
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
    std::vector<RecordingEngine*> engines;
    std::vector<Dispatcher> dispatchers;
    bool refuse = false;
  };
  std::shared_ptr<Made> made;
};

}  // namespace webengine::test
