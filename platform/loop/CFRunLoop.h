#pragma once

// The macOS main run loop as this machine lacks it, in the shape of CoreFoundation's calls: one run
// loop per thread, the main one belonging to the process's initial thread; timers and blocks added
// to a run loop run only while its own thread runs it. There is a single mode, so the mode
// arguments of the system's calls are left out.

#include <functional>

#include "platform/loop/LoopApi.h"

namespace cfloop {

struct OpaqueRunLoop;
struct OpaqueRunLoopTimer;
using CFRunLoopRef = OpaqueRunLoop*;  // never reused; a loop whose thread ended ignores all calls
using CFRunLoopTimerRef = OpaqueRunLoopTimer*;
using CFTimeInterval = double;
using CFAbsoluteTime = double;  // seconds on a monotonic clock; only differences mean anything
using Boolean = bool;
using CFIndex = long;

using CFRunLoopTimerCallBack = void (*)(CFRunLoopTimerRef timer, void* info);

struct CFRunLoopTimerContext {
  CFIndex version = 0;
  void* info = nullptr;
};

enum CFRunLoopRunResult : int {
  kCFRunLoopRunFinished = 1,
  kCFRunLoopRunStopped = 2,
  kCFRunLoopRunTimedOut = 3,
  kCFRunLoopRunHandledSource = 4,
};

VORLAK_LOOP_API CFAbsoluteTime CFAbsoluteTimeGetCurrent();

// The process's initial thread's loop, from any thread.
VORLAK_LOOP_API CFRunLoopRef CFRunLoopGetMain();
VORLAK_LOOP_API CFRunLoopRef CFRunLoopGetCurrent();

// Runs the calling thread's loop: each pass runs the blocks queued before it (first in, first out)
// and fires every due timer once, then sleeps until a timer is due, the loop is woken or stopped, or
// `seconds` have passed (0: one pass). Returns after the first pass that handled something when
// `returnAfterSourceHandled` is set.
VORLAK_LOOP_API CFRunLoopRunResult CFRunLoopRunInMode(CFTimeInterval seconds, Boolean returnAfterSourceHandled);
// Any thread: the running loop returns after its current pass (or the next run returns after its
// first pass, if none is running).
VORLAK_LOOP_API void CFRunLoopStop(CFRunLoopRef runLoop);
// Any thread: a sleeping loop makes a pass.
VORLAK_LOOP_API void CFRunLoopWakeUp(CFRunLoopRef runLoop);
// Any thread: `block` runs on the loop's thread during a later pass. As on macOS this does not wake
// a sleeping loop; callers on other threads follow it with CFRunLoopWakeUp.
VORLAK_LOOP_API void CFRunLoopPerformBlock(CFRunLoopRef runLoop, std::function<void()> block);

// A timer first due at `fireDate`, then every `interval` seconds (0: once, then invalid). Missed
// firings after a stall are skipped: a late timer fires once and keeps its schedule. The caller
// holds one reference (CFRelease); a run loop holds another while the timer is added to it.
VORLAK_LOOP_API CFRunLoopTimerRef CFRunLoopTimerCreate(CFAbsoluteTime fireDate, CFTimeInterval interval,
                                                       CFRunLoopTimerCallBack callout,
                                                       const CFRunLoopTimerContext* context);
// A timer serves one run loop; adding an invalid timer or adding it a second time does nothing.
VORLAK_LOOP_API void CFRunLoopAddTimer(CFRunLoopRef runLoop, CFRunLoopTimerRef timer);
// Any thread. Called on the loop's own thread, no callback follows, even if the timer was due; from
// another thread, a callback already under way may still finish.
VORLAK_LOOP_API void CFRunLoopTimerInvalidate(CFRunLoopTimerRef timer);
VORLAK_LOOP_API Boolean CFRunLoopTimerIsValid(CFRunLoopTimerRef timer);
VORLAK_LOOP_API CFRunLoopTimerRef CFRetain(CFRunLoopTimerRef timer);
VORLAK_LOOP_API void CFRelease(CFRunLoopTimerRef timer);

}  // namespace cfloop
