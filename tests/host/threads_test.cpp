// Which thread the host sees each call on. The host's UI thread is the one that pumps its loop;
// the component handler must be called there and nowhere else, even while the audio thread
// processes with "makeup gain" and "auto gain" on and "input" automated, and another host thread
// sets parameters. What arises on the audio thread leaves as output parameter changes of the
// process call. Without a pumping loop nothing reaches the handler at all: the plug-in has no
// thread of its own to call from.

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <thread>

#include "StrictHost.h"
#include "platform/loop/LoopPump.h"

namespace vorlak::stricthost {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using Call = test::RecordingComponentHandler::Call;

const char* CallName(Call c) {
  switch (c) {
    case Call::BeginEdit:
      return "beginEdit";
    case Call::PerformEdit:
      return "performEdit";
    case Call::EndEdit:
      return "endEdit";
    case Call::RestartComponent:
      return "restartComponent";
  }
  return "?";
}

class Threads : public ::testing::TestWithParam<ModuleUnderTest> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module.Ok()) << module.Error();
    // The macOS profile's main run loop is the process's first thread: the host pumps it there.
    ASSERT_EQ(static_cast<pid_t>(syscall(SYS_gettid)), getpid()) << "the test must run on the process's main thread";
  }
  LoadedModule module{GetParam()};
};

TEST_P(Threads, ComponentHandlerOnlyOnThePumpingThread) {
  const std::thread::id ui = std::this_thread::get_id();
  SettleThreads();
  const int threadsBefore = ThreadCount();
  Plug p(module);
  ASSERT_TRUE(p.Ok());
  EXPECT_EQ(ThreadCount(), threadsBefore) << "the instance started a thread";
  for (ParamID id : {Id::MakeupGain, Id::AutoGain, Id::AutoAttRel}) p.Controller().setParamNormalized(id, 1.0);
  ASSERT_TRUE(p.Start(48000, 256));

  std::atomic<bool> audioDone{false}, stopOthers{false}, pumping{false};
  std::atomic<long> blocks{0}, nonFinite{0};
  std::map<ParamID, long> outputChanges;  // audio thread's, read after join
  std::thread::id audioId, otherId;

  // The host's audio thread: blocks of drums, "input" automated with three points a block.
  std::thread audio([&] {
    audioId = std::this_thread::get_id();
    const auto drums = Drums(48000, 1.0);
    AudioIO<float> io(2, 256);
    FixedChanges in(p.Codes()), out(p.Codes());
    while (!pumping.load()) std::this_thread::yield();
    for (int b = 0; b < 700; ++b) {
      io.Fill(drums, static_cast<size_t>(b % 180) * 256, 256);
      in.Clear();
      out.Clear();
      const double base = 0.5 + 0.3 * std::sin(0.05 * b);
      in.Add(Id::Input, 0, base).Add(Id::Input, 100, base + 0.05).Add(Id::Input, 200, base + 0.1);
      ProcessData data = io.Data(256, &in, &out);
      if (p.Processor().process(&data) != kResultOk || !io.OutputFinite(256)) ++nonFinite;
      for (int32 q = 0; q < out.getParameterCount(); ++q)
        outputChanges[out.getParameterData(q)->getParameterId()] += out.getParameterData(q)->getPointCount();
      ++blocks;
      std::this_thread::sleep_for(std::chrono::microseconds(1500));
    }
    audioDone.store(true);
  });
  // Another host thread (an automation or control-surface thread) setting parameters.
  std::thread other([&] {
    otherId = std::this_thread::get_id();
    for (long i = 0; !stopOthers.load(); ++i) {
      p.Controller().setParamNormalized(Id::Input, 0.2 + 0.001 * static_cast<double>(i % 500));
      p.Controller().setParamNormalized(Id::DryWet, 0.5 + 0.0005 * static_cast<double>(i % 500));
      p.Controller().setParamNormalized(Id::LinkIO, (i / 50) % 2 ? 1.0 : 0.0);
      p.Controller().setParamNormalized(Id::InputTrim, 0.3 + 0.001 * static_cast<double>(i % 300));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });

  // This thread is the host's UI thread: it pumps the loop until the audio thread is done.
  pumping.store(true);
  vorlak::loop::PumpUntil([&] { return audioDone.load(); }, std::chrono::seconds(60));
  stopOthers.store(true);
  audio.join();
  other.join();
  PumpFor(200);  // what was still queued
  p.Stop();

  EXPECT_EQ(nonFinite.load(), 0);
  EXPECT_EQ(blocks.load(), 700);
  std::map<std::pair<Call, std::string>, long> table;
  long onOtherThreads = 0;
  for (const auto& r : p.handler.Records()) {
    const std::string role = r.thread == ui        ? "UI (pumping)"
                             : r.thread == audioId ? "audio"
                             : r.thread == otherId ? "other host thread"
                                                   : "a thread of the plug-in";
    ++table[{r.call, role}];
    if (r.thread != ui) ++onOtherThreads;
  }
  std::string summary = std::string(GetParam().profile) + " module, host's view of the calls:\n";
  for (const auto& [key, count] : table)
    summary += "  " + std::string(CallName(key.first)) + " -> " + key.second + ": " + std::to_string(count) + "\n";
  for (const auto& [id, count] : outputChanges)
    summary += "  output change of parameter " + std::to_string(id) +
               " -> audio (process call): " + std::to_string(count) + "\n";
  std::printf("%s", summary.c_str());
  RecordProperty("calls", summary);

  EXPECT_EQ(onOtherThreads, 0) << "component-handler calls off the UI thread";
  EXPECT_GT((table[{Call::PerformEdit, "UI (pumping)"}]), 0) << "the exercise reported nothing to the host";
  // Edits come as gestures: every performEdit between a beginEdit and an endEdit of its own id.
  std::map<ParamID, int> open;
  for (const auto& r : p.handler.Records()) {
    if (r.call == Call::BeginEdit) ++open[r.id];
    if (r.call == Call::EndEdit) --open[r.id];
    if (r.call == Call::PerformEdit) {
      EXPECT_GT(open[r.id], 0) << "performEdit of " << r.id << " outside a gesture";
    }
  }
  // What the audio thread changed (the automatic gain's trim, the makeup gain's output following the
  // automated input) came out of the process calls.
  EXPECT_GT(outputChanges[Id::InputTrim], 0) << "auto gain's trim never left as an output change";
  EXPECT_GT(outputChanges[Id::Output], 0) << "makeup gain's output never left as an output change";
  EXPECT_EQ(ThreadCount(), threadsBefore) << "threads after the host's own ended";
}

// Without a pumping loop the plug-in has nothing to call the handler from: processing and other
// host threads setting parameters reach it not at all, until the UI thread pumps.
TEST_P(Threads, NothingReachesTheHandlerUntilTheLoopRuns) {
  const std::thread::id ui = std::this_thread::get_id();
  Plug p(module);
  ASSERT_TRUE(p.Ok());
  for (ParamID id : {Id::MakeupGain, Id::AutoGain, Id::AutoAttRel, Id::LinkIO})
    p.Controller().setParamNormalized(id, 1.0);
  ASSERT_TRUE(p.Start(48000, 256));
  std::thread work([&] {
    const auto drums = Drums(48000, 0.5);
    AudioIO<float> io(2, 256);
    for (int b = 0; b < 60; ++b) {
      io.Fill(drums, static_cast<size_t>(b) * 256, 256);
      ProcessData data = io.Data(256);  // no output changes offered: the changes must wait
      p.Processor().process(&data);
      p.Controller().setParamNormalized(Id::Input, 0.3 + 0.005 * b);
      p.Controller().setParamNormalized(Id::InputTrim, 0.3 + 0.002 * b);
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
  });
  work.join();
  EXPECT_TRUE(p.handler.Records().empty()) << "the handler was called while no thread pumped the loop";
  PumpFor(300);
  const auto records = p.handler.Records();
  EXPECT_FALSE(records.empty()) << "the waiting changes never reached the host";
  for (const auto& r : records) EXPECT_EQ(r.thread, ui);
}

INSTANTIATE_TEST_SUITE_P(BothProfiles, Threads, ::testing::ValuesIn(Modules()), ProfileName);

}  // namespace
}  // namespace vorlak::stricthost
