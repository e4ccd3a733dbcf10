// The Windows message-loop stand-in: timers and posted messages reach user code only on the owning
// thread while it pumps, in order, and never after a kill or destroy.

#include "platform/loop/WinLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "LoopTestUtil.h"
#include "platform/loop/LoopPump.h"

using namespace winloop;
using namespace looptest;
using vorlak::loop::PumpUntil;

namespace {

// One delivered message as a procedure saw it, with the thread it ran on.
struct Event {
  pid_t tid;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// A window's user data: what its procedure saw, and an optional reaction run inside the procedure.
struct Recorder {
  // Guards events, which the owning thread appends to while another thread may read.
  std::mutex mutex;
  std::vector<Event> events;
  // Optional reaction run inside the procedure for each recorded event.
  std::function<void(HWND, const Event&)> react;

  // Returns a copy taken under the lock, so callers can iterate while recording goes on.
  std::vector<Event> Events() {
    std::lock_guard lock(mutex);
    return events;
  }
  size_t Count(UINT message) {
    std::lock_guard lock(mutex);
    return std::count_if(events.begin(), events.end(), [&](const Event& e) { return e.message == message; });
  }
};

// Procedure of every Recorder window: the recorder comes from the window's user data, and null
// there means the window is gone, which these tests count as a failure.
LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* recorder = static_cast<Recorder*>(GetWindowUserData(hwnd));
  if (!recorder) {
    ADD_FAILURE() << "message " << message << " for a window that is gone";
    return 0;
  }
  const Event event{ThisThread(), message, wParam, lParam};
  {
    std::lock_guard lock(recorder->mutex);
    recorder->events.push_back(event);
  }
  // react runs after the lock is released, so it may post, pump or destroy, and a nested
  // RecordingProc call can lock again.
  if (recorder->react) recorder->react(hwnd, event);
  return 0;
}

// Dispatches what can be retrieved now, without waiting.
int DispatchPending(HWND filter = nullptr) {
  int n = 0;
  MSG msg;
  // PM_REMOVE takes each message; the loop ends once nothing is retrievable now, and a null filter
  // takes any message of this thread.
  while (PeekMessage(&msg, filter, PM_REMOVE)) {
    DispatchMessage(&msg);
    ++n;
  }
  // Number dispatched, so tests can check exact counts.
  return n;
}

// The condition never holds, so it pumps for the full duration.
void PumpFor(std::chrono::milliseconds d) {
  PumpUntil([] { return false; }, d);
}

// Thread timers have no user data: their procedure reports here.
struct ThreadTimerLog {
  // Shared by all tests and reset in SetUp.
  static inline std::atomic<int> ticks{0};
  static inline std::atomic<pid_t> lastThread{0};
  // Thread timers are made with a null window, so the procedure expects null and WM_TIMER.
  static void Proc(HWND hwnd, UINT message, UINT_PTR, DWORD) {
    EXPECT_EQ(hwnd, nullptr);
    EXPECT_EQ(message, WM_TIMER);
    lastThread = ThisThread();
    ++ticks;
  }
};

class WinLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { ThreadTimerLog::ticks = 0; }
  // Every test leaves its thread's queue as it found it.
  void TearDown() override {
    MSG msg;
    // PM_NOREMOVE only looks; msg.message is printed only on failure, when the peek found
    // something.
    EXPECT_FALSE(PeekMessage(&msg, nullptr, PM_NOREMOVE)) << "left in the queue: message " << msg.message;
  }
};

TEST_F(WinLoopTest, TimerFiresOnlyWhileTheThreadPumps) {
  Recorder recorder;
  HWND hwnd = CreateMessageWindow(RecordingProc, &recorder);
  ASSERT_NE(hwnd, nullptr);
  // With a window, SetTimer returns the caller's id, here 7.
  ASSERT_EQ(SetTimer(hwnd, 7, 10, nullptr), 7u);

  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(recorder.Count(WM_TIMER), 0u) << "fired without pumping";

  EXPECT_TRUE(PumpUntil([&] { return recorder.Count(WM_TIMER) >= 3; }, kPatience));
  for (const auto& e : recorder.Events()) {
    EXPECT_EQ(e.tid, ThisThread());
    EXPECT_EQ(e.message, WM_TIMER);
    // wParam carries the timer id.
    EXPECT_EQ(e.wParam, 7u);
  }
  EXPECT_TRUE(KillTimer(hwnd, 7));
  EXPECT_TRUE(DestroyWindow(hwnd));
}

TEST_F(WinLoopTest, ThreadTimerCallsItsProcedure) {
  // Null window and id 0: a fresh nonzero id is returned.
  const UINT_PTR id = SetTimer(nullptr, 0, 10, ThreadTimerLog::Proc);
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(PumpUntil([] { return ThreadTimerLog::ticks >= 2; }, kPatience));
  EXPECT_EQ(ThreadTimerLog::lastThread, ThisThread());
  EXPECT_TRUE(KillTimer(nullptr, id));
}

TEST_F(WinLoopTest, PeriodIsNeverShortenedOverManyTicks) {
  // Counted, not timed: n ticks of a period-p timer cannot complete before n*p has passed.
  constexpr int kTicks = 5;
  constexpr auto kPeriod = 20ms;
  Recorder recorder;
  HWND hwnd = CreateMessageWindow(RecordingProc, &recorder);
  const auto start = Clock::now();
  ASSERT_EQ(SetTimer(hwnd, 1, kPeriod.count(), nullptr), 1u);
  ASSERT_TRUE(PumpUntil([&] { return recorder.Count(WM_TIMER) >= kTicks; }, kPatience));
  // Five ticks at 20 ms give a 100 ms lower bound.
  EXPECT_GE(Clock::now() - start, kTicks * kPeriod);
  KillTimer(hwnd, 1);
  DestroyWindow(hwnd);
}

TEST_F(WinLoopTest, ShortPeriodsAreRaisedToTheSystemMinimum) {
  Recorder recorder;
  HWND hwnd = CreateMessageWindow(RecordingProc, &recorder);
  const auto start = Clock::now();
  // Period 0 is raised to USER_TIMER_MINIMUM, so three ticks take at least three of those.
  ASSERT_EQ(SetTimer(hwnd, 1, 0, nullptr), 1u);
  ASSERT_TRUE(PumpUntil([&] { return recorder.Count(WM_TIMER) >= 3; }, kPatience));
  EXPECT_GE(Clock::now() - start, 3 * std::chrono::milliseconds(USER_TIMER_MINIMUM));
  KillTimer(hwnd, 1);
  DestroyWindow(hwnd);
}

TEST_F(WinLoopTest, DueTimerDeliversOnceAfterALongStall) {
  Recorder recorder;
  HWND hwnd = CreateMessageWindow(RecordingProc, &recorder);
  // A 300 ms period; the 1 s stall below passes three slots.
  ASSERT_EQ(SetTimer(hwnd, 3, 300, nullptr), 3u);
  std::this_thread::sleep_for(1s);  // three periods and more
  // One non-waiting drain delivers the missed slots as a single WM_TIMER.
  DispatchPending();
  EXPECT_EQ(recorder.Count(WM_TIMER), 1u);
  KillTimer(hwnd, 3);
  DestroyWindow(hwnd);
}

TEST_F(WinLoopTest, SettingATimerAgainReplacesIt) {
  Recorder recorder;
  HWND hwnd = CreateMessageWindow(RecordingProc, &recorder);
  ASSERT_EQ(SetTimer(hwnd, 5, 10, nullptr), 5u);
  ASSERT_EQ(SetTimer(hwnd, 5, 60000, nullptr), 5u);  // same (window, id): one timer, new period
  std::this_thread::sleep_for(50ms);
  // The old 10 ms period would have ticked within 50 ms; the new one has not.
  EXPECT_EQ(DispatchPending(), 0);
  EXPECT_TRUE(KillTimer(hwnd, 5));
  EXPECT_FALSE(KillTimer(hwnd, 5)) << "a second timer was left behind";

  // Without a window, an id that names no timer of this thread gets a fresh one.
  const UINT_PTR a = SetTimer(nullptr, 12345, 60000, ThreadTimerLog::Proc);
  ASSERT_NE(a, 0u);
  // Passing an existing thread-timer id resets that timer and keeps its id.
  EXPECT_EQ(SetTimer(nullptr, a, 60000, ThreadTimerLog::Proc), a);
  // Id 0 here yields a new id, distinct from a.
  const UINT_PTR b = SetTimer(nullptr, 0, 60000, ThreadTimerLog::Proc);
  EXPECT_NE(b, a);
  EXPECT_TRUE(KillTimer(nullptr, a));
  EXPECT_TRUE(KillTimer(nullptr, b));
  // a was already killed.
  EXPECT_FALSE(KillTimer(nullptr, a));
  DestroyWindow(hwnd);
}

TEST_F(WinLoopTest, PostsFromManyThreadsArriveInOrderPerProducerOnTheOwningThread) {
  constexpr int kProducers = 8;
  constexpr int kEach = 2000;
  Recorder recorder;
  HWND hwnd = CreateMessageWindow(RecordingProc, &recorder);
  std::vector<std::thread> producers;
  std::atomic<int> refused{0};
  for (int p = 0; p < kProducers; ++p)
    producers.emplace_back([&, p] {
      for (int i = 0; i < kEach; ++i)
        if (!PostMessage(hwnd, WM_APP, p, i)) ++refused;
    });
  EXPECT_TRUE(PumpUntil([&] { return recorder.Count(WM_APP) == kProducers * kEach; }, kPatience));
  for (auto& t : producers) t.join();
  EXPECT_EQ(refused, 0);

  // next[p] is the lParam expected next from producer p; wParam carries the producer index, lParam
  // the sequence number.
  std::vector<LPARAM> next(kProducers, 0);
  for (const auto& e : recorder.Events()) {
    ASSERT_EQ(e.tid, ThisThread());
    ASSERT_LT(e.wParam, static_cast<WPARAM>(kProducers));
    ASSERT_EQ(e.lParam, next[e.wParam]) << "producer " << e.wParam << " out of order";
    ++next[e.wParam];
  }
  DestroyWindow(hwnd);
}

TEST_F(WinLoopTest, PostsToWindowsOfOtherThreadsWakeThemAndArriveThere) {
  constexpr int kWorkers = 4;
  constexpr int kEach = 500;
  // Per-worker state; the vector is never resized, so the thread lambdas may hold references to
  // its elements.
  struct Worker {
    Recorder recorder;
    std::promise<HWND> window;
    pid_t tid = 0;
    int exitCode = -1;
    std::thread thread;
  };
  std::vector<Worker> workers(kWorkers);
  for (auto& w : workers) {
    // WM_APP + 1 ends that worker's GetMessage loop, with its wParam as the exit code.
    w.recorder.react = [](HWND, const Event& e) {
      if (e.message == WM_APP + 1) PostQuitMessage(static_cast<int>(e.wParam));
    };
    w.thread = std::thread([&w] {
      w.tid = ThisThread();
      HWND hwnd = CreateMessageWindow(RecordingProc, &w.recorder);
      w.window.set_value(hwnd);
      MSG msg;
      while (GetMessage(&msg, nullptr)) DispatchMessage(&msg);
      // After GetMessage returns 0, msg holds WM_QUIT with the code in wParam.
      w.exitCode = static_cast<int>(msg.wParam);
      // Destroyed on the worker after its loop, so WM_DESTROY is its last event.
      DestroyWindow(hwnd);
    });
  }
  std::vector<HWND> windows;
  // Waits for every worker's window before posting.
  for (auto& w : workers) windows.push_back(w.window.get_future().get());
  // Posts go round-robin over the windows; each worker must see its own 500 in order.
  for (int i = 0; i < kEach; ++i)
    for (HWND hwnd : windows) EXPECT_TRUE(PostMessage(hwnd, WM_APP, 0, i));
  // Exit code 40 + k identifies each worker.
  for (int k = 0; k < kWorkers; ++k) EXPECT_TRUE(PostMessage(windows[k], WM_APP + 1, 40 + k, 0));
  for (auto& w : workers) w.thread.join();

  for (int k = 0; k < kWorkers; ++k) {
    auto& w = workers[k];
    EXPECT_EQ(w.exitCode, 40 + k);
    const auto events = w.recorder.Events();
    ASSERT_EQ(events.size(), kEach + 2u);  // the posts, the quit request, WM_DESTROY
    for (int i = 0; i < kEach; ++i) {
      EXPECT_EQ(events[i].message, WM_APP);
      EXPECT_EQ(events[i].lParam, i);
    }
    for (const auto& e : events) EXPECT_EQ(e.tid, w.tid);
    EXPECT_EQ(events.back().message, WM_DESTROY);
  }
}

TEST_F(WinLoopTest, TimersAndWindowsOfAnotherThreadAreNotOursToChange) {
  Recorder recorder;
  std::promise<HWND> window;
  std::promise<void> checked;
  std::atomic<bool> ticked{false};
  recorder.react = [&](HWND, const Event& e) {
    if (e.message == WM_TIMER) ticked = true;
  };
  std::thread owner([&] {
    HWND hwnd = CreateMessageWindow(RecordingProc, &recorder);
    SetTimer(hwnd, 1, 10, nullptr);
    window.set_value(hwnd);
    // The owner waits until this thread has tried its calls before pumping.
    checked.get_future().wait();
    PumpUntil([&] { return ticked.load(); }, kPatience);
    EXPECT_TRUE(KillTimer(hwnd, 1));
    EXPECT_TRUE(DestroyWindow(hwnd));
  });
  HWND hwnd = window.get_future().get();
  // From a non-owning thread, SetTimer returns 0 and KillTimer and DestroyWindow return false.
  EXPECT_EQ(SetTimer(hwnd, 2, 10, nullptr), 0u);
  EXPECT_FALSE(KillTimer(hwnd, 1));
  EXPECT_FALSE(DestroyWindow(hwnd));
  MSG msg;
  // GetMessage filtered on another thread's window returns -1 instead of blocking.
  EXPECT_EQ(GetMessage(&msg, hwnd), -1) << "would wait for another thread's window forever";
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_EQ(GetWindowUserData(hwnd), &recorder);
  // Pumping here never runs the other thread's timer.
  PumpFor(100ms);
  EXPECT_EQ(recorder.Count(WM_TIMER), 0u);
  checked.set_value();
  owner.join();
  EXPECT_TRUE(ticked);
  EXPECT_FALSE(IsWindow(hwnd));
  for (const auto& e : recorder.Events()) EXPECT_NE(e.tid, ThisThread());
}

TEST_F(WinLoopTest, KilledTimerIsNotDispatchedEvenIfAlreadyRetrieved) {
  Recorder recorder;
  HWND hwnd = CreateMessageWindow(RecordingProc, &recorder);
  SetTimer(hwnd, 1, 10, nullptr);
  const UINT_PTR threadTimer = SetTimer(nullptr, 0, 10, ThreadTimerLog::Proc);
  // Three periods pass, so both timers are due.
  std::this_thread::sleep_for(30ms);
  MSG windowTick, threadTick;
  // Both WM_TIMERs leave the queue before the kills.
  ASSERT_TRUE(PeekMessage(&windowTick, hwnd, PM_REMOVE));
  ASSERT_EQ(windowTick.message, WM_TIMER);
  ASSERT_TRUE(PeekMessage(&threadTick, nullptr, PM_REMOVE));
  ASSERT_EQ(threadTick.message, WM_TIMER);
  // For a thread timer, wParam is the id SetTimer returned.
  ASSERT_EQ(threadTick.wParam, threadTimer);
  EXPECT_TRUE(KillTimer(hwnd, 1));
  EXPECT_TRUE(KillTimer(nullptr, threadTimer));
  // Dispatching a retrieved tick of a killed timer reaches no procedure.
  DispatchMessage(&windowTick);
  DispatchMessage(&threadTick);
  EXPECT_EQ(recorder.Count(WM_TIMER), 0u);
  EXPECT_EQ(ThreadTimerLog::ticks, 0);
  PumpFor(50ms);
  EXPECT_EQ(recorder.Count(WM_TIMER), 0u);
  EXPECT_EQ(ThreadTimerLog::ticks, 0);
  DestroyWindow(hwnd);
}

TEST_F(WinLoopTest, DestroyedWindowGetsNothingMore) {
  Recorder recorder;
  HWND hwnd = CreateMessageWindow(RecordingProc, &recorder);
  SetTimer(hwnd, 1, 10, nullptr);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(PostMessage(hwnd, WM_USER, i, 0));
  MSG early;
  ASSERT_TRUE(PeekMessage(&early, hwnd, PM_REMOVE));  // retrieved, not yet dispatched
  std::this_thread::sleep_for(30ms);                  // the timer is due too

  ASSERT_TRUE(DestroyWindow(hwnd));
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(GetWindowUserData(hwnd), nullptr);
  EXPECT_FALSE(PostMessage(hwnd, WM_USER, 9, 0));
  EXPECT_FALSE(DestroyWindow(hwnd));
  EXPECT_EQ(SetTimer(hwnd, 2, 10, nullptr), 0u);
  MSG msg;
  EXPECT_FALSE(PeekMessage(&msg, nullptr, PM_NOREMOVE)) << "the window's queued messages or timer were kept";
  // The early post is dropped at dispatch because its window is gone.
  DispatchMessage(&early);
  PumpFor(50ms);

  const auto events = recorder.Events();
  // Only WM_DESTROY reached the procedure.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].message, WM_DESTROY);
}

TEST_F(WinLoopTest, CallbacksMayKillPostPumpAndDestroyReentrantly) {
  Recorder recorder;
  HWND hwnd = CreateMessageWindow(RecordingProc, &recorder);
  int ticks = 0;
  bool nestedSeen = false;
  recorder.react = [&](HWND self, const Event& e) {
    switch (e.message) {
      case WM_TIMER:
        // The third tick kills the timer and posts WM_APP from inside the procedure.
        if (++ticks == 3) {
          EXPECT_TRUE(KillTimer(self, 1));
          EXPECT_TRUE(PostMessage(self, WM_APP, 0, 0));
        }
        break;
      case WM_APP:
        // A modal loop inside a callback: pumps until its own message has come through.
        EXPECT_TRUE(PostMessage(self, WM_APP + 2, 0, 0));
        // Nested pump inside the WM_APP procedure; it dispatches WM_APP + 2, which sets
        // nestedSeen.
        PumpUntil([&] { return nestedSeen; }, kPatience);
        EXPECT_TRUE(PostMessage(self, WM_APP + 1, 0, 0));
        break;
      case WM_APP + 2:
        nestedSeen = true;
        break;
      case WM_APP + 1:
        // Destroyed from its own procedure; the post right after must fail.
        EXPECT_TRUE(DestroyWindow(self));
        EXPECT_FALSE(PostMessage(self, WM_APP + 3, 0, 0));
        break;
      default:
        break;
    }
  };
  ASSERT_EQ(SetTimer(hwnd, 1, 10, nullptr), 1u);
  // The outer pump ends once the window is gone.
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(hwnd); }, kPatience));
  // Extra pumping shows no tick or post after the kill and destroy.
  PumpFor(60ms);

  std::vector<UINT> seen;
  for (const auto& e : recorder.Events()) seen.push_back(e.message);
  const std::vector<UINT> expected{WM_TIMER, WM_TIMER, WM_TIMER, WM_APP, WM_APP + 2, WM_APP + 1, WM_DESTROY};
  EXPECT_EQ(seen, expected);
}

TEST_F(WinLoopTest, QuitComesAfterPostedMessagesAndCarriesItsCode) {
  Recorder recorder;
  HWND hwnd = CreateMessageWindow(RecordingProc, &recorder);
  PostMessage(hwnd, WM_USER, 1, 0);
  // The quit request sits between two posts but comes out only after both.
  PostQuitMessage(7);
  PostMessage(hwnd, WM_USER, 2, 0);
  MSG msg;
  ASSERT_EQ(GetMessage(&msg, nullptr), 1);
  EXPECT_EQ(msg.wParam, 1u);
  ASSERT_EQ(GetMessage(&msg, nullptr), 1);
  EXPECT_EQ(msg.wParam, 2u);
  // GetMessage returns 0 for WM_QUIT, with the exit code in wParam.
  ASSERT_EQ(GetMessage(&msg, nullptr), 0);
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 7u);
  // A retrieved quit request is gone from the queue.
  EXPECT_FALSE(PeekMessage(&msg, nullptr, PM_NOREMOVE));
  DestroyWindow(hwnd);
}

TEST_F(WinLoopTest, NoRemovePeekLeavesTheMessage) {
  Recorder recorder;
  HWND hwnd = CreateMessageWindow(RecordingProc, &recorder);
  PostMessage(hwnd, WM_USER, 4, 0);
  MSG msg;
  // Two looks in a row see the same message; only PM_REMOVE takes it.
  ASSERT_TRUE(PeekMessage(&msg, nullptr, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessage(&msg, nullptr, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessage(&msg, nullptr, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 4u);
  EXPECT_FALSE(PeekMessage(&msg, nullptr, PM_NOREMOVE));
  DestroyWindow(hwnd);
}

TEST_F(WinLoopTest, WindowFilterRetrievesOnlyThatWindowsMessages) {
  Recorder ra, rb;
  HWND a = CreateMessageWindow(RecordingProc, &ra);
  HWND b = CreateMessageWindow(RecordingProc, &rb);
  PostMessage(a, WM_USER, 1, 0);
  PostMessage(b, WM_USER, 2, 0);
  PostMessage(nullptr, WM_USER, 3, 0);  // a thread message
  PostMessage(a, WM_USER, 4, 0);
  // Filtered on a: only a's two posts come out, in order; b's post and the thread message stay.
  EXPECT_EQ(DispatchPending(a), 2);
  EXPECT_EQ(ra.Count(WM_USER), 2u);
  EXPECT_EQ(rb.Count(WM_USER), 0u);

  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, b);
  DispatchMessage(&msg);
  ASSERT_TRUE(PeekMessage(&msg, nullptr, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, nullptr);
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_EQ(DispatchMessage(&msg), 0);  // a thread message has no procedure
  EXPECT_EQ(rb.Count(WM_USER), 1u);
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST_F(WinLoopTest, WaitMessageSleepsUntilAPostOrTheTimeout) {
  MSG msg;
  // Empty queue: a 20 ms wait times out and returns false.
  EXPECT_FALSE(WaitMessage(20));

  Recorder recorder;
  HWND hwnd = CreateMessageWindow(RecordingProc, &recorder);
  const auto cpuBefore = ThreadCpuTime();
  const auto wallBefore = Clock::now();
  std::thread poster([hwnd] {
    std::this_thread::sleep_for(200ms);
    PostMessage(hwnd, WM_USER, 0, 0);
  });
  // INFINITE waits until the post made 200 ms later.
  EXPECT_TRUE(WaitMessage(INFINITE));
  const auto wall = Clock::now() - wallBefore;
  const auto cpu = ThreadCpuTime() - cpuBefore;
  poster.join();
  // A condition-variable wait uses next to no CPU; a spinning one would use about all of it.
  EXPECT_LT(cpu * 4, wall);
  // WaitMessage leaves the message queued; DispatchPending takes it.
  EXPECT_EQ(DispatchPending(), 1);

  // A timer that comes due ends the wait too.
  SetTimer(hwnd, 1, 30, nullptr);
  EXPECT_TRUE(WaitMessage(INFINITE));
  ASSERT_TRUE(PeekMessage(&msg, nullptr, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_TIMER);
  KillTimer(hwnd, 1);
  DestroyWindow(hwnd);
}

TEST_F(WinLoopTest, EndedThreadTakesItsWindowsTimersAndQueueWithIt) {
  Recorder recorder;
  HWND hwnd = nullptr;
  pid_t ending = 0;
  // The thread makes a window, two timers and a post, then ends without cleaning up.
  std::thread([&] {
    ending = ThisThread();
    hwnd = CreateMessageWindow(RecordingProc, &recorder);
    SetTimer(hwnd, 1, 10, nullptr);
    SetTimer(nullptr, 0, 10, ThreadTimerLog::Proc);
    PostMessage(hwnd, WM_USER, 0, 0);
  }).join();
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(GetWindowUserData(hwnd), nullptr);
  EXPECT_FALSE(PostMessage(hwnd, WM_USER, 1, 0));
  // Pumping here shows nothing moved to this thread.
  PumpFor(50ms);
  // The window was destroyed with its thread, on that thread, and heard nothing else: its WM_DESTROY
  // lets it free what it holds.
  const std::vector<Event> events = recorder.Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].message, WM_DESTROY);
  EXPECT_EQ(events[0].tid, ending);
  EXPECT_EQ(ThreadTimerLog::ticks, 0);
}

// A named call that returns true only if it reported success.
struct BadCall {
  const char* name;
  std::function<bool()> call;
};

TEST_F(WinLoopTest, CallsOnMissingHandlesFailQuietly) {
  // A handle value made up in the test rather than returned by CreateMessageWindow.
  const HWND bogus = reinterpret_cast<HWND>(std::uintptr_t{0xDEAD});
  const std::vector<BadCall> cases{
      {"CreateMessageWindow without procedure", [] { return CreateMessageWindow(nullptr, nullptr) != nullptr; }},
      {"DestroyWindow", [&] { return DestroyWindow(bogus); }},
      {"DestroyWindow(null)", [] { return DestroyWindow(nullptr); }},
      {"IsWindow", [&] { return IsWindow(bogus); }},
      {"GetWindowUserData", [&] { return GetWindowUserData(bogus) != nullptr; }},
      {"PostMessage", [&] { return PostMessage(bogus, WM_USER, 0, 0); }},
      {"SetTimer", [&] { return SetTimer(bogus, 1, 10, nullptr) != 0; }},
      {"KillTimer", [&] { return KillTimer(bogus, 1); }},
      {"KillTimer unknown thread timer", [] { return KillTimer(nullptr, 0x42); }},
      {"PeekMessage(null)", [] { return PeekMessage(nullptr, nullptr, PM_REMOVE); }},
      {"GetMessage(null)", [] { return GetMessage(nullptr, nullptr) != -1; }},
      {"GetMessage for a missing window",
       [&] {
         MSG msg;
         return GetMessage(&msg, bogus) != -1;
       }},
      {"DispatchMessage(null)", [] { return DispatchMessage(nullptr) != 0; }},
  };
  // Every case must report failure.
  for (const auto& c : cases) EXPECT_FALSE(c.call()) << c.name;
  // A hand-built MSG naming the made-up window: dispatch returns 0.
  MSG forged{bogus, WM_USER, 0, 0, 0};
  EXPECT_EQ(DispatchMessage(&forged), 0);
  // A hand-built thread-timer message with no timer behind it, whose lParam holds a procedure
  // pointer; dispatch must not call it.
  MSG forgedTimer{nullptr, WM_TIMER, 0x42, reinterpret_cast<LPARAM>(&ThreadTimerLog::Proc), 0};
  DispatchMessage(&forgedTimer);
  EXPECT_EQ(ThreadTimerLog::ticks, 0) << "a timer message for no timer reached a procedure";
}

}  // namespace
