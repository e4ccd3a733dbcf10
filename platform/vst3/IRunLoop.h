#pragma once
// The run loop a Linux host may offer its plug-ins (through the host context): timers and file
// descriptors served on the host's own UI thread.

#include "platform/vst3/FUnknown.h"

namespace Steinberg::Linux {

using FileDescriptor = int;
using TimerInterval = uint64;  // milliseconds

class IEventHandler : public FUnknown {
 public:
  static constexpr FUID iid = MakeIid(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);

  virtual void onFDIsSet(FileDescriptor fd) = 0;  // 3
};

class ITimerHandler : public FUnknown {
 public:
  static constexpr FUID iid = MakeIid(0x10BDD94F, 0x41424774, 0x821FAD8A, 0x10DE0DA6);

  virtual void onTimer() = 0;  // 3
};

class IRunLoop : public FUnknown {
 public:
  static constexpr FUID iid = MakeIid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);

  virtual tresult registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;    // 3
  virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;                     // 4
  virtual tresult registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;  // 5
  virtual tresult unregisterTimer(ITimerHandler* handler) = 0;                            // 6
};

}  // namespace Steinberg::Linux
