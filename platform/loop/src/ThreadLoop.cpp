#include "ThreadLoop.h"

#include <unistd.h>

#include <algorithm>

namespace vorlak::loop::impl {

State& S() {
  // Never destroyed: threads that end during or after static destruction still find it.
  static State* state = new State;
  return *state;
}

namespace {

std::shared_ptr<ThreadLoop> MakeLoop(pid_t tid) {
  auto loop = std::make_shared<ThreadLoop>();
  loop->handle = S().nextHandle++;
  loop->tid = tid;
  S().loops.emplace(loop->handle, loop);
  return loop;
}

// Discards a thread's queue, windows and timers when the thread ends. As on Windows, the windows a
// thread leaves behind are destroyed with it: each receives its WM_DESTROY (on the ending thread, so
// that it can free what it holds). Nothing else may reach user code any more; the blocks' captured
// objects are destroyed outside the lock since their destructors are user code.
void Retire(const std::shared_ptr<ThreadLoop>& loop) {
  std::vector<std::pair<std::uintptr_t, winloop::WNDPROC>> dying;
  {
    Lock lk(S().mutex);
    for (auto& [handle, window] : S().windows) {
      if (window.owner != loop.get() || window.destroying) continue;
      window.destroying = true;
      dying.emplace_back(handle, window.proc);
    }
  }
  for (const auto& [handle, proc] : dying) proc(reinterpret_cast<winloop::HWND>(handle), winloop::WM_DESTROY, 0, 0);

  std::deque<Block> blocks;
  std::vector<cfloop::CFRunLoopTimerRef> timers;
  {
    Lock lk(S().mutex);
    loop->alive = false;
    S().loops.erase(loop->handle);
    std::erase_if(S().windows, [&](const auto& entry) { return entry.second.owner == loop.get(); });
    loop->posted.clear();
    loop->winTimers.clear();
    loop->quitPosted = false;
    blocks.swap(loop->blocks);
    timers.swap(loop->timers);
    for (auto timer : timers) {
      timer->valid = false;
      timer->loop = 0;
    }
  }
  blocks.clear();
  for (auto timer : timers) Release(timer);
}

struct ThreadHolder {
  std::shared_ptr<ThreadLoop> loop;
  ~ThreadHolder() {
    if (loop) Retire(loop);
    loop.reset();
  }
};

thread_local ThreadHolder holder;

}  // namespace

ThreadLoop& Current(Lock&) {
  if (!holder.loop) {
    const pid_t tid = gettid();
    if (tid == getpid()) {
      if (!S().main) S().main = MakeLoop(tid);
      holder.loop = S().main;
    } else {
      holder.loop = MakeLoop(tid);
    }
  }
  return *holder.loop;
}

ThreadLoop& Main(Lock&) {
  if (!S().main) S().main = MakeLoop(getpid());
  return *S().main;
}

ThreadLoop* FindLoop(std::uintptr_t handle) {
  auto it = S().loops.find(handle);
  return it == S().loops.end() ? nullptr : it->second.get();
}

bool WinReady(const ThreadLoop& loop, winloop::HWND filter, Clock::time_point now) {
  if (loop.quitPosted) return true;
  for (const auto& msg : loop.posted)
    if (!filter || msg.hwnd == filter) return true;
  for (const auto& timer : loop.winTimers)
    if ((!filter || timer.hwnd == filter) && timer.due <= now) return true;
  return false;
}

Clock::time_point WinNextDue(const ThreadLoop& loop, winloop::HWND filter) {
  auto next = Clock::time_point::max();
  for (const auto& timer : loop.winTimers)
    if (!filter || timer.hwnd == filter) next = std::min(next, timer.due);
  return next;
}

bool CfReady(const ThreadLoop& loop, Clock::time_point now) {
  if (loop.woken || loop.stopRequested || !loop.blocks.empty()) return true;
  for (auto timer : loop.timers)
    if (timer->next <= now) return true;
  return false;
}

Clock::time_point CfNextDue(const ThreadLoop& loop) {
  auto next = Clock::time_point::max();
  for (auto timer : loop.timers) next = std::min(next, timer->next);
  return next;
}

void Retain(cfloop::CFRunLoopTimerRef timer) { timer->refs.fetch_add(1, std::memory_order_relaxed); }

void Release(cfloop::CFRunLoopTimerRef timer) {
  if (timer->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete timer;
}

}  // namespace vorlak::loop::impl
