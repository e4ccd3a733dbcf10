/*
 * Serves the UI timer from a host's run loop. Create builds the timer, registers it at the given
 * period and only then marks it registered; the host calls onTimer, which fires the shared target.
 * The constructor takes the one run-loop reference, which the destructor releases after Stop.
 */
#include "vst3/HostRunLoopTimer.h"

namespace iplug {

using namespace Steinberg;

HostRunLoopTimer::HostRunLoopTimer(Linux::IRunLoop* loop, Tick tick)
    : runLoop(loop), target(std::make_shared<TimerTarget>(std::move(tick))) {
  runLoop->addRef();
}

std::unique_ptr<HostRunLoopTimer> HostRunLoopTimer::Create(Linux::IRunLoop* runLoop, int periodMs, Tick tick) {
  if (!runLoop) return nullptr;
  std::unique_ptr<HostRunLoopTimer> timer(new HostRunLoopTimer(runLoop, std::move(tick)));
  // A zero or negative period is registered as 1 ms.
  const auto interval = static_cast<Linux::TimerInterval>(periodMs > 0 ? periodMs : 1);
  // On refusal the unique_ptr deletes the timer while registered is still false, so the destructor
  // releases the loop without unregistering.
  if (runLoop->registerTimer(timer.get(), interval) != kResultOk) return nullptr;
  timer->registered = true;
  return timer;
}

HostRunLoopTimer::~HostRunLoopTimer() {
  Stop();
  runLoop->release();
}

void HostRunLoopTimer::Stop() {
  target->Stop();
  if (registered) runLoop->unregisterTimer(this);
  // Cleared so that a later Stop, or the destructor after Stop, never unregisters twice.
  registered = false;
}

tresult HostRunLoopTimer::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument;
  // No addRef on success: the owner, not the host, keeps the object alive.
  if (FUnknown::iid.Equals(iid) || Linux::ITimerHandler::iid.Equals(iid)) {
    *obj = static_cast<Linux::ITimerHandler*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

}  // namespace iplug
