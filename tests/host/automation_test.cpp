// Automation as hosts send it: several points per block for one parameter (the block takes the
// last), values out of range or not numbers, and the habit of many hosts to send every automated
// parameter in every block whether it changed or not. A value that does not change must run none
// of the change's side effects (a new preparation, a meter restart, cleared analyser histories):
// the output is then exactly that of a host that sent the value once.

#include <gtest/gtest.h>

#include <functional>

#include "StrictHost.h"

namespace vorlak::stricthost {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

class Automation : public ::testing::TestWithParam<ModuleUnderTest> {
 protected:
  void SetUp() override { ASSERT_TRUE(module.Ok()) << module.Error(); }
  LoadedModule module{GetParam()};
};

struct Point {
  int32 offset;
  double value;
};

struct LastPointCase {
  const char* what;
  ParamID id;
  std::vector<Point> points;
  double expected;  // what getParamNormalized reports after the block
};

const LastPointCase kLastPointCases[] = {
    {"input, three points", Id::Input, {{0, 0.1}, {40, 0.9}, {200, 0.25}}, 0.25},
    {"input, the last point at offset 0 only", Id::Input, {{0, 0.7}}, 0.7},
    {"input, two points at the same offset", Id::Input, {{10, 0.2}, {10, 0.4}}, 0.4},
    {"ratio, four points", Id::Ratio, {{0, 1.0}, {1, 0.0}, {2, 0.75}, {255, 0.5}}, 0.5},
    {"ratio, between two items", Id::Ratio, {{0, 1.0}, {100, 0.3}}, 0.25},
    {"Dry/Wet, up and down", Id::DryWet, {{0, 0.0}, {64, 1.0}, {128, 0.0}, {192, 0.6}}, 0.6},
    {"oversampling, many points",
     Id::Oversampling,
     {{0, 1.0}, {50, 0.0}, {100, 2.0 / 3.0}, {150, 1.0 / 3.0}},
     1.0 / 3.0},
    {"bypass on then off", Id::Bypass, {{0, 1.0}, {128, 0.0}}, 0.0},
    {"bypass off then on", Id::Bypass, {{0, 0.0}, {128, 1.0}}, 1.0},
    {"input above 1", Id::Input, {{0, 0.5}, {10, 1.5}}, 1.0},
    {"input below 0", Id::Input, {{0, 0.5}, {10, -0.5}}, 0.0},
    {"input, huge", Id::Input, {{0, 1e300}}, 1.0},
    {"input, +inf", Id::Input, {{0, INFINITY}}, 1.0},
    {"input, -inf", Id::Input, {{0, -INFINITY}}, 0.0},
    // A point that is no number names no value: the parameter keeps one in 0..1 (its default).
    {"input, NaN last", Id::Input, {{0, 0.3}, {20, std::nan("")}}, -1.0},
    {"Dry/Wet, NaN only", Id::DryWet, {{0, std::nan("")}}, -1.0},
};

TEST_P(Automation, SeveralPointsPerBlockLastPointWins) {
  for (const LastPointCase& c : kLastPointCases) {
    SCOPED_TRACE(c.what);
    Plug plug(module);
    ASSERT_TRUE(plug.Ok());
    ASSERT_TRUE(plug.Start(48000, 256));
    AudioIO<float> io(2, 256);
    io.Fill(Drums(48000, 0.01), 0, 256);
    FixedChanges changes(plug.Codes());
    for (const Point& p : c.points) changes.Add(c.id, p.offset, p.value);
    ProcessData data = io.Data(256, &changes);
    ASSERT_EQ(plug.Processor().process(&data), kResultOk);
    ASSERT_TRUE(io.OutputFinite(256));
    const double reported = plug.Controller().getParamNormalized(c.id);
    EXPECT_TRUE(reported >= 0.0 && reported <= 1.0) << reported;
    if (c.expected >= 0.0) {
      EXPECT_NEAR(reported, c.expected, 1e-9);
    }
    for (ParamID id : AllParamIds()) {
      const double v = plug.Controller().getParamNormalized(id);
      EXPECT_TRUE(v >= 0.0 && v <= 1.0) << "parameter " << id << ": " << v;
    }
  }
}

// Queues a host may hand over that carry nothing: no points, a null queue pointer, a queue for an
// id the plug-in does not have. None disturbs the block or the values.
class OddChanges final : public IParameterChanges {
 public:
  explicit OddChanges(const Conventions& c) : speaks(&c), empty(), unknown() {
    empty.Reset(Id::Input, speaks);
    unknown.Reset(4711, speaks);
    int32 index = 0;
    unknown.addPoint(0, 0.5, &index);
  }
  tresult queryInterface(const TUID, void** obj) override {
    if (obj) *obj = nullptr;
    return kNoInterface.In(*speaks);
  }
  uint32 addRef() override { return 1; }
  uint32 release() override { return 1; }
  int32 getParameterCount() override { return 3; }
  IParamValueQueue* getParameterData(int32 index) override {
    return index == 0 ? static_cast<IParamValueQueue*>(&empty) : index == 1 ? nullptr : &unknown;
  }
  IParamValueQueue* addParameterData(const ParamID*, int32*) override { return nullptr; }

 private:
  const Conventions* speaks;
  FixedQueue empty, unknown;
};

TEST_P(Automation, EmptyNullAndUnknownQueues) {
  Plug plug(module);
  ASSERT_TRUE(plug.Ok());
  ASSERT_TRUE(plug.Start(48000, 256));
  const std::vector<double> before = plug.Values();
  AudioIO<float> io(2, 256);
  io.Fill(Drums(48000, 0.01), 0, 256);
  OddChanges odd(plug.Codes());
  // Output changes the host cannot take: every addParameterData gives null.
  OddChanges full(plug.Codes());
  ProcessData data = io.Data(256, &odd, &full);
  ASSERT_EQ(plug.Processor().process(&data), kResultOk);
  EXPECT_TRUE(io.OutputFinite(256));
  EXPECT_EQ(plug.Values(), before);
}

// How a host passes on a value it sends again: as a point in the block's queue, or through
// setParamNormalized on its UI thread before the block.
enum class Route { Queue, SetParam };

struct ResendCase {
  const char* what;
  std::vector<std::pair<ParamID, double>> settings;  // in force from the start
  std::vector<ParamID> resent;                       // sent again, unchanged, every block
  Route route;
  bool pumpLoop;  // run the periodic update between blocks (the automatic attack and release)
};

const ResendCase kResendCases[] = {
    {"oversampling Auto, queue", {{Id::Oversampling, 0.0}}, {Id::Oversampling}, Route::Queue, false},
    {"oversampling 2x, queue", {{Id::Oversampling, 1.0 / 3.0}}, {Id::Oversampling}, Route::Queue, false},
    {"oversampling 4x, queue", {{Id::Oversampling, 2.0 / 3.0}}, {Id::Oversampling}, Route::Queue, false},
    {"oversampling 8x, queue", {{Id::Oversampling, 1.0}}, {Id::Oversampling}, Route::Queue, false},
    {"oversampling 8x, setParamNormalized", {{Id::Oversampling, 1.0}}, {Id::Oversampling}, Route::SetParam, false},
    {"auto gain target +2VU with auto gain and auto GR",
     {{Id::AutoGain, 1.0}, {Id::AutoGR, 1.0}, {Id::AutoGainTarget, 2.0 / 3.0}},
     {Id::AutoGainTarget},
     Route::Queue,
     false},
    {"auto gain target 0VU with auto gain, setParamNormalized",
     {{Id::AutoGain, 1.0}, {Id::AutoGainTarget, 0.0}},
     {Id::AutoGainTarget},
     Route::SetParam,
     false},
    {"auto Att/Rel on, periodic update running", {{Id::AutoAttRel, 1.0}}, {Id::AutoAttRel}, Route::Queue, true},
    {"auto Att/Rel on, setParamNormalized, periodic update running",
     {{Id::AutoAttRel, 1.0}},
     {Id::AutoAttRel},
     Route::SetParam,
     true},
    {"every value, defaults", {}, AllParamIds(), Route::Queue, false},
    {"every value, automatic modes and makeup gain",
     {{Id::AutoGain, 1.0},
      {Id::AutoGR, 1.0},
      {Id::AutoAttRel, 1.0},
      {Id::MakeupGain, 1.0},
      {Id::Oversampling, 2.0 / 3.0}},
     AllParamIds(),
     Route::Queue,
     true},
};

TEST_P(Automation, UnchangedValuesSentEveryBlockChangeNothing) {
  constexpr double kRate = 48000;
  constexpr int kBlock = 256, kBlocks = 400;
  const auto drums = Drums(kRate, 1.0);
  for (const ResendCase& c : kResendCases) {
    SCOPED_TRACE(c.what);
    // Two instances alike: the same drawn tolerances and no hiss, so only the resending can tell
    // them apart.
    SameTolerancesForTheNextInstance();
    Plug once(module);
    SameTolerancesForTheNextInstance();
    Plug every(module);
    ASSERT_TRUE(once.Ok() && every.Ok());
    for (Plug* p : {&once, &every}) {
      p->Controller().setParamNormalized(Id::Hiss, 0.0);
      for (const auto& [id, value] : c.settings) p->Controller().setParamNormalized(id, value);
      ASSERT_TRUE(p->Start(kRate, kBlock));
    }
    AudioIO<float> a(2, kBlock), b(2, kBlock);
    FixedChanges resend(every.Codes()), outA(once.Codes()), outB(every.Codes());
    for (int block = 0; block < kBlocks; ++block) {
      a.Fill(drums, static_cast<size_t>(block) * kBlock, kBlock);
      b.Fill(drums, static_cast<size_t>(block) * kBlock, kBlock);
      resend.Clear();
      for (ParamID id : c.resent) {
        // The value the instance reports now, sent back as it is, twice in the block.
        const double value = every.Controller().getParamNormalized(id);
        if (c.route == Route::Queue) {
          resend.Add(id, 0, value).Add(id, kBlock / 2, value);
        } else {
          every.Controller().setParamNormalized(id, value);
        }
      }
      outA.Clear();
      outB.Clear();
      ProcessData da = a.Data(kBlock, nullptr, &outA), db = b.Data(kBlock, &resend, &outB);
      ASSERT_EQ(once.Processor().process(&da), kResultOk);
      ASSERT_EQ(every.Processor().process(&db), kResultOk);
      // The output changes are the host's to apply: it sends them back, to both alike.
      for (auto [plug, out] : {std::pair{&once, &outA}, std::pair{&every, &outB}})
        for (int32 q = 0; q < out->getParameterCount(); ++q) {
          auto* queue = static_cast<FixedQueue*>(out->getParameterData(q));
          plug->Controller().setParamNormalized(queue->getParameterId(), queue->LastValue());
        }
      ASSERT_EQ(a.out, b.out) << "block " << block << " differs";
      if (c.pumpLoop && block % 25 == 24) PumpFor(120);  // both timers tick on this thread
    }
    EXPECT_EQ(once.Values(), every.Values());
    EXPECT_GT(a.OutputPeak(kBlock), 0.0);
  }
}

INSTANTIATE_TEST_SUITE_P(BothProfiles, Automation, ::testing::ValuesIn(Modules()), ProfileName);

}  // namespace
}  // namespace vorlak::stricthost
