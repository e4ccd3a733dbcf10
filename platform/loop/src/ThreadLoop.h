#pragma once

// What both loop shapes share: one record per thread that uses them, one lock for the whole
// process. The lock is never held while user code runs, so callbacks may post, set and kill timers
// or destroy windows freely. Nothing here is exported.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/loop/CFRunLoop.h"
#include "platform/loop/WinLoop.h"

namespace vorlak::loop::impl {

using Clock = std::chrono::steady_clock;
using Lock = std::unique_lock<std::mutex>;

struct WinTimer {
  winloop::HWND hwnd = nullptr;  // null: a thread timer
  winloop::UINT_PTR id = 0;
  Clock::duration period{};
  Clock::time_point due;
  winloop::TIMERPROC proc = nullptr;
};

struct Block {
  std::uint64_t seq = 0;
  std::function<void()> run;
};

struct ThreadLoop {
  std::uintptr_t handle = 0;  // what CFRunLoopRef carries
  pid_t tid = 0;
  bool alive = true;
  std::condition_variable wake;

  // Windows shape.
  std::deque<winloop::MSG> posted;
  std::vector<WinTimer> winTimers;
  bool quitPosted = false;
  int quitCode = 0;

  // Run-loop shape.
  std::deque<Block> blocks;
  std::uint64_t nextBlockSeq = 0;
  std::vector<cfloop::CFRunLoopTimerRef> timers;  // each holds a reference
  bool stopRequested = false;
  bool woken = false;
};

struct Window {
  winloop::WNDPROC proc = nullptr;
  void* userData = nullptr;
  ThreadLoop* owner = nullptr;  // windows are removed before their thread's record goes
  bool destroying = false;
};

struct State {
  std::mutex mutex;
  std::unordered_map<std::uintptr_t, std::shared_ptr<ThreadLoop>> loops;
  std::unordered_map<std::uintptr_t, Window> windows;
  std::shared_ptr<ThreadLoop> main;
  std::uintptr_t nextHandle = 0x1000;
  winloop::UINT_PTR nextThreadTimerId = 0x7F000000;
};

State& S();

// The calling thread's record, made on first use. The lock is held.
ThreadLoop& Current(Lock& lk);
// The process's initial thread's record, made on first use from any thread. The lock is held.
ThreadLoop& Main(Lock& lk);
// Null once the thread has ended. The lock is held.
ThreadLoop* FindLoop(std::uintptr_t handle);

bool WinReady(const ThreadLoop& loop, winloop::HWND filter, Clock::time_point now);
Clock::time_point WinNextDue(const ThreadLoop& loop, winloop::HWND filter);
bool CfReady(const ThreadLoop& loop, Clock::time_point now);
Clock::time_point CfNextDue(const ThreadLoop& loop);

// Sleeps the calling thread (whose record is `me`) until `ready(now)` holds or `deadline` passes,
// waking by itself when `nextDue()` comes. Returns whether it is ready.
template <class Ready, class NextDue>
bool Sleep(Lock& lk, ThreadLoop& me, std::optional<Clock::time_point> deadline, Ready ready, NextDue nextDue) {
  for (;;) {
    const auto now = Clock::now();
    if (ready(now)) return true;
    if (deadline && now >= *deadline) return false;
    auto until = nextDue();
    if (deadline && *deadline < until) until = *deadline;
    if (until == Clock::time_point::max())
      me.wake.wait(lk);
    else
      me.wake.wait_until(lk, until);
  }
}

void Retain(cfloop::CFRunLoopTimerRef timer);
void Release(cfloop::CFRunLoopTimerRef timer);

inline std::uintptr_t Handle(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

}  // namespace vorlak::loop::impl

struct cfloop::OpaqueRunLoopTimer {
  std::atomic<int> refs{1};
  // Guarded by the lock.
  bool valid = true;
  std::uintptr_t loop = 0;  // the loop it was added to; 0 before
  vorlak::loop::impl::Clock::time_point next;
  vorlak::loop::impl::Clock::duration period{};  // zero: fires once
  cfloop::CFRunLoopTimerCallBack callout = nullptr;
  void* info = nullptr;
};
