/*
 * Implements the Windows-shaped calls on the shared per-thread records: windows sit in a
 * process-wide map and point at their owner's record, which holds posted messages, the quit flag
 * and timers. PostMessage reaches another thread's record and notifies it; the other calls act on
 * the caller's own record. Retrieve fixes the order, and DispatchMessage looks the window or timer
 * up again before calling user code unlocked.
 */
#include "platform/loop/WinLoop.h"

#include <algorithm>

#include "ThreadLoop.h"

namespace winloop {

using namespace vorlak::loop::impl;

namespace {

// Milliseconds since the steady clock's epoch cut to 32 bits, so it wraps about every 49.7 days;
// only differences mean anything.
DWORD TickCount(Clock::time_point t) {
  return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
}

Window* FindWindow(HWND hwnd) {
  auto it = S().windows.find(Handle(hwnd));
  return it == S().windows.end() ? nullptr : &it->second;
}

// A window the calling thread may act on, or null.
Window* OwnWindow(Lock& lk, HWND hwnd) {
  Window* window = FindWindow(hwnd);
  return window && window->owner == &Current(lk) ? window : nullptr;
}

WinTimer* FindTimer(ThreadLoop& loop, HWND hwnd, UINT_PTR id) {
  auto it = std::find_if(loop.winTimers.begin(), loop.winTimers.end(),
                         [&](const WinTimer& t) { return t.hwnd == hwnd && t.id == id; });
  return it == loop.winTimers.end() ? nullptr : &*it;
}

// The next message in Windows' order, or false. The lock is held.
bool Retrieve(ThreadLoop& me, HWND filter, bool remove, Clock::time_point now, MSG* out) {
  // Later messages for other windows do not block a filtered one; the skipped ones keep their
  // order.
  auto posted =
      std::find_if(me.posted.begin(), me.posted.end(), [&](const MSG& m) { return !filter || m.hwnd == filter; });
  if (posted != me.posted.end()) {
    *out = *posted;
    if (remove) me.posted.erase(posted);
    return true;
  }
  // Synthesized from a flag, so two PostQuitMessage calls yield one WM_QUIT carrying the last exit
  // code.
  if (me.quitPosted) {
    *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(me.quitCode), 0, TickCount(now)};
    if (remove) me.quitPosted = false;
    return true;
  }
  WinTimer* due = nullptr;
  for (auto& timer : me.winTimers)
    if ((!filter || timer.hwnd == filter) && timer.due <= now && (!due || timer.due < due->due)) due = &timer;
  if (!due) return false;
  *out = MSG{due->hwnd, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc), TickCount(now)};
  if (remove) {
    // One delivery however late: the schedule moves on from the missed slot, or from now if it fell
    // more than a period behind.
    due->due += due->period;
    // E.g. period 10 ms, due 100: at now 105 due becomes 110; at now 135, 110 is not ahead, so due
    // becomes 145.
    if (due->due <= now) due->due = now + due->period;
  }
  return true;
}

}  // namespace

HWND CreateMessageWindow(WNDPROC proc, void* userData) {
  if (!proc) return nullptr;
  Lock lk(S().mutex);
  ThreadLoop& me = Current(lk);
  const auto handle = S().nextHandle++;
  S().windows.emplace(handle, Window{proc, userData, &me, false});
  return reinterpret_cast<HWND>(handle);
}

bool DestroyWindow(HWND hwnd) {
  WNDPROC proc = nullptr;
  {
    Lock lk(S().mutex);
    Window* window = OwnWindow(lk, hwnd);
    // The flag keeps a second call, including one from inside WM_DESTROY or from thread
    // retirement, from sending WM_DESTROY twice.
    if (!window || window->destroying) return false;
    window->destroying = true;
    proc = window->proc;
  }
  // Runs unlocked while the window still exists, so it may post to it or read its user data;
  // whatever it queues is erased below.
  proc(hwnd, WM_DESTROY, 0, 0);
  Lock lk(S().mutex);
  ThreadLoop& me = Current(lk);
  S().windows.erase(Handle(hwnd));
  std::erase_if(me.winTimers, [&](const WinTimer& t) { return t.hwnd == hwnd; });
  std::erase_if(me.posted, [&](const MSG& m) { return m.hwnd == hwnd; });
  return true;
}

bool IsWindow(HWND hwnd) {
  Lock lk(S().mutex);
  return FindWindow(hwnd) != nullptr;
}

void* GetWindowUserData(HWND hwnd) {
  Lock lk(S().mutex);
  Window* window = FindWindow(hwnd);
  return window ? window->userData : nullptr;
}

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Lock lk(S().mutex);
  ThreadLoop* target = nullptr;
  if (!hwnd) {
    target = &Current(lk);
  } else if (Window* window = FindWindow(hwnd)) {
    target = window->owner;
  }
  if (!target) return false;
  target->posted.push_back(MSG{hwnd, message, wParam, lParam, TickCount(Clock::now())});
  target->wake.notify_all();
  return true;
}

void PostQuitMessage(int exitCode) {
  Lock lk(S().mutex);
  ThreadLoop& me = Current(lk);
  // No notify: only the calling thread's record changes, and that thread is awake.
  me.quitPosted = true;
  me.quitCode = exitCode;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR idEvent, UINT elapseMs, TIMERPROC proc) {
  Lock lk(S().mutex);
  ThreadLoop& me = Current(lk);
  // A window timer's id is its key, so 0 is refused; for thread timers 0 asks for a fresh id.
  if (hwnd && (!OwnWindow(lk, hwnd) || idEvent == 0)) return 0;
  const auto period = std::chrono::milliseconds(std::max(elapseMs, USER_TIMER_MINIMUM));
  const auto due = Clock::now() + period;
  // An unknown thread-timer id falls through to a counter-chosen id, so callers cannot pick their
  // own.
  WinTimer* timer = (hwnd || idEvent) ? FindTimer(me, hwnd, idEvent) : nullptr;
  if (!timer) {
    if (!hwnd) idEvent = S().nextThreadTimerId++;
    timer = &me.winTimers.emplace_back(WinTimer{hwnd, idEvent, {}, {}, nullptr});
  }
  timer->period = period;
  timer->due = due;
  timer->proc = proc;
  return idEvent;
}

bool KillTimer(HWND hwnd, UINT_PTR idEvent) {
  Lock lk(S().mutex);
  ThreadLoop& me = Current(lk);
  if (hwnd && !OwnWindow(lk, hwnd)) return false;
  // Erasing suffices: DispatchMessage looks the timer up again, so a WM_TIMER already retrieved
  // for it does nothing.
  return std::erase_if(me.winTimers, [&](const WinTimer& t) { return t.hwnd == hwnd && t.id == idEvent; }) > 0;
}

bool PeekMessage(MSG* msg, HWND filter, UINT removeFlag) {
  if (!msg) return false;
  Lock lk(S().mutex);
  return Retrieve(Current(lk), filter, (removeFlag & PM_REMOVE) != 0, Clock::now(), msg);
}

int GetMessage(MSG* msg, HWND filter) {
  if (!msg) return -1;
  Lock lk(S().mutex);
  ThreadLoop& me = Current(lk);
  // Waiting for a window that is not this thread's would never end.
  if (filter && !OwnWindow(lk, filter)) return -1;
  Sleep(
      lk, me, std::nullopt, [&](Clock::time_point now) { return WinReady(me, filter, now); },
      [&] { return WinNextDue(me, filter); });
  Retrieve(me, filter, true, Clock::now(), msg);
  return msg->message == WM_QUIT ? 0 : 1;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  Lock lk(S().mutex);
  ThreadLoop& me = Current(lk);
  // A timer procedure takes the place of the window procedure; without one the message falls
  // through to the window below.
  if (msg->message == WM_TIMER) {
    // Checked again here: the timer may have been killed since the message was retrieved.
    const WinTimer* timer = FindTimer(me, msg->hwnd, msg->wParam);
    if (!timer) return 0;
    if (TIMERPROC proc = timer->proc) {
      lk.unlock();
      proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
      return 0;
    }
  }
  // Thread messages and messages for other threads' windows reach no procedure.
  if (!msg->hwnd) return 0;
  Window* window = OwnWindow(lk, msg->hwnd);
  if (!window) return 0;
  WNDPROC proc = window->proc;
  lk.unlock();
  return proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

bool WaitMessage(DWORD timeoutMs) {
  Lock lk(S().mutex);
  ThreadLoop& me = Current(lk);
  std::optional<Clock::time_point> deadline;
  // Timeout 0 checks once without sleeping; Sleep also wakes by itself when the next timer falls
  // due.
  if (timeoutMs != INFINITE) deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  return Sleep(
      lk, me, deadline, [&](Clock::time_point now) { return WinReady(me, nullptr, now); },
      [&] { return WinNextDue(me, nullptr); });
}

}  // namespace winloop
