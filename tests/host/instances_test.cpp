// Many instances at once, as a large session has them: every one set up, active and processing,
// without a thread of its own (the plug-in's timer runs on the host's loop), and all of them gone
// again without a trace in the process's threads.

#include <gtest/gtest.h>

#include "StrictHost.h"

namespace vorlak::stricthost {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

class ManyInstances : public ::testing::TestWithParam<ModuleUnderTest> {
 protected:
  void SetUp() override { ASSERT_TRUE(module.Ok()) << module.Error(); }
  LoadedModule module{GetParam()};
};

TEST_P(ManyInstances, NoThreadPerInstance) {
  struct Case {
    int instances;
    bool process;  // set up, active, processing and fed a block each
    bool pump;     // the host's loop runs meanwhile, so every instance's timer ticks
  } cases[] = {{1, false, false}, {64, false, true}, {64, true, true}, {200, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.instances) + " instances" + (c.process ? ", processing" : ""));
    SettleThreads();
    const int before = ThreadCount();
    {
      std::vector<std::unique_ptr<Plug>> plugs;
      for (int i = 0; i < c.instances; ++i) {
        plugs.push_back(std::make_unique<Plug>(module));
        ASSERT_TRUE(plugs.back()->Ok()) << plugs.back()->Error();
        plugs.back()->Controller().setParamNormalized(Id::AutoAttRel, 1.0);
      }
      if (c.process) {
        AudioIO<float> io(2, 128);
        io.Fill(Drums(48000, 0.01), 0, 128);
        for (auto& p : plugs) {
          ASSERT_TRUE(p->Start(48000, 128));
          ProcessData data = io.Data(128);
          ASSERT_EQ(p->Processor().process(&data), kResultOk);
          ASSERT_TRUE(io.OutputFinite(128));
        }
      }
      if (c.pump) PumpFor(150);
      EXPECT_EQ(ThreadCount(), before) << "threads while " << c.instances << " instances live";
    }
    PumpFor(10);
    EXPECT_EQ(ThreadCount(), before) << "threads after the instances went";
  }
}

INSTANTIATE_TEST_SUITE_P(BothProfiles, ManyInstances, ::testing::ValuesIn(Modules()), ProfileName);

}  // namespace
}  // namespace vorlak::stricthost
