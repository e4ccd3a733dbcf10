// The UI timer on the Windows message loop: a message-only window owned by the thread that creates
// the timer (the host's UI thread), with a window timer whose WM_TIMER arrives whenever that thread
// pumps its messages.
#include <memory>
#include <thread>

#include "framework/Timer.h"
#include "platform/loop/WinLoop.h"

namespace {

using namespace winloop;

// Posted by a Stop on another thread: the window is destroyed by its own thread.
constexpr UINT kDestroyTimerWindow = WM_APP + 0x52;
constexpr UINT_PTR kTimerId = 1;

using Holder = std::shared_ptr<iplug::TimerTarget>;

LRESULT TimerWindowProc(HWND hwnd, UINT message, WPARAM, LPARAM) {
  auto* holder = static_cast<Holder*>(GetWindowUserData(hwnd));
  switch (message) {
    case WM_TIMER:
      if (holder) (*holder)->Fire();
      return 0;
    case kDestroyTimerWindow:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      delete holder;
      return 0;
    default:
      return 0;
  }
}

class MessageLoopTimer final : public iplug::Timer {
 public:
  MessageLoopTimer(int periodMs, Tick tick)
      : target(std::make_shared<iplug::TimerTarget>(std::move(tick))), owner(std::this_thread::get_id()) {
    holder = new Holder(target);
    window = CreateMessageWindow(&TimerWindowProc, holder);
    SetTimer(window, kTimerId, static_cast<UINT>(periodMs > 0 ? periodMs : USER_TIMER_MINIMUM), nullptr);
  }
  ~MessageLoopTimer() override { Stop(); }

  void Stop() override {
    if (!window) return;
    target->Stop();
    if (std::this_thread::get_id() == owner) {
      KillTimer(window, kTimerId);
      DestroyWindow(window);
    } else {
      // Only the owning thread may destroy its window; until it does, ticks find the target stopped.
      // When that thread ends first, its windows are destroyed with it. A window that takes no more
      // messages has gone already, and its WM_DESTROY freed the holder.
      PostMessage(window, kDestroyTimerWindow, 0, 0);
    }
    window = nullptr;
    holder = nullptr;
  }

 private:
  std::shared_ptr<iplug::TimerTarget> target;
  std::thread::id owner;
  HWND window = nullptr;
  Holder* holder = nullptr;  // owned by the window, deleted on its WM_DESTROY, however that comes
};

}  // namespace

std::unique_ptr<iplug::Timer> iplug::Timer::Create(int periodMs, Tick tick) {
  return std::make_unique<MessageLoopTimer>(periodMs, std::move(tick));
}
