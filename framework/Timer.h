#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace iplug {

// Calls a function every `periodMs` on a thread of its own until stopped. In a desktop host the timer
// runs on the main thread; here the callback takes the owner's UI-thread lock instead, so it never
// interleaves with main-thread calls into the plug-in.
class Timer {
 public:
  Timer() = default;
  ~Timer() { Stop(); }
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  void Start(int periodMs, std::function<void()> tick);
  void Stop();
  bool Running() const { return thread.joinable(); }

 private:
  std::thread thread;
  std::mutex mutex;
  std::condition_variable wake;
  bool stopRequested = false;
};

}  // namespace iplug
