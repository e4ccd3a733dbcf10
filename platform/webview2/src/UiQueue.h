#pragma once

// The way back to a UI thread: tasks that any thread hands in run on the thread that owns the
// queue, in order, from its message loop, never inside the call that handed them in. One queue per
// thread, made on first use by that thread; its message window goes with the thread.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/loop/WinLoop.h"

namespace webview2::detail {

class UiQueue {
 public:
  using Task = std::function<void()>;

  // The calling thread's queue.
  static std::shared_ptr<UiQueue> ForCurrentThread();

  ~UiQueue();
  UiQueue(const UiQueue&) = delete;
  UiQueue& operator=(const UiQueue&) = delete;

  // Any thread. Tasks handed in after the owning thread ended are dropped.
  void Post(Task task);
  bool OnOwnerThread() const { return std::this_thread::get_id() == owner; }

 private:
  UiQueue();
  static winloop::LRESULT WindowProc(winloop::HWND hwnd, winloop::UINT message, winloop::WPARAM, winloop::LPARAM);
  void RunPending();
  friend struct ThreadQueueHolder;
  void Shutdown();

  std::thread::id owner;
  winloop::HWND window = nullptr;
  std::mutex mutex;
  std::deque<Task> tasks;
  bool wakePosted = false;
  bool closed = false;
};

}  // namespace webview2::detail
