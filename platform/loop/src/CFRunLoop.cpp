/*
 * Implements the run-loop calls on the per-thread records of ThreadLoop.h: each call takes the
 * process-wide lock, finds a loop by the handle its CFRunLoopRef carries, and edits that loop's
 * block queue, timer list or flags. Within this file only CFRunLoopRunInMode runs blocks and
 * timers, sleeping on the loop's condition variable, which stop, wake-up and add-timer notify.
 * Timers are reference counted: the creator's reference, the loop's while added, and a temporary
 * one while a pass holds them unlocked.
 */
#include "platform/loop/CFRunLoop.h"

#include <algorithm>
#include <cmath>

#include "ThreadLoop.h"

namespace cfloop {

using namespace vorlak::loop::impl;

namespace {

// Inverse of CFAbsoluteTimeGetCurrent: 2.5 becomes 2.5 s after the steady clock's epoch, with
// fractions below one tick truncated.
Clock::time_point ToTimePoint(CFAbsoluteTime t) {
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(t)));
}

CFRunLoopRef ToRef(const ThreadLoop& loop) { return reinterpret_cast<CFRunLoopRef>(loop.handle); }

// Runs the blocks that were queued before the pass began, one at a time with the lock released.
bool RunBlocks(Lock& lk, ThreadLoop& me) {
  if (me.blocks.empty()) return false;
  // Blocks queued during the pass, even by these blocks, get seq >= end and wait: with seqs 3 and
  // 4 queued, end is 5, and a block 5 added by block 4 runs next pass.
  const std::uint64_t end = me.nextBlockSeq;
  bool ran = false;
  while (!me.blocks.empty() && me.blocks.front().seq < end) {
    auto run = std::move(me.blocks.front().run);
    me.blocks.pop_front();
    lk.unlock();
    if (run) run();
    run = nullptr;  // captured objects go before the lock is taken again
    ran = true;
    lk.lock();
  }
  return ran;
}

// Fires each timer that is due, once, most overdue first.
bool FireTimers(Lock& lk, ThreadLoop& me) {
  const auto now = Clock::now();
  // Retaining first keeps a timer alive while callbacks invalidate or release it during this walk.
  std::vector<CFRunLoopTimerRef> due;
  for (auto timer : me.timers)
    if (timer->next <= now) {
      Retain(timer);
      due.push_back(timer);
    }
  std::sort(due.begin(), due.end(), [](auto a, auto b) { return a->next < b->next; });
  bool fired = false;
  for (auto timer : due) {
    // Checked again just before the call: an earlier callback may have invalidated it.
    if (timer->valid && timer->loop == me.handle && timer->next <= now) {
      const bool repeats = timer->period > Clock::duration::zero();
      if (repeats) {
        // Missed slots are skipped; the schedule stays on its grid.
        const auto behind = (now - timer->next) / timer->period;
        timer->next += (behind + 1) * timer->period;
      } else {
        // Moved out of reach before the call so it cannot fire again; the invalidation after the
        // callout drops the loop's reference.
        timer->next = Clock::time_point::max();
      }
      const auto callout = timer->callout;
      void* info = timer->info;
      lk.unlock();
      if (callout) callout(timer, info);
      if (!repeats) CFRunLoopTimerInvalidate(timer);
      lk.lock();
      fired = true;
    }
  }
  lk.unlock();
  for (auto timer : due) Release(timer);
  lk.lock();
  return fired;
}

}  // namespace

CFAbsoluteTime CFAbsoluteTimeGetCurrent() {
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

CFRunLoopRef CFRunLoopGetMain() {
  Lock lk(S().mutex);
  return ToRef(Main(lk));
}

CFRunLoopRef CFRunLoopGetCurrent() {
  Lock lk(S().mutex);
  return ToRef(Current(lk));
}

CFRunLoopRunResult CFRunLoopRunInMode(CFTimeInterval seconds, Boolean returnAfterSourceHandled) {
  const auto start = Clock::now();
  // A zero or negative `seconds` puts the deadline at the start, so the check below ends the run
  // after one pass.
  const auto deadline =
      seconds > 0 ? start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)) : start;
  Lock lk(S().mutex);
  ThreadLoop& me = Current(lk);
  for (;;) {
    // A wake-up that arrives during the pass, while blocks or timers run unlocked, stays set and
    // makes the following Sleep return at once.
    me.woken = false;
    bool handled = RunBlocks(lk, me);
    handled = FireTimers(lk, me) || handled;
    // Checked after the work, so a stop sent while no loop runs still lets the next run make its
    // first pass.
    if (me.stopRequested) {
      me.stopRequested = false;
      return kCFRunLoopRunStopped;
    }
    if (handled && returnAfterSourceHandled) return kCFRunLoopRunHandledSource;
    if (Clock::now() >= deadline) return kCFRunLoopRunTimedOut;
    Sleep(
        lk, me, deadline, [&](Clock::time_point now) { return CfReady(me, now); }, [&] { return CfNextDue(me); });
  }
}

void CFRunLoopStop(CFRunLoopRef runLoop) {
  Lock lk(S().mutex);
  if (ThreadLoop* loop = FindLoop(Handle(runLoop))) {
    loop->stopRequested = true;
    loop->wake.notify_all();
  }
}

void CFRunLoopWakeUp(CFRunLoopRef runLoop) {
  Lock lk(S().mutex);
  if (ThreadLoop* loop = FindLoop(Handle(runLoop))) {
    loop->woken = true;
    loop->wake.notify_all();
  }
}

void CFRunLoopPerformBlock(CFRunLoopRef runLoop, std::function<void()> block) {
  Lock lk(S().mutex);
  if (ThreadLoop* loop = FindLoop(Handle(runLoop)))
    loop->blocks.push_back(Block{loop->nextBlockSeq++, std::move(block)});
  // A block for an ended thread is destroyed with the parameter, after the lock is released.
}

CFRunLoopTimerRef CFRunLoopTimerCreate(CFAbsoluteTime fireDate, CFTimeInterval interval, CFRunLoopTimerCallBack callout,
                                       const CFRunLoopTimerContext* context) {
  auto* timer = new OpaqueRunLoopTimer;
  timer->next = ToTimePoint(fireDate);
  // Clamped to one tick so a tiny positive interval still repeats instead of rounding to the zero
  // period that means once.
  if (interval > 0)
    timer->period = std::max<Clock::duration>(
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(interval)), Clock::duration(1));
  timer->callout = callout;
  timer->info = context ? context->info : nullptr;
  return timer;
}

void CFRunLoopAddTimer(CFRunLoopRef runLoop, CFRunLoopTimerRef timer) {
  if (!timer) return;
  Lock lk(S().mutex);
  ThreadLoop* loop = FindLoop(Handle(runLoop));
  // A nonzero timer->loop marks a timer already added to some loop.
  if (!loop || !timer->valid || timer->loop) return;
  timer->loop = loop->handle;
  Retain(timer);
  loop->timers.push_back(timer);
  // A sleeping loop recomputes when it must wake.
  loop->wake.notify_all();
}

void CFRunLoopTimerInvalidate(CFRunLoopTimerRef timer) {
  if (!timer) return;
  bool held = false;
  {
    Lock lk(S().mutex);
    if (!timer->valid) return;
    timer->valid = false;
    // Only a timer still in the list gives back the loop's reference, so a second invalidation
    // releases nothing.
    if (ThreadLoop* loop = FindLoop(timer->loop)) held = std::erase(loop->timers, timer) > 0;
  }
  if (held) Release(timer);
}

Boolean CFRunLoopTimerIsValid(CFRunLoopTimerRef timer) {
  if (!timer) return false;
  Lock lk(S().mutex);
  return timer->valid;
}

CFRunLoopTimerRef CFRetain(CFRunLoopTimerRef timer) {
  if (timer) Retain(timer);
  return timer;
}

void CFRelease(CFRunLoopTimerRef timer) {
  if (timer) Release(timer);
}

}  // namespace cfloop
