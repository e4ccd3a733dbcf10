// The life of an instance as hosts lead it, in the orders they really use and the ones a validator
// tries: initialise and terminate twice, activation without a set-up, set-ups while active, every
// sample rate a host may announce (and the ones that are no rate), rate changes between
// activations, and a set-up after a refused one. Every block processed on the way is finite.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "StrictHost.h"
#include "support/DrumSound.h"

namespace vorlak::stricthost {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

class Lifecycle : public ::testing::TestWithParam<ModuleUnderTest> {
 protected:
  void SetUp() override { ASSERT_TRUE(module.Ok()) << module.Error(); }

  // Processes `blocks` blocks of drums at `rate`; true when every call succeeded and every sample
  // was finite. `sounding` is set when the output carried sound.
  template <typename Sample = float>
  static bool ProcessSome(Plug& p, double rate, int block, int blocks, bool* sounding = nullptr) {
    AudioIO<Sample> io(2, block);
    const auto drums = test::DrumSound(2, block * blocks, rate, 0.8);
    double peak = 0.0;
    for (int b = 0; b < blocks; ++b) {
      io.Fill(drums, static_cast<size_t>(b) * static_cast<size_t>(block), block);
      ProcessData data = io.Data(block);
      if (p.Processor().process(&data) != kResultOk || !io.OutputFinite(block)) return false;
      peak = std::max(peak, io.OutputPeak(block));
    }
    if (sounding) *sounding = peak > 1e-4;
    return true;
  }

  LoadedModule module{GetParam()};
};

// Call sequences on one raw instance, each call with the result a validator expects.
TEST_P(Lifecycle, InitializeAndTerminateTwice) {
  const Conventions& codes = module.Codes();
  test::TestHostApplication app("vorlak strict host", codes);
  void* obj = nullptr;
  ASSERT_EQ(module.Factory()->createInstance(module.ClassId(), IComponent::iid.Raw(codes.iidOrder), &obj), kResultOk);
  auto component = host::ComPtr<IComponent>::Adopt(static_cast<IComponent*>(obj), codes);
  auto controller = component.Query<IEditController>();
  ASSERT_TRUE(controller);
  struct Step {
    const char* what;
    std::function<tresult()> call;
    tresult expected;
  };
  const Step steps[] = {
      {"terminate before initialize", [&] { return component->terminate(); }, kResultFalse},
      {"initialize", [&] { return component->initialize(&app); }, kResultOk},
      {"initialize again", [&] { return component->initialize(&app); }, kResultFalse},
      {"initialize through the controller", [&] { return controller->initialize(&app); }, kResultFalse},
      {"setActive(0) never activated", [&] { return component->setActive(0) == kResultOk ? kResultOk : kResultFalse; },
       kResultFalse},
      {"terminate through the controller", [&] { return controller->terminate(); }, kResultOk},
      {"terminate again through the component", [&] { return component->terminate(); }, kResultFalse},
      {"initialize after terminate", [&] { return component->initialize(&app); }, kResultOk},
      {"terminate", [&] { return component->terminate(); }, kResultOk},
  };
  for (const Step& s : steps) EXPECT_EQ(s.call(), s.expected) << s.what;
  EXPECT_EQ(app.RefCount(), 1u) << "the host application is let go at terminate";
}

TEST_P(Lifecycle, ActivationWithoutSetUpAndSetUpWhileActive) {
  Plug p(module);
  ASSERT_TRUE(p.Ok());
  EXPECT_NE(p.Processor().setProcessing(1), kResultOk) << "processing before activation";
  ASSERT_EQ(p.Component().setActive(1), kResultOk) << "activation without setupProcessing";
  EXPECT_EQ(p.Component().setActive(1), kResultFalse) << "activated twice";
  EXPECT_EQ(p.Processor().setProcessing(1), kResultOk);
  EXPECT_TRUE(ProcessSome(p, 44100, 256, 8)) << "blocks without any set-up";
  EXPECT_EQ(p.Setup(48000, 512), kResultFalse) << "set-up while active";
  EXPECT_EQ(p.Processor().setProcessing(0), kResultOk);
  ASSERT_EQ(p.Component().setActive(0), kResultOk);
  EXPECT_EQ(p.Setup(48000, 512), kResultOk) << "set-up once inactive";
  ASSERT_EQ(p.Component().setActive(1), kResultOk);
  bool sounding = false;
  EXPECT_TRUE(ProcessSome(p, 48000, 512, 16, &sounding));
  EXPECT_TRUE(sounding);
  ASSERT_EQ(p.Component().setActive(0), kResultOk);
  EXPECT_NE(p.Component().setActive(0), kResultOk) << "deactivated twice";
}

struct RateCase {
  double rate;
  bool accepted;
};

// Every finite rate from 1 Hz is set up (the sweep of every rate at every oversampling choice is in
// sample_rates_test.cpp); below it, and what is no number, is refused.
const RateCase kRates[] = {
    {8000, true},
    {11025, true},
    {16000, true},
    {22050, true},
    {32000, true},
    {44100, true},
    {48000, true},
    {88200, true},
    {96000, true},
    {176400, true},
    {192000, true},
    {352800, true},
    {384000, true},
    {705600, true},
    {768000, true},
    {7999, true},
    {7999.999, true},
    {768001, true},
    {1000, true},
    {1700, true},
    {1, true},
    {1e9, true},
    {0.999, false},
    {0, false},
    {-48000, false},
    {std::numeric_limits<double>::quiet_NaN(), false},
    {std::numeric_limits<double>::infinity(), false},
};

TEST_P(Lifecycle, SampleRatesAcceptedAndRefused) {
  for (const RateCase& c : kRates) {
    SCOPED_TRACE(c.rate);
    Plug p(module);
    ASSERT_TRUE(p.Ok());
    const tresult result = p.Setup(c.rate, 512);
    EXPECT_EQ(result == kResultOk, c.accepted) << "result " << result;
    if (!c.accepted) {
      EXPECT_TRUE(result == kResultFalse || result == p.Codes().invalidArgument) << result;
    }
    ASSERT_EQ(p.Component().setActive(1), kResultOk);
    ASSERT_EQ(p.Processor().setProcessing(1), kResultOk);
    // An accepted rate is processed at that rate; after a refusal the instance is as it was.
    bool sounding = false;
    EXPECT_TRUE(ProcessSome(p, c.accepted ? c.rate : 44100, 512, 12, &sounding));
    EXPECT_TRUE(sounding);
  }
}

// Rates change between activations, as when a project moves to another rate or a host renders
// offline at a higher one; set-ups that carry no rate are refused on the way and leave no trace:
// the first block after each accepted set-up is finite already.
TEST_P(Lifecycle, RateChangesBetweenActivationsAndAfterRefusals) {
  struct Step {
    double rate;
    int32 block;
    int32 sampleSize;
    int32 mode;
    bool accepted;
  };
  const Step steps[] = {
      {44100, 512, kSample32, kRealtime, true},         {96000, 128, kSample32, kRealtime, true},
      {1000, 512, kSample32, kRealtime, true},          {768000, 2048, kSample64, kOffline, true},
      {std::nan(""), 512, kSample32, kRealtime, false}, {8000, 64, kSample64, kRealtime, true},
      {768001, 512, kSample32, kRealtime, true},        {0.5, 512, kSample32, kRealtime, false},
      {768000, 512, kSample32, kRealtime, true},        {7999, 512, kSample32, kRealtime, true},
      {48000, 1, kSample32, kRealtime, true},           {300, 64, kSample64, kRealtime, true},
      {192000, 4096, kSample64, kOffline, true},        {44100, 512, kSample32, kRealtime, true},
  };
  Plug p(module);
  ASSERT_TRUE(p.Ok());
  double rateInForce = 44100;
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.rate) + " Hz, block " + std::to_string(s.block));
    const tresult result = p.Setup(s.rate, s.block, s.sampleSize, s.mode);
    EXPECT_EQ(result == kResultOk, s.accepted) << result;
    if (result == kResultOk) rateInForce = s.rate;
    ASSERT_EQ(p.Component().setActive(1), kResultOk);
    ASSERT_EQ(p.Processor().setProcessing(1), kResultOk);
    const int block = s.accepted ? s.block : 256;
    const bool ok = s.accepted && s.sampleSize == kSample64 ? ProcessSome<double>(p, rateInForce, block, 24)
                                                            : ProcessSome<float>(p, rateInForce, block, 24);
    EXPECT_TRUE(ok) << "a block was refused or not finite";
    ASSERT_EQ(p.Processor().setProcessing(0), kResultOk);
    ASSERT_EQ(p.Component().setActive(0), kResultOk);
  }
}

// A host that activates and processes but never calls setProcessing(1), and one that switches
// processing on and off between blocks.
TEST_P(Lifecycle, ProcessingSwitchedOnNeverOrOften) {
  {
    Plug p(module);
    ASSERT_TRUE(p.Ok());
    ASSERT_EQ(p.Setup(48000, 256), kResultOk);
    ASSERT_EQ(p.Component().setActive(1), kResultOk);
    bool sounding = false;
    EXPECT_TRUE(ProcessSome(p, 48000, 256, 40, &sounding));
    EXPECT_TRUE(sounding);
    ASSERT_EQ(p.Component().setActive(0), kResultOk);
  }
  {
    Plug p(module);
    ASSERT_TRUE(p.Ok());
    ASSERT_TRUE(p.Start(48000, 256));
    for (int i = 0; i < 20; ++i) {
      EXPECT_EQ(p.Processor().setProcessing(i % 2), kResultOk);
      EXPECT_TRUE(ProcessSome(p, 48000, 256, 2));
    }
  }
}

// Reference counting through the entry points: a created object carries one reference, every
// interface handed out adds one, releases balance, and the last release destroys the object, which
// then lets go of every host object it still held (a host that never called terminate).
TEST_P(Lifecycle, ReferenceCountsBalanceAndTheLastReleaseDestroys) {
  const Conventions& codes = module.Codes();
  test::TestHostApplication app("vorlak strict host", codes);
  test::RecordingComponentHandler handler(codes);
  void* obj = nullptr;
  ASSERT_EQ(module.Factory()->createInstance(module.ClassId(), FUnknown::iid.Raw(codes.iidOrder), &obj), kResultOk);
  auto* unknown = static_cast<FUnknown*>(obj);
  EXPECT_EQ(unknown->addRef(), 2u) << "a created object carries one reference";
  EXPECT_EQ(unknown->release(), 1u);
  const FUID* interfaces[] = {&FUnknown::iid,        &Steinberg::IPluginBase::iid, &IComponent::iid,
                              &IAudioProcessor::iid, &IEditController::iid,        &IProcessContextRequirements::iid};
  std::vector<FUnknown*> held;
  uint32 expected = 1;
  for (const FUID* iid : interfaces) {
    void* got = nullptr;
    ASSERT_EQ(unknown->queryInterface(iid->Raw(codes.iidOrder), &got), kResultOk);
    held.push_back(static_cast<FUnknown*>(got));
    ++expected;
    EXPECT_EQ(unknown->addRef(), expected + 1) << "each query adds one";
    unknown->release();
  }
  // A refused query adds nothing.
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(unknown->queryInterface(IPlugView::iid.Raw(codes.iidOrder), &none), codes.noInterface);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(unknown->addRef(), expected + 1);
  unknown->release();

  auto* component = static_cast<IComponent*>(held[2]);
  auto* controller = static_cast<IEditController*>(held[4]);
  ASSERT_EQ(component->initialize(&app), kResultOk);
  ASSERT_EQ(controller->setComponentHandler(&handler), kResultOk);
  EXPECT_EQ(app.RefCount(), 2u);
  EXPECT_EQ(handler.RefCount(), 2u);
  for (FUnknown* f : held) f->release();
  EXPECT_EQ(app.RefCount(), 2u) << "still alive: the creation reference is left";
  EXPECT_EQ(unknown->release(), 0u) << "the last release";
  EXPECT_EQ(app.RefCount(), 1u) << "the destroyed object let go of the host application";
  EXPECT_EQ(handler.RefCount(), 1u) << "the destroyed object let go of the component handler";

  // The factory too: one reference per GetPluginFactory, one per query.
  auto factory = module.Factory();
  void* f2 = nullptr;
  ASSERT_EQ(factory->queryInterface(IPluginFactory2::iid.Raw(codes.iidOrder), &f2), kResultOk);
  static_cast<FUnknown*>(f2)->release();
}

INSTANTIATE_TEST_SUITE_P(BothProfiles, Lifecycle, ::testing::ValuesIn(Modules()), ProfileName);

}  // namespace
}  // namespace vorlak::stricthost
