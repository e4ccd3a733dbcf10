#pragma once

// The Windows message loop as this machine lacks it: per-thread message queues, message-only windows
// with a window procedure, thread-owned timers, and the calls that pump them. Shapes follow the
// system's own calls so the code above reads as it would on Windows; only what we use is declared.
//
// A window, its queued messages and its timers belong to the thread that created the window; a
// timer set without a window belongs to the thread that set it. Their callbacks run only on that
// thread, inside DispatchMessage, while the thread pumps. Any thread may post; only the owning
// thread sets or kills timers and destroys windows (calls from other threads fail).

#include <cstdint>

#include "platform/loop/LoopApi.h"

namespace winloop {

struct OpaqueWindow;
using HWND = OpaqueWindow*;  // never reused, so a stale handle is simply "gone"
using UINT = unsigned int;
using DWORD = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;

using WNDPROC = LRESULT (*)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
using TIMERPROC = void (*)(HWND hwnd, UINT message, UINT_PTR idEvent, DWORD time);

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

inline constexpr DWORD INFINITE = 0xFFFFFFFF;
// Shorter periods are raised to this, as the system does.
inline constexpr UINT USER_TIMER_MINIMUM = 10;

struct MSG {
  HWND hwnd = nullptr;
  UINT message = WM_NULL;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;  // milliseconds on a monotonic clock
};

// A message-only window served by `proc` on the calling thread. Null if `proc` is null.
VORLAK_LOOP_API HWND CreateMessageWindow(WNDPROC proc, void* userData);
// Owning thread only. Sends WM_DESTROY, then removes the window, its timers and every message still
// queued for it: nothing reaches `proc` afterwards.
VORLAK_LOOP_API bool DestroyWindow(HWND hwnd);
VORLAK_LOOP_API bool IsWindow(HWND hwnd);
// Any thread; null once the window is gone.
VORLAK_LOOP_API void* GetWindowUserData(HWND hwnd);

// Any thread. Queues to the window's thread and wakes it; false if the window is gone. A null
// `hwnd` queues a thread message to the calling thread, as on Windows.
VORLAK_LOOP_API bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
VORLAK_LOOP_API void PostQuitMessage(int exitCode);

// With a window (owned by the calling thread): the timer is (hwnd, idEvent); setting it again
// replaces it; returns idEvent, or 0 on failure (foreign or gone window, idEvent 0). Without a window:
// a timer of the calling thread; an idEvent that names an existing thread timer replaces it,
// otherwise a new id is chosen and returned. A due timer delivers once however long the thread
// stalled: WM_TIMER to the window procedure, or `proc` if given.
VORLAK_LOOP_API UINT_PTR SetTimer(HWND hwnd, UINT_PTR idEvent, UINT elapseMs, TIMERPROC proc);
// Owning thread only. No callback for the timer follows, even if it was already due or retrieved.
VORLAK_LOOP_API bool KillTimer(HWND hwnd, UINT_PTR idEvent);

// Retrieval order as on Windows: posted messages (first in, first out), then WM_QUIT, then the most
// overdue timer. A non-null `filter` retrieves only that window's messages and timers (and WM_QUIT).
VORLAK_LOOP_API bool PeekMessage(MSG* msg, HWND filter, UINT removeFlag);
// Blocks until a message is retrieved. Returns 0 for WM_QUIT, -1 for a filter window that is not
// the calling thread's, otherwise 1.
VORLAK_LOOP_API int GetMessage(MSG* msg, HWND filter);
// Calls the window procedure or timer procedure for `msg` on the calling thread; does nothing for
// thread messages, destroyed windows and killed timers.
VORLAK_LOOP_API LRESULT DispatchMessage(const MSG* msg);
// Blocks until the calling thread has a message to retrieve (posted, quit or due timer) or the
// timeout passes. True if there is one.
VORLAK_LOOP_API bool WaitMessage(DWORD timeoutMs = INFINITE);

}  // namespace winloop
