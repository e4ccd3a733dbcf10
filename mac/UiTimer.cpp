// The UI timer on the main run loop: a repeating run-loop timer whose callback comes whenever the
// main thread runs its loop. In a host that never runs that loop (a Linux host loading the bundle)
// it simply never fires.
#include <memory>

#include "framework/Timer.h"
#include "platform/loop/CFRunLoop.h"

namespace {

using namespace cfloop;

using Holder = std::shared_ptr<iplug::TimerTarget>;

void TimerCallback(CFRunLoopTimerRef, void* info) { (*static_cast<Holder*>(info))->Fire(); }

class RunLoopTimer final : public iplug::Timer {
 public:
  RunLoopTimer(int periodMs, Tick tick) : holder(new Holder(std::make_shared<iplug::TimerTarget>(std::move(tick)))) {
    const CFTimeInterval interval = (periodMs > 0 ? periodMs : 1) / 1000.0;
    CFRunLoopTimerContext context{};
    context.info = holder;
    timer = CFRunLoopTimerCreate(CFAbsoluteTimeGetCurrent() + interval, interval, &TimerCallback, &context);
    CFRunLoopAddTimer(CFRunLoopGetMain(), timer);
  }
  ~RunLoopTimer() override { Stop(); }

  void Stop() override {
    if (!timer) return;
    (*holder)->Stop();
    CFRunLoopTimerInvalidate(timer);
    CFRelease(timer);
    timer = nullptr;
    // A callback already under way on the main thread may still be reading the holder: it is freed
    // on the main thread, after that callback.
    Holder* done = holder;
    holder = nullptr;
    if (CFRunLoopGetCurrent() == CFRunLoopGetMain()) {
      delete done;
    } else {
      CFRunLoopPerformBlock(CFRunLoopGetMain(), [done] { delete done; });
      CFRunLoopWakeUp(CFRunLoopGetMain());
    }
  }

 private:
  Holder* holder;
  CFRunLoopTimerRef timer = nullptr;
};

}  // namespace

std::unique_ptr<iplug::Timer> iplug::Timer::Create(int periodMs, Tick tick) {
  return std::make_unique<RunLoopTimer>(periodMs, std::move(tick));
}
