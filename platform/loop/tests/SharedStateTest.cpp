// The reason the loop is a shared library: a module loaded with dlopen and the program that loads it
// see one loop state, as they would see the system's one loop.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "LoopTestUtil.h"
#include "platform/loop/CFRunLoop.h"
#include "platform/loop/LoopPump.h"
#include "platform/loop/WinLoop.h"

using namespace looptest;
using vorlak::loop::PumpUntil;

namespace {

// Holds one dlopen handle of the probe module for a test's lifetime; VORLAK_LOOP_PROBE gives the
// file to load.
class Probe {
 public:
  // RTLD_NOW binds every symbol at load, so a module that cannot bind fails here; RTLD_LOCAL keeps
  // its symbols private, reachable only through Get.
  Probe() : handle_(dlopen(VORLAK_LOOP_PROBE, RTLD_NOW | RTLD_LOCAL)) {}
  ~Probe() {
    if (handle_) dlclose(handle_);
  }
  bool Loaded() const { return handle_ != nullptr; }
  template <class Fn>
  Fn* Get(const char* name) const {
    void* symbol = dlsym(handle_, name);
    EXPECT_NE(symbol, nullptr) << name;
    return reinterpret_cast<Fn*>(symbol);
  }

 private:
  void* handle_;
};

// Globals, because CountingProc's user data is the test's int, not a counter.
std::atomic<int> received{0};
std::atomic<winloop::WPARAM> lastValue{0};

winloop::LRESULT CountingProc(winloop::HWND, winloop::UINT message, winloop::WPARAM wParam, winloop::LPARAM) {
  if (message == winloop::WM_APP) {
    lastValue = wParam;
    ++received;
  }
  return 0;
}

class SharedStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(OnMainThread());
    // dlerror explains why dlopen failed.
    ASSERT_TRUE(probe.Loaded()) << dlerror();
  }
  Probe probe;
};

TEST_F(SharedStateTest, ModuleSeesTheSameRunLoops) {
  auto mainLoop = probe.Get<cfloop::CFRunLoopRef()>("ProbeMainLoop");
  auto currentLoop = probe.Get<cfloop::CFRunLoopRef()>("ProbeCurrentLoop");
  // The module's calls reach the same loop state, so it sees the same main and current loop.
  EXPECT_EQ(mainLoop(), cfloop::CFRunLoopGetMain());
  EXPECT_EQ(currentLoop(), cfloop::CFRunLoopGetCurrent());
  cfloop::CFRunLoopRef workerFromModule = nullptr, workerFromProgram = nullptr;
  // On a worker both sides must agree on that thread's loop, which is not main.
  std::thread([&] {
    workerFromModule = currentLoop();
    workerFromProgram = cfloop::CFRunLoopGetCurrent();
  }).join();
  EXPECT_EQ(workerFromModule, workerFromProgram);
  EXPECT_NE(workerFromModule, cfloop::CFRunLoopGetMain());
}

TEST_F(SharedStateTest, ModulePostsToTheProgramsWindowFromAnyThread) {
  int data = 0;
  winloop::HWND hwnd = winloop::CreateMessageWindow(CountingProc, &data);
  auto post = probe.Get<bool(winloop::HWND, winloop::UINT, winloop::WPARAM)>("ProbePost");
  auto userData = probe.Get<void*(winloop::HWND)>("ProbeUserData");
  // User data given at creation is visible from the module.
  EXPECT_EQ(userData(hwnd), &data);
  received = 0;
  // Posted from a worker through the module; delivered on this thread when it pumps.
  std::thread([&] { EXPECT_TRUE(post(hwnd, winloop::WM_APP, 52)); }).join();
  EXPECT_TRUE(PumpUntil([] { return received == 1; }, kPatience));
  EXPECT_EQ(lastValue, 52u);
  winloop::DestroyWindow(hwnd);
  // The module sees the destroy too: posting fails and user data reads as null.
  EXPECT_FALSE(post(hwnd, winloop::WM_APP, 53)) << "the module still sees the destroyed window";
  EXPECT_EQ(userData(hwnd), nullptr);
}

TEST_F(SharedStateTest, ModulesTimerRunsWhenTheProgramPumps) {
  auto start = probe.Get<winloop::UINT_PTR()>("ProbeStartTimer");
  auto stop = probe.Get<bool(winloop::UINT_PTR)>("ProbeStopTimer");
  auto ticks = probe.Get<int()>("ProbeTicks");
  const int before = ticks();
  // A thread timer of the main thread, set by module code.
  const winloop::UINT_PTR id = start();
  ASSERT_NE(id, 0u);
  // The program's own pumping, with the program's own calls.
  const auto deadline = Clock::now() + kPatience;
  winloop::MSG msg;
  // The program's own WaitMessage, PeekMessage and DispatchMessage loop with a 100 ms wait, not
  // PumpUntil.
  while (ticks() < before + 2 && Clock::now() < deadline) {
    if (winloop::WaitMessage(100) && winloop::PeekMessage(&msg, nullptr, winloop::PM_REMOVE))
      winloop::DispatchMessage(&msg);
  }
  EXPECT_GE(ticks(), before + 2);
  // The program may kill the module's timer: it belongs to this thread, not to the module.
  EXPECT_TRUE(winloop::KillTimer(nullptr, id));
  // Already killed, so the module's kill reports false.
  EXPECT_FALSE(stop(id));
}

TEST_F(SharedStateTest, ModulesBlocksRunInTheProgramsMainLoop) {
  auto perform = probe.Get<void()>("ProbePerformOnMain");
  auto blocks = probe.Get<int()>("ProbeBlocks");
  const int before = blocks();
  std::thread([&] { perform(); }).join();
  // The block came from a worker via the module; returnAfterHandled ends the run after it.
  EXPECT_EQ(cfloop::CFRunLoopRunInMode(kPatience.count(), true), cfloop::kCFRunLoopRunHandledSource);
  EXPECT_EQ(blocks(), before + 1);
}

TEST_F(SharedStateTest, LoopCodeIsLoadedOnce) {
  // Both sides resolve the loop's entry points into the one libvorlak_loop.so.
  Dl_info program{}, module{};
  // dladdr reports the loaded object that holds an address; the program's entry point must lie in
  // libvorlak_loop.so.
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&cfloop::CFRunLoopGetMain), &program), 0);
  auto mainLoop = probe.Get<cfloop::CFRunLoopRef()>("ProbeMainLoop");
  ASSERT_NE(dladdr(reinterpret_cast<void*>(mainLoop), &module), 0);
  EXPECT_NE(std::string(program.dli_fname).find("libvorlak_loop.so"), std::string::npos) << program.dli_fname;
  // The module's exported function lies in the probe module itself.
  EXPECT_NE(std::string(module.dli_fname).find("vorlak_loop_probe"), std::string::npos) << module.dli_fname;
}

}  // namespace
