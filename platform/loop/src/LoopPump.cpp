/*
 * Alternates both loop shapes on the calling thread: drains every retrievable Windows message,
 * makes one run-loop pass, then sleeps on the thread's shared condition variable until either
 * shape has work or a 2 ms slice ends. `done` is tested after each dispatch and pass.
 */
#include "platform/loop/LoopPump.h"

#include <algorithm>

#include "ThreadLoop.h"
#include "platform/loop/CFRunLoop.h"
#include "platform/loop/WinLoop.h"

namespace vorlak::loop {

using namespace impl;

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  // `done` may turn true through another thread that does not wake us, so sleeps are short.
  constexpr auto slice = std::chrono::milliseconds(2);
  const auto deadline = Clock::now() + limit;
  for (;;) {
    winloop::MSG msg;
    while (winloop::PeekMessage(&msg, nullptr, winloop::PM_REMOVE)) {
      if (msg.message == winloop::WM_QUIT) {
        // Re-posting sets quitPosted again for the caller; returning keeps this loop from
        // retrieving it once more.
        winloop::PostQuitMessage(static_cast<int>(msg.wParam));
        return done();
      }
      winloop::DispatchMessage(&msg);
      if (done()) return true;
    }
    cfloop::CFRunLoopRunInMode(0, false);
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    Lock lk(S().mutex);
    ThreadLoop& me = Current(lk);
    Sleep(
        lk, me, std::min(deadline, Clock::now() + slice),
        [&](Clock::time_point now) { return WinReady(me, nullptr, now) || CfReady(me, now); },
        [&] { return std::min(WinNextDue(me, nullptr), CfNextDue(me)); });
  }
}

}  // namespace vorlak::loop
