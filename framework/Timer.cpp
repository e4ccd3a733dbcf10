/*
 * Runs a tick on its own thread every periodMs until Stop. Start first ends any running thread,
 * and the mutex guards the stop flag, which is checked at each deadline.
 */
#include "framework/Timer.h"

#include <chrono>

namespace iplug {

void Timer::Start(int periodMs, std::function<void()> tick) {
  Stop();
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopRequested = false;
  }
  thread = std::thread([this, periodMs, tick = std::move(tick)] {
    std::unique_lock<std::mutex> lock(mutex);
    const auto period = std::chrono::milliseconds(periodMs);
    auto next = std::chrono::steady_clock::now() + period;
    while (!wake.wait_until(lock, next, [this] { return stopRequested; })) {
      // Unlocked during the tick, so Stop can set the flag meanwhile.
      lock.unlock();
      tick();
      lock.lock();
      next += period;
      const auto now = std::chrono::steady_clock::now();
      if (next < now) next = now + period;  // a late tick does not make the next ones come in bursts
    }
  });
}

void Timer::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopRequested = true;
  }
  wake.notify_all();
  // A tick that calls Stop skips the join, which could never finish.
  if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
}

}  // namespace iplug
