// The macOS run-loop stand-in: the main loop belongs to the initial thread; timers and blocks run
// only while their loop's thread runs it, in order, and never after invalidation.

#include "platform/loop/CFRunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "LoopTestUtil.h"

using namespace cfloop;
using namespace looptest;

namespace {

// A timer's context: counts its firings and runs an optional reaction inside the callback.
struct TimerLog {
  // Incremented before react runs, so react sees 1 on the first firing; atomic because a test may
  // read it while another thread fires the timer.
  std::atomic<int> fired{0};
  // Thread id of the latest firing, compared with ThisThread() to check which thread ran the
  // timer.
  std::atomic<pid_t> thread{0};
  std::function<void(CFRunLoopTimerRef, int)> react;

  // The timer callback; info is the TimerLog passed as context in Make, so the log must outlive
  // the timer's last firing.
  static void Callback(CFRunLoopTimerRef timer, void* info) {
    auto* log = static_cast<TimerLog*>(info);
    log->thread = ThisThread();
    const int n = ++log->fired;
    if (log->react) log->react(timer, n);
  }

  // A negative firstIn (the default) puts the first firing one interval from now, otherwise
  // firstIn seconds from now: Make(0, 0.01) is a one-shot due in 10 ms, Make(1.0, 0.01) is due in
  // 10 ms and then every second. The context's second field carries this log to the callback as
  // info.
  CFRunLoopTimerRef Make(CFTimeInterval interval, CFTimeInterval firstIn = -1) {
    CFRunLoopTimerContext context{0, this};
    return CFRunLoopTimerCreate(CFAbsoluteTimeGetCurrent() + (firstIn < 0 ? interval : firstIn), interval,
                                &TimerLog::Callback, &context);
  }
};

// Runs the calling thread's loop until `done` or the patience runs out.
bool RunUntil(const std::function<bool()>& done) {
  // Each pass waits at most 10 ms and returns after handling one source, so done() is rechecked
  // often; false means kPatience passed without done() becoming true.
  const auto deadline = Clock::now() + kPatience;
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    CFRunLoopRunInMode(0.01, true);
  }
  return true;
}

// Invalidate first so the loop drops its own reference and the timer cannot fire again, then
// release the reference Make returned.
void Drop(CFRunLoopTimerRef timer) {
  CFRunLoopTimerInvalidate(timer);
  CFRelease(timer);
}

class CFRunLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(OnMainThread()) << "these tests use the main run loop"; }
  // Every test leaves the main loop with no work: a pass handles nothing.
  void TearDown() override { EXPECT_EQ(CFRunLoopRunInMode(0, true), kCFRunLoopRunTimedOut); }
};

TEST_F(CFRunLoopTest, MainLoopIsTheInitialThreadsFromEveryThread) {
  const CFRunLoopRef main = CFRunLoopGetMain();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(CFRunLoopGetCurrent(), main);
  CFRunLoopRef seenMain = nullptr, seenCurrent = nullptr, seenCurrentAgain = nullptr;
  // A fresh thread: its current loop must differ from main and be the same handle on repeated
  // calls.
  std::thread([&] {
    seenMain = CFRunLoopGetMain();
    seenCurrent = CFRunLoopGetCurrent();
    seenCurrentAgain = CFRunLoopGetCurrent();
  }).join();
  EXPECT_EQ(seenMain, main);
  EXPECT_NE(seenCurrent, main);
  EXPECT_EQ(seenCurrent, seenCurrentAgain);
}

TEST_F(CFRunLoopTest, TimerFiresOnlyWhileItsLoopRunsAndOnItsThread) {
  TimerLog log;
  CFRunLoopTimerRef timer = log.Make(0.01);
  // Added from another thread, as a plug-in may do; it still belongs to the main loop.
  std::thread([&] { CFRunLoopAddTimer(CFRunLoopGetMain(), timer); }).join();
  // Ten periods pass while nobody runs the main loop.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(log.fired, 0) << "fired without the loop running";

  // Another thread running its own loop meanwhile does not fire it either.
  std::thread([] { CFRunLoopRunInMode(0.1, false); }).join();
  EXPECT_EQ(log.fired, 0);

  // RunUntil pumps this thread's loop, which is the main one, so the firings must happen here.
  EXPECT_TRUE(RunUntil([&] { return log.fired >= 3; }));
  EXPECT_EQ(log.thread, ThisThread());
  Drop(timer);
}

TEST_F(CFRunLoopTest, TimerOfAWorkersLoopFiresOnTheWorker) {
  TimerLog log;
  CFRunLoopTimerRef timer = log.Make(0.01);
  pid_t worker = 0;
  std::thread([&] {
    worker = ThisThread();
    CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer);
    // The worker pumps its own loop, the one the timer was added to.
    RunUntil([&] { return log.fired >= 2; });
    // Invalidated on the worker before it ends, so the count cannot grow past the two RunUntil
    // waited for; only the creator's reference is left to release.
    CFRunLoopTimerInvalidate(timer);
  }).join();
  EXPECT_EQ(log.fired, 2);
  EXPECT_EQ(log.thread, worker);
  CFRelease(timer);
}

TEST_F(CFRunLoopTest, PeriodIsNeverShortenedOverManyFirings) {
  constexpr int kFirings = 5;
  constexpr double kInterval = 0.02;
  TimerLog log;
  const auto start = Clock::now();
  CFRunLoopTimerRef timer = log.Make(kInterval);
  CFRunLoopAddTimer(CFRunLoopGetMain(), timer);
  ASSERT_TRUE(RunUntil([&] { return log.fired >= kFirings; }));
  // Five firings at 0.02 s cannot complete before 5 × 0.02 = 0.1 s; start is read before Make, so
  // the bound covers Make's own clock read.
  EXPECT_GE(std::chrono::duration<double>(Clock::now() - start).count(), kFirings * kInterval);
  Drop(timer);
}

TEST_F(CFRunLoopTest, LateTimerFiresOnceAndKeepsItsSchedule) {
  // Slots at 1 s, 2 s, 3 s...: after a stall to 2.3 s the missed ones count once, and the next
  // firing waits for 3 s, well after the short run below has ended.
  TimerLog log;
  CFRunLoopTimerRef timer = log.Make(1.0);
  CFRunLoopAddTimer(CFRunLoopGetMain(), timer);
  // Sleeps past the 1 s and 2 s slots without running the loop.
  std::this_thread::sleep_for(2300ms);
  // One short run with returnAfterHandled false must end by timeout, with no second firing before
  // 3 s.
  EXPECT_EQ(CFRunLoopRunInMode(0.1, false), kCFRunLoopRunTimedOut);
  EXPECT_EQ(log.fired, 1);
  Drop(timer);
}

TEST_F(CFRunLoopTest, OneShotTimerFiresOnceThenIsInvalid) {
  TimerLog log;
  // Interval 0 makes a one-shot, due in 10 ms.
  CFRunLoopTimerRef timer = log.Make(0, 0.01);
  CFRunLoopAddTimer(CFRunLoopGetMain(), timer);
  EXPECT_TRUE(RunUntil([&] { return log.fired >= 1; }));
  // The loop invalidated it after its one firing, so only the creator's reference remains to
  // release.
  EXPECT_FALSE(CFRunLoopTimerIsValid(timer));
  CFRunLoopRunInMode(0.05, false);
  EXPECT_EQ(log.fired, 1);
  CFRelease(timer);
}

TEST_F(CFRunLoopTest, InvalidatedTimerNeverFiresEvenWhenDue) {
  TimerLog log;
  CFRunLoopTimerRef timer = log.Make(0.01);
  CFRunLoopAddTimer(CFRunLoopGetMain(), timer);
  std::this_thread::sleep_for(50ms);  // due, not yet fired
  CFRunLoopTimerInvalidate(timer);
  EXPECT_FALSE(CFRunLoopTimerIsValid(timer));
  CFRunLoopRunInMode(0.05, false);
  EXPECT_EQ(log.fired, 0);
  // Invalid timers are not taken back.
  CFRunLoopAddTimer(CFRunLoopGetMain(), timer);
  // Re-adding an invalid timer schedules nothing.
  CFRunLoopRunInMode(0.05, false);
  EXPECT_EQ(log.fired, 0);
  CFRelease(timer);
}

TEST_F(CFRunLoopTest, TimerInvalidatedByAnEarlierCallbackInTheSamePassDoesNotFire) {
  TimerLog first, second;
  // Both have 1 s intervals, so each can fire at most once here; a is due 10 ms before b.
  CFRunLoopTimerRef a = first.Make(1.0, 0.01);
  CFRunLoopTimerRef b = second.Make(1.0, 0.02);
  // b is captured by value so a's callback can invalidate it.
  first.react = [b](CFRunLoopTimerRef, int) { CFRunLoopTimerInvalidate(b); };
  CFRunLoopAddTimer(CFRunLoopGetMain(), a);
  CFRunLoopAddTimer(CFRunLoopGetMain(), b);
  std::this_thread::sleep_for(50ms);  // both due: one pass takes them in order
  // A zero-second run makes one pass over both due timers in fire-date order.
  CFRunLoopRunInMode(0, false);
  EXPECT_EQ(first.fired, 1);
  EXPECT_EQ(second.fired, 0);
  Drop(a);
  Drop(b);
}

TEST_F(CFRunLoopTest, AddingATimerTwiceOrToASecondLoopKeepsOneSchedule) {
  TimerLog log;
  // With a 0.3 s interval, 400 ms later exactly one slot has passed.
  CFRunLoopTimerRef timer = log.Make(0.3);
  CFRunLoopAddTimer(CFRunLoopGetMain(), timer);
  CFRunLoopAddTimer(CFRunLoopGetMain(), timer);
  // A worker adds the same timer to its own loop and then ends.
  std::thread([&] { CFRunLoopAddTimer(CFRunLoopGetCurrent(), timer); }).join();
  std::this_thread::sleep_for(400ms);
  CFRunLoopRunInMode(0, false);
  // The duplicate adds did not create extra schedules.
  EXPECT_EQ(log.fired, 1);
  EXPECT_TRUE(CFRunLoopTimerIsValid(timer)) << "the other thread's end took the timer with it";
  Drop(timer);
}

TEST_F(CFRunLoopTest, BlocksFromManyThreadsRunInOrderPerProducerOnTheMainThread) {
  constexpr int kProducers = 8;
  constexpr int kEach = 1000;
  // One vector per producer, written only by blocks on the main thread, so no lock guards it.
  std::vector<std::vector<int>> seen(kProducers);
  std::atomic<int> total{0};
  std::atomic<int> foreign{0};
  const pid_t main = ThisThread();
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p)
    producers.emplace_back([&, p] {
      const CFRunLoopRef loop = CFRunLoopGetMain();
      for (int i = 0; i < kEach; ++i) {
        // Each block carries its producer index and sequence number, plus the main thread's id to
        // check where it runs.
        CFRunLoopPerformBlock(loop, [&, p, i, main] {
          if (ThisThread() != main) ++foreign;
          seen[p].push_back(i);  // only the main thread touches `seen`
          ++total;
        });
        // Wakes the main loop in case it sleeps in RunUntil's 10 ms wait.
        CFRunLoopWakeUp(loop);
      }
    });
  // Producers may still be posting while the main thread drains; they are joined only after all 8
  // × 1000 blocks ran.
  EXPECT_TRUE(RunUntil([&] { return total == kProducers * kEach; }));
  for (auto& t : producers) t.join();
  EXPECT_EQ(foreign, 0);
  for (int p = 0; p < kProducers; ++p) {
    ASSERT_EQ(seen[p].size(), static_cast<size_t>(kEach));
    // Each producer's blocks run as 0..999 with no gap or swap; interleaving between producers is
    // free.
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[p][i], i) << "producer " << p;
  }
}

TEST_F(CFRunLoopTest, WakeUpEndsTheSleepAndTheBlockRunsBeforeTheRunReturns) {
  std::atomic<bool> ran{false};
  const auto cpuBefore = ThreadCpuTime();
  const auto wallBefore = Clock::now();
  std::thread poster([&] {
    std::this_thread::sleep_for(200ms);
    CFRunLoopPerformBlock(CFRunLoopGetMain(), [&] { ran = true; });
    CFRunLoopWakeUp(CFRunLoopGetMain());
  });
  // returnAfterHandled is true, so the run ends after the block instead of waiting out kPatience.
  EXPECT_EQ(CFRunLoopRunInMode(kPatience.count(), true), kCFRunLoopRunHandledSource);
  const auto wall = Clock::now() - wallBefore;
  const auto cpu = ThreadCpuTime() - cpuBefore;
  poster.join();
  EXPECT_TRUE(ran);
  EXPECT_LT(wall, kPatience);
  // A sleeping wait barely uses CPU: with about 200 ms of wall time, CPU must stay under about 50
  // ms.
  EXPECT_LT(cpu * 4, wall) << "the loop spun while it had nothing to do";
}

TEST_F(CFRunLoopTest, StopFromAnotherThreadEndsTheRun) {
  std::thread stopper([] {
    std::this_thread::sleep_for(50ms);
    CFRunLoopStop(CFRunLoopGetMain());
  });
  const auto start = Clock::now();
  // Stop ends even a run with returnAfterHandled false and the full patience as timeout.
  EXPECT_EQ(CFRunLoopRunInMode(kPatience.count(), false), kCFRunLoopRunStopped);
  EXPECT_LT(Clock::now() - start, kPatience);
  stopper.join();
}

TEST_F(CFRunLoopTest, RunReportsWhatEndedIt) {
  struct Case {
    const char* name;
    std::function<void()> before;
    double seconds;
    bool returnAfterHandled;
    CFRunLoopRunResult expected;
  };
  // A stop made before the run is kept and ends that run; a block with returnAfterHandled false
  // does not end the run, which then waits out its 0.02 s.
  const std::vector<Case> cases{
      {"nothing to do, no wait", [] {}, 0, true, kCFRunLoopRunTimedOut},
      {"nothing to do, short wait", [] {}, 0.02, true, kCFRunLoopRunTimedOut},
      {"a block, return after it", [] { CFRunLoopPerformBlock(CFRunLoopGetCurrent(), [] {}); }, 0.02, true,
       kCFRunLoopRunHandledSource},
      {"a block, run on", [] { CFRunLoopPerformBlock(CFRunLoopGetCurrent(), [] {}); }, 0.02, false,
       kCFRunLoopRunTimedOut},
      {"stopped before the run", [] { CFRunLoopStop(CFRunLoopGetCurrent()); }, kPatience.count(), false,
       kCFRunLoopRunStopped},
      {"a block that stops the loop",
       [] { CFRunLoopPerformBlock(CFRunLoopGetCurrent(), [] { CFRunLoopStop(CFRunLoopGetCurrent()); }); },
       kPatience.count(), false, kCFRunLoopRunStopped},
  };
  for (const auto& c : cases) {
    // before queues work or a stop on this thread's loop just before the run.
    c.before();
    EXPECT_EQ(CFRunLoopRunInMode(c.seconds, c.returnAfterHandled), c.expected) << c.name;
  }
}

TEST_F(CFRunLoopTest, BlockThatQueuesItselfAgainDoesNotStarveTimersOrHoldTheRun) {
  // A pass runs only the blocks queued before it began, so a block that keeps queueing itself runs
  // once per pass, and timers and the run's end still come.
  bool keepGoing = true;
  int runs = 0;
  // Re-queues itself on the current loop from inside its own run while keepGoing is set.
  std::function<void()> again = [&] {
    ++runs;
    if (keepGoing) CFRunLoopPerformBlock(CFRunLoopGetCurrent(), again);
  };
  TimerLog log;
  CFRunLoopTimerRef timer = log.Make(0.01);
  CFRunLoopAddTimer(CFRunLoopGetMain(), timer);
  CFRunLoopPerformBlock(CFRunLoopGetMain(), again);
  // A zero-second run: one pass runs the block once and leaves its new copy for the next pass.
  EXPECT_EQ(CFRunLoopRunInMode(0, false), kCFRunLoopRunTimedOut);
  EXPECT_EQ(runs, 1);
  // The timer still fires while a copy of the block is queued at every pass.
  EXPECT_TRUE(RunUntil([&] { return log.fired >= 2; }));
  keepGoing = false;
  // One more pass runs the last copy, which no longer re-queues, leaving the loop empty for
  // TearDown.
  CFRunLoopRunInMode(0, false);
  Drop(timer);
}

TEST_F(CFRunLoopTest, CallbacksMayInvalidatePerformAndRunReentrantly) {
  std::vector<std::string> trace;
  bool nestedDone = false;
  TimerLog log;
  CFRunLoopTimerRef timer = log.Make(0.01);
  // The first two firings only trace; the third invalidates the timer and queues a block.
  log.react = [&](CFRunLoopTimerRef self, int n) {
    trace.push_back("tick");
    if (n < 3) return;
    CFRunLoopTimerInvalidate(self);
    CFRunLoopPerformBlock(CFRunLoopGetCurrent(), [&] {
      trace.push_back("block");
      // A nested run inside a block runs work queued meanwhile.
      CFRunLoopPerformBlock(CFRunLoopGetCurrent(), [&] {
        trace.push_back("nested");
        nestedDone = true;
      });
      while (!nestedDone) CFRunLoopRunInMode(0.01, true);
      // Reached only after the nested run handled the block queued inside the outer one.
      trace.push_back("after nested");
    });
  };
  CFRunLoopAddTimer(CFRunLoopGetMain(), timer);
  // Six entries: three ticks, block, nested, after nested.
  EXPECT_TRUE(RunUntil([&] { return trace.size() >= 6; }));
  // The extra run shows no fourth tick after the self-invalidation.
  CFRunLoopRunInMode(0.05, false);
  const std::vector<std::string> expected{"tick", "tick", "tick", "block", "nested", "after nested"};
  EXPECT_EQ(trace, expected);
  EXPECT_EQ(log.fired, 3);
  CFRelease(timer);
}

TEST_F(CFRunLoopTest, EndedThreadsLoopDropsItsWorkAndTimers) {
  TimerLog log;
  CFRunLoopTimerRef timer = log.Make(0.01);
  CFRunLoopRef loop = nullptr;
  // Its use count shows whether any copy of a block capturing it still exists.
  auto token = std::make_shared<int>(0);
  // A dropped block's captured objects are destroyed as user code: outside the library's lock, so
  // their destructors may call the loop.
  struct CallsTheLoopWhenDestroyed {
    std::atomic<bool>* destroyed;
    ~CallsTheLoopWhenDestroyed() {
      if (destroyed) {
        CFRunLoopWakeUp(CFRunLoopGetMain());
        *destroyed = true;
      }
    }
  };
  std::atomic<bool> destroyed{false};
  std::thread([&] {
    loop = CFRunLoopGetCurrent();
    CFRunLoopAddTimer(loop, timer);
    // The block captures token and a guard whose destructor wakes the main loop; both must go when
    // the thread ends, without the block ever running.
    CFRunLoopPerformBlock(loop, [token, guard = std::make_shared<CallsTheLoopWhenDestroyed>(&destroyed)] {
      ADD_FAILURE() << "block of an ended thread ran";
    });
  }).join();
  // The thread's end destroyed the queued block, so the guard's destructor ran.
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(token.use_count(), 1) << "the ended thread's queued block was kept";
  // Timers of an ended thread's loop are invalidated.
  EXPECT_FALSE(CFRunLoopTimerIsValid(timer));

  // Calls naming the ended loop are ignored; a block for it is destroyed at once.
  destroyed = false;
  CFRunLoopPerformBlock(loop, [token, guard = std::make_shared<CallsTheLoopWhenDestroyed>(&destroyed)] {
    ADD_FAILURE() << "block for an ended thread ran";
  });
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(token.use_count(), 1);
  CFRunLoopWakeUp(loop);
  CFRunLoopStop(loop);
  TimerLog other;
  CFRunLoopTimerRef late = other.Make(0.01);
  // A timer added to the ended loop is not scheduled anywhere.
  CFRunLoopAddTimer(loop, late);
  // Running the main loop shows neither timer moved to it.
  CFRunLoopRunInMode(0.05, false);
  EXPECT_EQ(log.fired, 0);
  EXPECT_EQ(other.fired, 0);
  Drop(late);
  CFRelease(timer);
}

TEST_F(CFRunLoopTest, TimerOutlivesItsLoopReferenceAndItsCreatorsReference) {
  // The loop keeps its own reference: the creator may release at once, and invalidation frees it.
  TimerLog log;
  CFRunLoopTimerRef timer = log.Make(0.01);
  CFRunLoopAddTimer(CFRunLoopGetMain(), timer);
  // Retain and two releases drop the reference Make returned, leaving only the loop's.
  CFRetain(timer);
  CFRelease(timer);
  CFRelease(timer);
  EXPECT_TRUE(RunUntil([&] { return log.fired >= 1; }));
  // The second firing invalidates the timer, so the loop drops the last reference while the log
  // still exists.
  log.react = [](CFRunLoopTimerRef self, int) { CFRunLoopTimerInvalidate(self); };
  EXPECT_TRUE(RunUntil([&] { return log.fired >= 2; }));
  CFRunLoopRunInMode(0.05, false);
  EXPECT_EQ(log.fired, 2);
}

TEST_F(CFRunLoopTest, NullHandlesAreIgnored) {
  CFRunLoopStop(nullptr);
  CFRunLoopWakeUp(nullptr);
  CFRunLoopPerformBlock(nullptr, [] { ADD_FAILURE(); });
  // A null timer added to a real loop.
  CFRunLoopAddTimer(CFRunLoopGetMain(), nullptr);
  CFRunLoopTimerInvalidate(nullptr);
  EXPECT_FALSE(CFRunLoopTimerIsValid(nullptr));
  // CFRetain returns its argument, here null.
  EXPECT_EQ(CFRetain(nullptr), nullptr);
  CFRelease(nullptr);
}

}  // namespace
