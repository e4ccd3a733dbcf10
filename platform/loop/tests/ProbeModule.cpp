// A separately linked module, loaded with dlopen by the shared-state test, as a plug-in module
// would be: it reaches the loop only through libvorlak_loop.so.

#include <atomic>

#include "platform/loop/CFRunLoop.h"
#include "platform/loop/WinLoop.h"

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::atomic<int> ticks{0};
std::atomic<int> blocks{0};

void Tick(winloop::HWND, winloop::UINT, winloop::UINT_PTR, winloop::DWORD) { ++ticks; }

}  // namespace

PROBE_EXPORT cfloop::CFRunLoopRef ProbeMainLoop() { return cfloop::CFRunLoopGetMain(); }
PROBE_EXPORT cfloop::CFRunLoopRef ProbeCurrentLoop() { return cfloop::CFRunLoopGetCurrent(); }

PROBE_EXPORT bool ProbePost(winloop::HWND hwnd, winloop::UINT message, winloop::WPARAM wParam) {
  return winloop::PostMessage(hwnd, message, wParam, 0);
}
PROBE_EXPORT void* ProbeUserData(winloop::HWND hwnd) { return winloop::GetWindowUserData(hwnd); }

// A timer of the calling thread, served by whoever pumps that thread.
PROBE_EXPORT winloop::UINT_PTR ProbeStartTimer() { return winloop::SetTimer(nullptr, 0, 10, Tick); }
PROBE_EXPORT bool ProbeStopTimer(winloop::UINT_PTR id) { return winloop::KillTimer(nullptr, id); }
PROBE_EXPORT int ProbeTicks() { return ticks; }

PROBE_EXPORT void ProbePerformOnMain() {
  cfloop::CFRunLoopPerformBlock(cfloop::CFRunLoopGetMain(), [] { ++blocks; });
  cfloop::CFRunLoopWakeUp(cfloop::CFRunLoopGetMain());
}
PROBE_EXPORT int ProbeBlocks() { return blocks; }
