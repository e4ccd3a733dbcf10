#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace iplug {

// A periodic callback on the UI thread: the thread on which the host runs its platform's loop (the
// Windows message loop, the macOS main run loop), or the host's own run loop where it offers one.
// Ticks come only while that loop runs; the plug-in starts no thread of its own for them.
class Timer {
 public:
  using Tick = std::function<void()>;

  virtual ~Timer() = default;
  // No tick starts after Stop returns, and a tick in progress on another thread has finished.
  virtual void Stop() = 0;

  // The platform's timer on the loop of the calling thread (the UI thread). One definition per
  // platform profile (win/, mac/).
  static std::unique_ptr<Timer> Create(int periodMs, Tick tick);
};

// What a timer's platform callback reaches: the tick, until the timer stops. Shared between the
// timer and the platform's callback context, which may outlive the timer by a little when the timer
// stops on a thread other than its loop's.
class TimerTarget {
 public:
  explicit TimerTarget(Timer::Tick tick) : tick(std::move(tick)) {}

  // On the loop's thread.
  void Fire() {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (!stopped) tick();
  }
  // Any thread; waits for a tick in progress on another thread.
  void Stop() {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    stopped = true;
  }

 private:
  // Recursive: a tick may stop its own timer.
  std::recursive_mutex mutex;
  Timer::Tick tick;
  bool stopped = false;
};

}  // namespace iplug
