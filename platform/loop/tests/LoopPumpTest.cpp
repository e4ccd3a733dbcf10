// The test helper pumps both shapes of the calling thread's loop.

#include "platform/loop/LoopPump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "LoopTestUtil.h"
#include "platform/loop/CFRunLoop.h"
#include "platform/loop/WinLoop.h"

using namespace looptest;
using vorlak::loop::PumpUntil;

namespace {

// File-level counter, since the window is created with no user data for Count to report through.
std::atomic<int> windowMessages{0};

winloop::LRESULT Count(winloop::HWND, winloop::UINT message, winloop::WPARAM, winloop::LPARAM) {
  if (message == winloop::WM_USER) ++windowMessages;
  return 0;
}

TEST(LoopPumpTest, RunsWindowMessagesAndRunLoopBlocksOfThisThread) {
  winloop::HWND hwnd = winloop::CreateMessageWindow(Count, nullptr);
  std::atomic<int> blocks{0};
  const cfloop::CFRunLoopRef loop = cfloop::CFRunLoopGetCurrent();
  // A worker posts ten window messages and ten blocks to this thread; PumpUntil must serve both
  // kinds.
  std::thread([&] {
    for (int i = 0; i < 10; ++i) {
      winloop::PostMessage(hwnd, winloop::WM_USER, 0, 0);
      cfloop::CFRunLoopPerformBlock(loop, [&] { ++blocks; });
      cfloop::CFRunLoopWakeUp(loop);
    }
  }).join();
  EXPECT_TRUE(PumpUntil([&] { return windowMessages == 10 && blocks == 10; }, kPatience));
  winloop::DestroyWindow(hwnd);
}

TEST(LoopPumpTest, GivesUpAfterTheLimitAndSaysSo) {
  const auto start = Clock::now();
  // A condition that never holds returns false, and only after the full 30 ms.
  EXPECT_FALSE(PumpUntil([] { return false; }, 30ms));
  EXPECT_GE(Clock::now() - start, 30ms);
  // A condition already true returns true even with no time allowed.
  EXPECT_TRUE(PumpUntil([] { return true; }, 0ms));
}

TEST(LoopPumpTest, LeavesAQuitRequestForTheCallersLoop) {
  winloop::PostQuitMessage(3);
  // PumpUntil fails but must not consume the quit request; GetMessage then reads it with its exit
  // code 3.
  EXPECT_FALSE(PumpUntil([] { return false; }, 1s));
  winloop::MSG msg;
  ASSERT_EQ(winloop::GetMessage(&msg, nullptr), 0);
  EXPECT_EQ(msg.wParam, 3u);
}

}  // namespace
