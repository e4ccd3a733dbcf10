// A plug-in instance as hosts drive it: lifecycle, interfaces, buses, parameters, processing
// calls and bad input, in each built module.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ModuleTestSupport.h"
#include "host/ComPtr.h"
#include "host/Instance.h"
#include "host/Module.h"
#include "platform/vst3/IVorlakExtensions.h"
#include "platform/vst3/Strings.h"
#include "support/Vst3Fakes.h"

namespace {

using namespace Steinberg;
using vorlak::IMeterAccess;
using vorlak::IPresetAccess;
using vorlak::host::ComPtr;
using vorlak::host::Instance;
using vorlak::moduletest::ModuleUnderTest;
using vorlak::test::RecordingComponentHandler;
using vorlak::test::TestHostApplication;

// The bypass parameter's ID lies outside the 0 to 19 range of the other IDs; in the parameter list
// it sits at index 20.
constexpr Vst::ParamID kBypassId = 65536;
// These are the IDs of the parameters checked by name below, and each equals its index in the
// parameter list.
constexpr Vst::ParamID kInput = 0, kRatio = 2, kAnalog = 6, kTargetGR = 8, kAutoGainTarget = 16, kOversampling = 18,
                       kDryWet = 19;

// Each test loads the module anew and takes its only class's ID, then creates instances either raw
// through the factory or initialised through Instance.
class InstanceTest : public ::testing::TestWithParam<ModuleUnderTest> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module.Loaded()) << module.Error();
    factory = module.Factory();
    ASSERT_TRUE(factory);
    PClassInfo ci{};
    ASSERT_EQ(factory->getClassInfo(0, &ci), kResultOk);
    // Class 0's ID is kept in cid and used for every createInstance call the tests make.
    std::memcpy(cid, ci.cid, sizeof cid);
  }

  // An instance exactly as the factory hands it out: not initialised.
  ComPtr<Vst::IComponent> CreateRaw() {
    void* obj = nullptr;
    EXPECT_EQ(factory->createInstance(cid, GetParam().Iid(Vst::IComponent::iid), &obj), kResultOk);
    // Adopt takes over the creation reference, tagged with the module's conventions, without
    // adding a reference of its own; the count checks later in the file depend on this.
    return ComPtr<Vst::IComponent>::Adopt(static_cast<Vst::IComponent*>(obj), codes);
  }

  std::unique_ptr<Instance> CreateInitialised(const char* hostName = "vorlak-test") {
    // The instance holds its host application until terminate; the fixture keeps it alive.
    TestHostApplication& hostApp = *hostApps.emplace_back(std::make_unique<TestHostApplication>(hostName, codes));
    // The Instance gets the fixture's shared handler, which is why handler's reference count rises
    // while an instance is alive.
    auto inst = std::make_unique<Instance>(factory, cid, &hostApp, &handler);
    EXPECT_TRUE(inst->Ok()) << inst->Error();
    return inst;
  }

  static std::string Text(Vst::IEditController& c, Vst::ParamID id, double normalised) {
    String128 s{};
    // A failed call returns a marker string, so the comparison with the expected text fails
    // instead of reading leftover buffer contents.
    if (c.getParamStringByValue(id, normalised, s) != kResultOk) return "<failed>";
    return Steinberg::Text::Utf16ToUtf8(s, 128);
  }

  // The module's conventions: the codes it answers with, and what the fakes speak to it.
  const Conventions& codes = GetParam().conventions;
  vorlak::host::Module module{GetParam().path};
  ComPtr<IPluginFactory> factory;
  TUID cid{};
  // app and handler are built with codes, which works because codes is declared above them and
  // members are initialised in declaration order.
  TestHostApplication app{"vorlak-test", codes};
  RecordingComponentHandler handler{codes};
  std::vector<std::unique_ptr<TestHostApplication>> hostApps;
};

TEST_P(InstanceTest, OneObjectAnswersEveryRole) {
  auto component = CreateRaw();
  ASSERT_TRUE(component);
  auto unknown = component.Query<FUnknown>();
  auto base = component.Query<Steinberg::IPluginBase>();
  auto processor = component.Query<Vst::IAudioProcessor>();
  auto controller = component.Query<Vst::IEditController>();
  auto requirements = component.Query<Vst::IProcessContextRequirements>();
  ASSERT_TRUE(unknown && base && processor && controller && requirements);
  // FUnknown is the same pointer whichever interface it is asked from: the object's identity.
  EXPECT_EQ(processor.Query<FUnknown>().Get(), unknown.Get());
  EXPECT_EQ(controller.Query<FUnknown>().Get(), unknown.Get());
  // The IPluginBase pointer has the same address as the component pointer.
  EXPECT_EQ(static_cast<void*>(base.Get()), static_cast<void*>(component.Get()));
  // Asking the controller for the processor gives the same pointer as asking the component, so
  // every role is played by one object.
  EXPECT_EQ(controller.Query<Vst::IAudioProcessor>().Get(), processor.Get());

  // Each refused interface fails with the module's noInterface code and clears the out-pointer.
  for (const FUID* refused : {&IPlugView::iid, &Vst::IConnectionPoint::iid, &Vst::Iids::kIUnitInfo,
                              &Vst::IEditController2::iid, &IPluginFactory::iid}) {
    void* obj = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(component->queryInterface(GetParam().Iid(*refused), &obj), codes.noInterface);
    EXPECT_EQ(obj, nullptr);
  }
  EXPECT_EQ(component->queryInterface(GetParam().Iid(Vst::IComponent::iid), nullptr), codes.invalidArgument);
  // Only the transport-state bit is checked; any other bits in the mask are ignored.
  EXPECT_EQ(requirements->getProcessContextRequirements() & Vst::IProcessContextRequirements::kNeedTransportState,
            Vst::IProcessContextRequirements::kNeedTransportState);
  // Views of other names, or of none, do not exist; the editor view is an object of its own (its
  // reference to the instance goes with it, editor_view_test has the rest).
  EXPECT_EQ(controller->createView(nullptr), nullptr);
  // View names are matched exactly, so a different case or an empty name gets no view.
  EXPECT_EQ(controller->createView("Editor"), nullptr);
  EXPECT_EQ(controller->createView(""), nullptr);
  IPlugView* view = controller->createView("editor");
  ASSERT_NE(view, nullptr);
  EXPECT_NE(static_cast<void*>(view), static_cast<void*>(component.Get()));
  // The view is released straight away, and a count of 0 shows the test held its only reference.
  EXPECT_EQ(view->release(), 0u);
  // One reference count for all interfaces: five interfaces held plus the component's own.
  EXPECT_EQ(component->addRef(), 7u);
  // Releasing through the controller lowers the same shared count, from 7 to 6.
  EXPECT_EQ(controller->release(), 6u);
}

TEST_P(InstanceTest, InitialiseAndTerminate) {
  auto component = CreateRaw();
  EXPECT_EQ(component->terminate(), kResultFalse) << "not initialised yet";
  // A null context is refused before any state changes.
  EXPECT_EQ(component->initialize(nullptr), codes.invalidArgument);

  // A host context without an application interface still initialises the instance.
  vorlak::test::BareHostContext foreign{codes};
  EXPECT_EQ(component->initialize(&foreign), kResultOk);
  EXPECT_EQ(foreign.RefCount(), 1u) << "nothing of the foreign context is kept";
  EXPECT_EQ(component->terminate(), kResultOk);

  // The host application is kept (one reference) until terminate.
  EXPECT_EQ(component->initialize(&app), kResultOk);
  // The test's own reference plus the one the instance keeps.
  EXPECT_EQ(app.RefCount(), 2u);
  // A second initialize, as Ardour does through the controller, changes nothing.
  auto controller = component.Query<Vst::IEditController>();
  // Initialising an instance that is already initialised returns kResultFalse and takes no further
  // reference.
  EXPECT_EQ(controller->initialize(&app), kResultFalse);
  EXPECT_EQ(app.RefCount(), 2u);
  // Terminate through the controller ends the component's initialisation too and lets go of the
  // application.
  EXPECT_EQ(controller->terminate(), kResultOk);
  EXPECT_EQ(app.RefCount(), 1u);
  EXPECT_EQ(component->terminate(), kResultFalse) << "terminate may arrive twice";
  // terminate then initialize works again.
  EXPECT_EQ(component->initialize(&app), kResultOk);
  EXPECT_EQ(component->terminate(), kResultOk);
}

TEST_P(InstanceTest, ComponentHandlerIsHeldAndReleased) {
  RecordingComponentHandler other{codes};  // outlives the instance that may hold it
  auto inst = CreateInitialised();
  Vst::IEditController& c = *inst->Controller();
  // One reference belongs to the test's handler object itself and one is held by the instance that
  // Instance set it on.
  EXPECT_EQ(handler.RefCount(), 2u);
  // Replacing the handler releases the old one and takes a reference on the new one.
  EXPECT_EQ(c.setComponentHandler(&other), kResultOk);
  EXPECT_EQ(handler.RefCount(), 1u);
  EXPECT_EQ(other.RefCount(), 2u);
  EXPECT_EQ(c.setComponentHandler(&other), kResultOk);
  EXPECT_EQ(other.RefCount(), 2u) << "setting the same handler again adds nothing";
  // Setting null releases the current handler.
  EXPECT_EQ(c.setComponentHandler(nullptr), kResultOk);
  EXPECT_EQ(other.RefCount(), 1u);
  // terminate lets go of a handler the host never removed.
  EXPECT_EQ(c.setComponentHandler(&other), kResultOk);
  // Terminate releases the handler that is still set.
  EXPECT_EQ(inst->Component()->terminate(), kResultOk);
  EXPECT_EQ(other.RefCount(), 1u);
  // The instance is initialised again before inst goes out of scope.
  EXPECT_EQ(inst->Component()->initialize(&app), kResultOk);
}

TEST_P(InstanceTest, OneStereoMainBusEachWay) {
  auto inst = CreateInitialised();
  Vst::IComponent& comp = *inst->Component();
  Vst::IAudioProcessor& proc = *inst->Processor();
  EXPECT_EQ(comp.getBusCount(Vst::kAudio, Vst::kInput), 1);
  EXPECT_EQ(comp.getBusCount(Vst::kAudio, Vst::kOutput), 1);
  EXPECT_EQ(comp.getBusCount(Vst::kEvent, Vst::kInput), 0);
  // An unknown direction gets a count of zero rather than an error.
  EXPECT_EQ(comp.getBusCount(Vst::kAudio, 7), 0);
  for (Vst::BusDirection dir : {Vst::kInput, Vst::kOutput}) {
    Vst::BusInfo bus{};
    // In the SDK kResultTrue has the same value as kResultOk, so this is the ordinary success
    // code.
    ASSERT_EQ(comp.getBusInfo(Vst::kAudio, dir, 0, &bus), kResultTrue);
    EXPECT_EQ(bus.mediaType, Vst::kAudio);
    EXPECT_EQ(bus.direction, dir);
    EXPECT_EQ(bus.channelCount, 2);
    EXPECT_EQ(bus.busType, Vst::kMain);
    EXPECT_EQ(bus.flags, Vst::BusInfo::kDefaultActive);
    Vst::SpeakerArrangement arr = 0;
    ASSERT_EQ(proc.getBusArrangement(dir, 0, &arr), kResultOk);
    EXPECT_EQ(arr, Vst::SpeakerArr::kStereo);
    // Activating bus 0 in each direction succeeds.
    EXPECT_EQ(comp.activateBus(Vst::kAudio, dir, 0, 1), kResultOk);
  }
  EXPECT_EQ(proc.canProcessSampleSize(Vst::kSample32), kResultTrue);
  EXPECT_EQ(proc.canProcessSampleSize(Vst::kSample64), kResultTrue);
  // 2 is neither of the two sample sizes the processor accepts.
  EXPECT_EQ(proc.canProcessSampleSize(2), kResultFalse);
  EXPECT_EQ(proc.getLatencySamples(), 0u);
  EXPECT_EQ(proc.getTailSamples(), 0u);
}

TEST_P(InstanceTest, BusArrangementsFollowTheChannelConfigurations) {
  using namespace Vst::SpeakerArr;
  struct Case {
    const char* host;
    Vst::SpeakerArrangement in, out;
    tresult expected;
    int channels;  // reported by getBusInfo afterwards, when accepted
  } cases[] = {
      {"vorlak-test", kMono, kMono, kResultOk, 1},
      {"vorlak-test", 0x1, 0x1, kResultOk, 1},  // mono as Ardour writes it
      {"vorlak-test", kStereo, kStereo, kResultOk, 2},
      {"vorlak-test", kMono, kStereo, kResultFalse, 2},
      {"vorlak-test", 0x3F, 0x3F, kResultFalse, 2},
      // Ardour gets what it asks for at once.
      {"Ardour 7.3", kMono, kStereo, kResultOk, 2},
      {"Ardour 7.3", 0x1, 0x1, kResultOk, 1},
  };
  // Each case uses a fresh instance, so no earlier arrangement carries over.
  for (const auto& c : cases) {
    auto inst = CreateInitialised(c.host);
    Vst::SpeakerArrangement in = c.in, out = c.out;
    // The unnamed test host gets only matching in and out arrangements, mono or stereo; the named
    // host in the last two cases also gets mono in with stereo out.
    EXPECT_EQ(inst->Processor()->setBusArrangements(&in, 1, &out, 1), c.expected) << c.host << " " << c.in;
    Vst::BusInfo bus{};
    ASSERT_EQ(inst->Component()->getBusInfo(Vst::kAudio, Vst::kInput, 0, &bus), kResultTrue);
    // On success the input bus takes the channel count of the requested input; on refusal it keeps
    // its stereo default of 2 channels.
    EXPECT_EQ(bus.channelCount, c.expected == kResultOk ? Vst::SpeakerArr::getChannelCount(c.in) : 2)
        << c.host << " " << c.in;
    ASSERT_EQ(inst->Component()->getBusInfo(Vst::kAudio, Vst::kOutput, 0, &bus), kResultTrue);
    EXPECT_EQ(bus.channelCount, c.channels) << c.host << " " << c.out;
  }
  auto inst = CreateInitialised();
  Vst::SpeakerArrangement stereo = kStereo;
  // Two input arrangements are refused because the processor has only one bus each way.
  EXPECT_EQ(inst->Processor()->setBusArrangements(&stereo, 2, &stereo, 1), kResultFalse) << "one bus each way";
  EXPECT_EQ(inst->Processor()->setBusArrangements(nullptr, 1, &stereo, 1), codes.invalidArgument);
  // A negative count is a bad argument, not just a mismatch.
  EXPECT_EQ(inst->Processor()->setBusArrangements(&stereo, -1, &stereo, 1), codes.invalidArgument);
}

TEST_P(InstanceTest, ParameterInformation) {
  auto inst = CreateInitialised();
  Vst::IEditController& c = *inst->Controller();
  // 20 ordinary parameters plus the bypass.
  ASSERT_EQ(c.getParameterCount(), 21);

  std::vector<Vst::ParamID> ids;
  for (int32 i = 0; i < 21; ++i) {
    Vst::ParameterInfo info{};
    ASSERT_EQ(c.getParameterInfo(i, &info), kResultTrue) << i;
    ids.push_back(info.id);
    EXPECT_EQ(info.unitId, Vst::kRootUnitId);
  }
  // Each of the first 20 IDs equals its index.
  for (Vst::ParamID i = 0; i < 20; ++i) EXPECT_EQ(ids[i], i);
  EXPECT_EQ(ids[20], kBypassId);

  using PI = Vst::ParameterInfo;
  // Ratio has stepCount 4, so its five list items sit at normalised 0, 0.25, 0.5, 0.75 and 1.
  // Indexes 17 and 20 share a title, but only index 20 carries kIsBypass.
  struct Case {
    int32 index;
    const char16_t* title;
    const char16_t* units;
    int32 stepCount;
    double defaultNormalized;
    int32 flags;
  } cases[] = {
      {0, u"input", u"dB", 0, 0.6, PI::kCanAutomate},
      {2, u"ratio", u"", 4, 0.0, PI::kCanAutomate | PI::kIsList},
      {3, u"attack", u"", 0, 1.0 / 3.0, PI::kCanAutomate},
      {6, u"analog", u"", 1, 1.0, PI::kCanAutomate},
      {8, u"target GR", u"dB", 0, 0.75, PI::kCanAutomate},
      {16, u"auto gain target", u"", 3, 0.0, PI::kCanAutomate | PI::kIsList},
      {17, u"Bypass", u"", 1, 0.0, PI::kCanAutomate},
      {19, u"Dry/Wet", u"%", 0, 1.0, PI::kCanAutomate},
      {20, u"Bypass", u"", 1, 0.0, PI::kCanAutomate | PI::kIsBypass},
  };
  for (const auto& k : cases) {
    Vst::ParameterInfo info{};
    ASSERT_EQ(c.getParameterInfo(k.index, &info), kResultTrue);
    EXPECT_EQ(std::u16string(info.title), k.title) << k.index;
    EXPECT_EQ(std::u16string(info.units), k.units) << k.index;
    EXPECT_EQ(info.stepCount, k.stepCount) << k.index;
    // Defaults are compared within 1e-12, since values such as 1/3 and 0.6 have no exact binary
    // form.
    EXPECT_NEAR(info.defaultNormalizedValue, k.defaultNormalized, 1e-12) << k.index;
    EXPECT_EQ(info.flags, k.flags) << k.index;
  }
}

TEST_P(InstanceTest, DisplayTextsThroughTheParameterModel) {
  auto inst = CreateInitialised();
  Vst::IEditController& c = *inst->Controller();
  struct Case {
    Vst::ParamID id;
    const char* text;
  } defaults[] = {
      {kInput, "-24.0"},        {kRatio, "4"},           {kAnalog, "on"},  {kTargetGR, "-5.0"},
      {kAutoGainTarget, "0VU"}, {kOversampling, "Auto"}, {kDryWet, "100"}, {kBypassId, "off"},
  };
  // Each default normalised value read back from the controller is turned into text; for input,
  // 0.6 maps to -60 + 0.6 × 60 = -24.0 dB.
  for (const auto& d : defaults) EXPECT_EQ(Text(c, d.id, c.getParamNormalized(d.id)), d.text) << d.id;

  struct ValueCase {
    Vst::ParamID id;
    double normalised;
    const char* text;
  } values[] = {
      {kInput, 0.0, "-60.0"}, {kInput, 1.0, "0.0"},   {kRatio, 0.5, "12"},    {kRatio, 1.0, "All"},
      {kAnalog, 0.0, "off"},  {kDryWet, 0.555, "55"}, {kBypassId, 1.0, "on"}, {kInput, 7.0, "0.0"},
  };
  // A value above 1 is clamped, so input at 7.0 reads 0.0 just as 1.0 does; ratio at 0.5 is item 2
  // of items 0 to 4.
  for (const auto& v : values) EXPECT_EQ(Text(c, v.id, v.normalised), v.text) << v.id << " " << v.normalised;

  struct ParseCase {
    Vst::ParamID id;
    const char16_t* text;
    double normalised;
  } parses[] = {
      {kInput, u"-12.34", (60.0 - 12.34) / 60.0},  // "input" does not snap to its step
      {kInput, u"5", 1.0},                         // clamped
      {kInput, u"abc", 1.0},                       // not a number: 0 dB
      {kRatio, u"8", 0.25},
      {kRatio, u"All", 1.0},
      {kRatio, u"9", 0.0},  // no such item
      {kAnalog, u"on", 1.0},
      {kAnalog, u"yes", 0.0},
      {kBypassId, u"on", 1.0},
      {kBypassId, u"0", 0.0},
  };
  // Input "-12.34" gives (60 - 12.34) / 60 ≈ 0.7943 with no snapping, and ratio "8" is item 1, so
  // 1/4 = 0.25.
  for (const auto& p : parses) {
    double n = -1.0;
    TChar text[128] = {};
    // At most 127 units are copied into the zeroed array, so the text always ends with a
    // terminator.
    std::u16string(p.text).copy(text, 127);
    ASSERT_EQ(c.getParamValueByString(p.id, text, &n), kResultOk) << p.id;
    EXPECT_NEAR(n, p.normalised, 1e-12) << p.id;
  }
}

TEST_P(InstanceTest, NormalisedAndPlainValues) {
  auto inst = CreateInitialised();
  Vst::IEditController& c = *inst->Controller();
  struct Case {
    Vst::ParamID id;
    double normalised;
    double plain;
  } cases[] = {
      {kInput, 0.0, -60.0}, {kInput, 1.0, 0.0},   {kInput, 0.6, -24.0},  {kRatio, 0.5, 2.0},
      {kRatio, 1.0, 4.0},   {kDryWet, 0.5, 50.0}, {kBypassId, 1.0, 1.0}, {kBypassId, 0.0, 0.0},
  };
  // Input is linear from -60 to 0 dB (0.6 gives -24), ratio's plain value is its item index (0.5 ×
  // 4 gives 2), and dry/wet is a percentage; each pair must convert both ways.
  for (const auto& k : cases) {
    EXPECT_NEAR(c.normalizedParamToPlain(k.id, k.normalised), k.plain, 1e-12) << k.id;
    EXPECT_NEAR(c.plainParamToNormalized(k.id, k.plain), k.normalised, 1e-12) << k.id;
  }
  // Out-of-range plain values are clamped, NaN is taken as nothing.
  EXPECT_DOUBLE_EQ(c.plainParamToNormalized(kInput, 100.0), 1.0);
  // A NaN normalised value counts as 0, the bottom of input's range.
  EXPECT_DOUBLE_EQ(c.normalizedParamToPlain(kInput, std::nan("")), -60.0);
}

TEST_P(InstanceTest, SetParamNormalizedStoresWithoutTellingTheHost) {
  auto inst = CreateInitialised();
  Vst::IEditController& c = *inst->Controller();
  ASSERT_EQ(c.setParamNormalized(kInput, 0.5), kResultOk);
  EXPECT_DOUBLE_EQ(c.getParamNormalized(kInput), 0.5);
  // 0.5 gives -60 + 0.5 × 60 = -30.0 dB.
  EXPECT_EQ(Text(c, kInput, c.getParamNormalized(kInput)), "-30.0");
  // Snapped to the step of a list, clamped when out of range.
  ASSERT_EQ(c.setParamNormalized(kRatio, 0.3), kResultOk);
  // 0.3 × 4 = 1.2 rounds to item 1, which is stored as 0.25.
  EXPECT_DOUBLE_EQ(c.getParamNormalized(kRatio), 0.25);
  ASSERT_EQ(c.setParamNormalized(kDryWet, 1.7), kResultOk);
  // 1.7 is above the range and is stored as 1.0.
  EXPECT_DOUBLE_EQ(c.getParamNormalized(kDryWet), 1.0);
  ASSERT_EQ(c.setParamNormalized(kBypassId, 1.0), kResultOk);
  EXPECT_DOUBLE_EQ(c.getParamNormalized(kBypassId), 1.0);
  // The change came from the host: nothing goes back to it.
  EXPECT_TRUE(handler.Records().empty());
}

TEST_P(InstanceTest, BadInputGetsErrorCodesNotCrashes) {
  auto inst = CreateInitialised();
  Vst::IComponent& comp = *inst->Component();
  Vst::IAudioProcessor& proc = *inst->Processor();
  Vst::IEditController& c = *inst->Controller();
  Vst::ParameterInfo info{};
  String128 text{};
  double value = 0.0;
  Vst::BusInfo bus{};
  Vst::SpeakerArrangement arr = 0;

  // Only indexes 0 to 20 exist; INT32_MIN covers the most negative index as well.
  for (int32 index : {-1, 21, 65536, INT32_MIN})
    EXPECT_EQ(c.getParameterInfo(index, &info), codes.invalidArgument) << index;
  EXPECT_EQ(c.getParameterInfo(0, nullptr), codes.invalidArgument);

  // For unknown IDs, including 20 and the neighbours of 65536, the calls returning tresult give
  // invalidArgument, and the calls returning double give 0.0 because they have no error code.
  for (Vst::ParamID id : {20u, 21u, 65535u, 65537u, 0xFFFFFFFFu}) {
    EXPECT_EQ(c.getParamStringByValue(id, 0.5, text), codes.invalidArgument) << id;
    EXPECT_EQ(c.getParamValueByString(id, text, &value), codes.invalidArgument) << id;
    EXPECT_EQ(c.setParamNormalized(id, 0.5), codes.invalidArgument) << id;
    EXPECT_EQ(c.getParamNormalized(id), 0.0) << id;
    EXPECT_EQ(c.normalizedParamToPlain(id, 0.5), 0.0) << id;
    EXPECT_EQ(c.plainParamToNormalized(id, 0.5), 0.0) << id;
  }
  EXPECT_EQ(c.getParamStringByValue(kInput, 0.5, nullptr), codes.invalidArgument);
  // A NaN value cannot be shown as text, so it is refused.
  EXPECT_EQ(c.getParamStringByValue(kInput, std::nan(""), text), codes.invalidArgument);
  EXPECT_EQ(c.getParamValueByString(kInput, nullptr, &value), codes.invalidArgument);
  EXPECT_EQ(c.getParamValueByString(kInput, text, nullptr), codes.invalidArgument);
  EXPECT_EQ(c.setParamNormalized(kInput, std::nan("")), codes.invalidArgument);
  EXPECT_DOUBLE_EQ(c.getParamNormalized(kInput), 0.6) << "a refused value leaves the parameter alone";

  EXPECT_EQ(comp.getBusInfo(Vst::kAudio, Vst::kInput, 0, nullptr), codes.invalidArgument);
  // Only audio bus 0 exists, so event buses, index 1 or -1 and direction 2 are all invalid
  // arguments.
  EXPECT_EQ(comp.getBusInfo(Vst::kAudio, Vst::kInput, 1, &bus), codes.invalidArgument);
  EXPECT_EQ(comp.getBusInfo(Vst::kAudio, Vst::kInput, -1, &bus), codes.invalidArgument);
  EXPECT_EQ(comp.getBusInfo(Vst::kEvent, Vst::kInput, 0, &bus), codes.invalidArgument);
  EXPECT_EQ(comp.getBusInfo(Vst::kAudio, 2, 0, &bus), codes.invalidArgument);
  EXPECT_EQ(comp.activateBus(Vst::kAudio, Vst::kOutput, 1, 1), codes.invalidArgument);
  EXPECT_EQ(comp.activateBus(Vst::kEvent, Vst::kInput, 0, 1), codes.invalidArgument);
  EXPECT_EQ(proc.getBusArrangement(Vst::kOutput, 0, nullptr), codes.invalidArgument);
  EXPECT_EQ(proc.getBusArrangement(Vst::kOutput, 1, &arr), codes.invalidArgument);
  EXPECT_EQ(proc.getBusArrangement(5, 0, &arr), codes.invalidArgument);
  EXPECT_EQ(proc.setupProcessing(nullptr), codes.invalidArgument);
  EXPECT_EQ(proc.process(nullptr), codes.invalidArgument);

  // ProcessSetup fields are, in order, process mode, sample size, maximum block size and sample
  // rate; each case zeroes or breaks one of them.
  Vst::ProcessSetup bad{Vst::kRealtime, Vst::kSample32, 0, 48000.0};
  EXPECT_EQ(proc.setupProcessing(&bad), codes.invalidArgument) << "no block size";
  bad = {Vst::kRealtime, Vst::kSample32, 512, 0.0};
  EXPECT_EQ(proc.setupProcessing(&bad), codes.invalidArgument) << "no sample rate";
  bad = {Vst::kRealtime, 3, 512, 48000.0};
  EXPECT_EQ(proc.setupProcessing(&bad), codes.invalidArgument) << "unknown sample size";

  // A single-component effect names no separate controller class and leaves the buffer alone.
  TUID controllerCid;
  // The 0x5A fill lets the loop below see whether any byte was written.
  std::memset(controllerCid, 0x5A, sizeof controllerCid);
  EXPECT_EQ(comp.getControllerClassId(controllerCid), codes.notImplemented);
  for (char b : controllerCid) EXPECT_EQ(b, 0x5A);
}

// Every code that differs between the platforms, as the module's platform writes it: HRESULTs from
// the Windows module, small integers from the macOS one.
TEST_P(InstanceTest, ErrorCodesAreThoseOfTheModulesPlatform) {
  const bool com = GetParam().Com();
  EXPECT_EQ(codes.noInterface, com ? static_cast<tresult>(0x80004002u) : -1);
  EXPECT_EQ(codes.invalidArgument, com ? static_cast<tresult>(0x80070057u) : 2);
  EXPECT_EQ(codes.notImplemented, com ? static_cast<tresult>(0x80004001u) : 3);

  // The instance stays uninitialised; none of the calls below needs initialisation to give its
  // error.
  auto component = CreateRaw();
  auto processor = component.Query<Vst::IAudioProcessor>();
  ASSERT_TRUE(processor);
  TUID buffer{};
  Vst::RoutingInfo in{}, out{};
  struct Case {
    const char* call;
    tresult result;
    tresult expected;
  } cases[] = {
      {"queryInterface(IPlugView)",
       [&] {
         void* obj = nullptr;
         return component->queryInterface(GetParam().Iid(IPlugView::iid), &obj);
       }(),
       codes.noInterface},
      {"initialize(null)", component->initialize(nullptr), codes.invalidArgument},
      {"process(null)", processor->process(nullptr), codes.invalidArgument},
      {"getControllerClassId", component->getControllerClassId(buffer), codes.notImplemented},
      {"setIoMode", component->setIoMode(Vst::kSimple), codes.notImplemented},
      {"getRoutingInfo", component->getRoutingInfo(&in, &out), codes.notImplemented},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.call;
}

// The object answers its interfaces in the module's byte order only: the Windows module refuses a
// non-COM IComponent ID, the macOS module a COM-ordered one, each with its own code.
TEST_P(InstanceTest, InterfacesAnswerInTheModulesOrderOnly) {
  const ModuleUnderTest& m = GetParam();
  auto component = CreateRaw();
  ASSERT_TRUE(component);
  for (const FUID* iid :
       {&Steinberg::IPluginBase::iid, &Vst::IComponent::iid, &Vst::IAudioProcessor::iid, &Vst::IEditController::iid,
        &Vst::IProcessContextRequirements::iid, &IPresetAccess::iid, &IMeterAccess::iid}) {
    void* obj = nullptr;
    // Each successful query adds a reference, which is released at once so the final count check
    // sees only the test's own.
    ASSERT_EQ(component->queryInterface(m.Iid(*iid), &obj), kResultOk);
    ASSERT_NE(obj, nullptr);
    static_cast<FUnknown*>(obj)->release();
    obj = reinterpret_cast<void*>(0x1);
    // The same ID in the other order is refused, and the out-pointer is cleared.
    EXPECT_EQ(component->queryInterface(m.ForeignIid(*iid), &obj), codes.noInterface);
    EXPECT_EQ(obj, nullptr);
  }
  // FUnknown's 16 bytes read the same in both orders.
  void* obj = nullptr;
  ASSERT_EQ(component->queryInterface(m.ForeignIid(FUnknown::iid), &obj), kResultOk);
  static_cast<FUnknown*>(obj)->release();
  // One reference left: the test's.
  EXPECT_EQ(component->addRef(), 2u);
  EXPECT_EQ(component->release(), 1u);
}

// The module asks its host context for the application interface in its own order: a host that
// speaks the other platform's order is not recognised, and the instance stays unidentified.
TEST_P(InstanceTest, AsksItsHostInItsOwnOrder) {
  const ModuleUnderTest& m = GetParam();
  // The other platform's conventions, used for the second case.
  const Conventions& foreign = m.Com() ? kNonComConventions : kComConventions;
  struct Case {
    const char* what;
    const Conventions* hostSpeaks;
    Steinberg::uint32 referencesHeld;  // on the host application, while initialised
    tresult monoInStereoOut;           // Ardour gets any arrangement, an unknown host only the configured ones
  } cases[] = {
      {"host in the module's conventions", &codes, 2, kResultOk},
      {"host in the other platform's conventions", &foreign, 1, kResultFalse},
  };
  for (const auto& c : cases) {
    // Both hosts give the same name; they differ only in the order they answer in.
    TestHostApplication ardour("Ardour 7.3", *c.hostSpeaks);
    auto component = CreateRaw();
    // Initialisation succeeds either way; only whether the application is recognised changes.
    ASSERT_EQ(component->initialize(&ardour), kResultOk) << c.what;
    // A recognised application is kept with one extra reference, while a foreign one is not kept
    // at all.
    EXPECT_EQ(ardour.RefCount(), c.referencesHeld) << c.what;
    auto processor = component.Query<Vst::IAudioProcessor>();
    ASSERT_TRUE(processor);
    Vst::SpeakerArrangement in = Vst::SpeakerArr::kMono, out = Vst::SpeakerArr::kStereo;
    // Mono in with stereo out is accepted only when the host is identified by name, as in the bus
    // arrangement cases.
    EXPECT_EQ(processor->setBusArrangements(&in, 1, &out, 1), c.monoInStereoOut) << c.what;
    // The query's reference is dropped before terminating.
    processor.Reset();
    EXPECT_EQ(component->terminate(), kResultOk);
    // After terminate only the test's own reference remains, in both cases.
    EXPECT_EQ(ardour.RefCount(), 1u) << c.what;
  }
}

// What Ardour's scanner does: deactivate an instance it never activated, then flush.
TEST_P(InstanceTest, ScannerSequenceIsTolerated) {
  auto inst = CreateInitialised("Ardour 7.3");
  Vst::IAudioProcessor& proc = *inst->Processor();
  // Stopping processing and deactivating when neither was ever started return a code other than
  // kResultOk; the test only needs them not to succeed and not to crash.
  EXPECT_NE(proc.setProcessing(0), kResultOk);
  EXPECT_NE(inst->Component()->setActive(0), kResultOk);

  Vst::ProcessData flush{};
  flush.symbolicSampleSize = Vst::kSample32;
  // A process call with no samples and no buses returns OK.
  EXPECT_EQ(proc.process(&flush), kResultOk);
  Vst::AudioBusBuffers noChannels[1] = {};
  flush.numInputs = flush.numOutputs = 1;
  // One bus each way with no channels and 64 samples, so there are no buffers to read or write.
  flush.inputs = flush.outputs = noChannels;
  flush.numSamples = 64;
  EXPECT_EQ(proc.process(&flush), kResultOk);
}

TEST_P(InstanceTest, BypassedProcessingPassesAudioAndAppliesAutomation) {
  auto inst = CreateInitialised();
  Vst::IComponent& comp = *inst->Component();
  Vst::IAudioProcessor& proc = *inst->Processor();
  // 256 samples per block at 44.1 kHz, in 32-bit samples.
  Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 256, 44100.0};
  ASSERT_EQ(proc.setupProcessing(&setup), kResultOk);
  ASSERT_EQ(comp.setActive(1), kResultOk);
  EXPECT_EQ(comp.setActive(1), kResultFalse) << "already active";
  EXPECT_EQ(proc.setupProcessing(&setup), kResultFalse) << "only while inactive";
  ASSERT_EQ(proc.setProcessing(1), kResultOk);

  constexpr int kFrames = 64;
  // Outputs start at 9, so any sample left unwritten shows up in the comparison.
  std::vector<float> inL(kFrames), inR(kFrames), outL(kFrames, 9.f), outR(kFrames, 9.f);
  for (int i = 0; i < kFrames; ++i) {
    // The two channels ramp with opposite signs, so a swapped or mixed channel would show.
    inL[static_cast<size_t>(i)] = 0.01f * static_cast<float>(i);
    inR[static_cast<size_t>(i)] = -0.01f * static_cast<float>(i);
  }
  float* inPtrs[2] = {inL.data(), inR.data()};
  float* outPtrs[2] = {outL.data(), outR.data()};
  Vst::AudioBusBuffers in{};
  in.numChannels = 2;
  in.channelBuffers32 = inPtrs;
  Vst::AudioBusBuffers out{};
  out.numChannels = 2;
  out.channelBuffers32 = outPtrs;

  vorlak::test::ParameterChanges changes{codes};
  // Input moves to 0.1 at sample 0 and to 0.25 at sample 40, and bypass turns on at sample 0 of
  // the same block.
  changes.Add(kInput, 0, 0.1).Add(kInput, 40, 0.25).Add(kBypassId, 0, 1.0);
  Vst::ProcessData data{};
  data.processMode = Vst::kRealtime;
  data.symbolicSampleSize = Vst::kSample32;
  data.numSamples = kFrames;
  data.numInputs = data.numOutputs = 1;
  data.inputs = &in;
  data.outputs = &out;
  data.inputParameterChanges = &changes;
  ASSERT_EQ(proc.process(&data), kResultOk);
  // The framework bypass arrived in this very block: the audio passes through untouched.
  EXPECT_EQ(outL, inL);
  EXPECT_EQ(outR, inR);
  // The block takes each parameter's last point.
  EXPECT_DOUBLE_EQ(inst->Controller()->getParamNormalized(kInput), 0.25);
  EXPECT_DOUBLE_EQ(inst->Controller()->getParamNormalized(kBypassId), 1.0);

  // In place, as Ardour often processes: the samples stay as they are.
  data.inputParameterChanges = nullptr;
  // The output buffers are now the input buffers.
  data.outputs = &in;
  const std::vector<float> before = inL;
  ASSERT_EQ(proc.process(&data), kResultOk);
  EXPECT_EQ(inL, before);

  // An output channel without an input channel is silenced and flagged so.
  in.numChannels = 1;
  data.outputs = &out;
  ASSERT_EQ(proc.process(&data), kResultOk);
  EXPECT_EQ(outR, std::vector<float>(kFrames, 0.f));
  // silenceFlags is a per-channel bit mask, and 2 sets the bit of channel 1, the right channel.
  EXPECT_EQ(out.silenceFlags, 2u);

  // Processing stops before deactivation, the reverse of the start-up order.
  EXPECT_EQ(proc.setProcessing(0), kResultOk);
  EXPECT_EQ(comp.setActive(0), kResultOk);
}

// Each test is named after its module's profile string.
INSTANTIATE_TEST_SUITE_P(BothProfiles, InstanceTest, ::testing::ValuesIn(vorlak::moduletest::Modules()),
                         [](const auto& info) { return std::string(info.param.profile); });

}  // namespace
