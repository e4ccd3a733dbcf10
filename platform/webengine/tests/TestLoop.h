#pragma once
// The owner's side of the dispatcher in tests: a queue that any thread fills and the test's own
// thread empties, as a UI thread's message loop would.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/webengine/WebEngine.h"

namespace webengine::testing {

class TestLoop {
 public:
  TestLoop() : owner_(std::this_thread::get_id()) {}

  Dispatcher MakeDispatcher() {
    return [this](Task task) { Post(std::move(task)); };
  }

  void Post(Task task) {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
      ++posted_;
    }
    changed_.notify_all();
  }

  // Runs tasks on the calling thread until `done` holds or `timeout` passes; returns `done()`.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      Task task;
      {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_until(lock, deadline, [this] { return !tasks_.empty(); })) return done();
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
    return true;
  }

  // Runs what is queued, and what that queues, until the queue is empty.
  void Drain() {
    for (;;) {
      Task task;
      {
        std::lock_guard lock(mutex_);
        if (tasks_.empty()) return;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }

  // Keeps running tasks for `period` (to see that nothing more arrives).
  void RunFor(std::chrono::milliseconds period) {
    RunUntil([] { return false; }, period);
  }

  std::size_t Queued() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
  }
  std::size_t Posted() const {
    std::lock_guard lock(mutex_);
    return posted_;
  }
  std::thread::id Owner() const { return owner_; }

 private:
  const std::thread::id owner_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Task> tasks_;
  std::size_t posted_ = 0;
};

}  // namespace webengine::testing
