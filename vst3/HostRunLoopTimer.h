#pragma once

#include <atomic>
#include <memory>

#include "framework/Timer.h"
#include "platform/vst3/IRunLoop.h"

namespace iplug {

// The UI timer on a run loop the host offers (Linux hosts): the host calls onTimer on its own UI
// thread. Holds one reference to the run loop while registered.
class HostRunLoopTimer final : public Timer, public Steinberg::Linux::ITimerHandler {
 public:
  // Null when the run loop refuses the timer.
  static std::unique_ptr<HostRunLoopTimer> Create(Steinberg::Linux::IRunLoop* runLoop, int periodMs, Tick tick);
  ~HostRunLoopTimer() override;

  void Stop() override;

  // ITimerHandler. The object's life is the owner's; the host's references do not keep it.
  Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 addRef() override { return 1; }
  Steinberg::uint32 release() override { return 1; }
  void onTimer() override { target->Fire(); }

 private:
  HostRunLoopTimer(Steinberg::Linux::IRunLoop* runLoop, Tick tick);

  Steinberg::Linux::IRunLoop* runLoop;
  std::shared_ptr<TimerTarget> target;
  bool registered = false;
};

}  // namespace iplug
