#include "UiQueue.h"

namespace webview2::detail {

namespace {

constexpr winloop::UINT kRunTasks = winloop::WM_APP + 0x57;

}  // namespace

// Ends the thread's queue when the thread ends: its window can only be destroyed by its own thread.
struct ThreadQueueHolder {
  std::shared_ptr<UiQueue> queue;
  ~ThreadQueueHolder() {
    if (queue) queue->Shutdown();
  }
};

std::shared_ptr<UiQueue> UiQueue::ForCurrentThread() {
  thread_local ThreadQueueHolder holder;
  if (!holder.queue) holder.queue.reset(new UiQueue());
  return holder.queue;
}

UiQueue::UiQueue() : owner(std::this_thread::get_id()) {
  window = winloop::CreateMessageWindow(&UiQueue::WindowProc, this);
}

UiQueue::~UiQueue() = default;

void UiQueue::Shutdown() {
  std::deque<Task> dropped;
  {
    std::lock_guard lock(mutex);
    closed = true;
    dropped.swap(tasks);
  }
  // The window's procedure points at this queue: it goes first.
  if (window) winloop::DestroyWindow(window);
  window = nullptr;
}

void UiQueue::Post(Task task) {
  std::unique_lock lock(mutex);
  if (closed) return;
  tasks.push_back(std::move(task));
  if (wakePosted) return;
  wakePosted = true;
  if (!winloop::PostMessage(window, kRunTasks, 0, 0)) {
    // The thread is gone without having ended its queue (its loop went first): nothing will run.
    closed = true;
    std::deque<Task> dropped;
    dropped.swap(tasks);
    lock.unlock();
  }
}

void UiQueue::RunPending() {
  std::deque<Task> batch;
  {
    std::lock_guard lock(mutex);
    batch.swap(tasks);
    wakePosted = false;
  }
  for (Task& task : batch) task();
}

winloop::LRESULT UiQueue::WindowProc(winloop::HWND hwnd, winloop::UINT message, winloop::WPARAM, winloop::LPARAM) {
  if (message != kRunTasks) return 0;
  if (auto* queue = static_cast<UiQueue*>(winloop::GetWindowUserData(hwnd))) queue->RunPending();
  return 0;
}

}  // namespace webview2::detail
