// The AAX wrapper on a small plug-in: parameters as the host sees them, initialisation, the host's
// value changes and the plug-in's own changes going back to the host on the UI thread, the master
// bypass switch and the track name. The GUI object is AaxEditorTest.cpp's.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "AaxTestPlugin.h"
#include "platform/aax/RecordingServices.h"
#include "platform/loop/LoopPump.h"

namespace {

using vorlak::aaxhost::RecordingController;
using vorlak::aaxtest::TestPlugin;

// NaN checks that an invalid host value leaves the parameter and the bypass state as they were.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class WrapperTest : public testing::Test {
 protected:
  // Every test starts from an initialised plug-in whose three initial hook calls are already
  // recorded.
  void SetUp() override { ASSERT_EQ(plugin.Initialize(&controller), AAX_SUCCESS); }

  const AAX_CParameter& HostParameter(const char* id) const {
    const AAX_CParameter* p = plugin.ParameterManager().GetParameter(id);
    EXPECT_NE(p, nullptr) << id;
    return *p;
  }
  std::string Text(const char* id, double normalised) const {
    std::string text = "<none>";
    HostParameter(id).ValueToText(normalised, &text);
    return text;
  }
  // Runs the UI thread's loop until the controller has heard `count` values, or a second passed.
  bool PumpUntilHostHeard(size_t count) {
    // This waits for a count rather than an identifier. It returns false after one second so
    // ASSERT_TRUE fails.
    return vorlak::loop::PumpUntil([&] { return controller.ParameterSets().size() >= count; },
                                   std::chrono::milliseconds(1000));
  }

  RecordingController controller;
  // Members are destroyed in reverse order, so the plug-in, which stops its timer in its
  // destructor, goes before the controller it reports to.
  TestPlugin plugin;
};

// Parameters as the host sees them.

TEST_F(WrapperTest, MasterBypassFirstThenOneParameterPerPluginParameter) {
  std::int32_t count = 0;
  ASSERT_EQ(plugin.GetNumberOfParameters(&count), AAX_SUCCESS);
  // Four host parameters: the master bypass plus the plug-in's three.
  ASSERT_EQ(count, 4);
  std::vector<std::string> identifiers;
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < count; ++i) {
    identifiers.push_back(plugin.GetParameter(i)->Identifier());
    names.push_back(plugin.GetParameter(i)->Name());
  }
  EXPECT_EQ(identifiers, (std::vector<std::string>{"MasterBypassID", "1", "2", "3"}));
  EXPECT_EQ(names, (std::vector<std::string>{"Master Bypass", "gain", "pull", "mode"}));
}

// texts pairs a normalised value with the text the host should show for it.
struct ShapeCase {
  const char* what;
  const char* id;
  AAX_EParameterType type;
  std::int32_t steps;
  double defaultValue;
  std::vector<std::pair<double, std::string>> texts;
};

class HostParameterShapeTest : public WrapperTest, public testing::WithParamInterface<ShapeCase> {};

// Freshly initialised, each parameter's current normalised value equals its default.
TEST_P(HostParameterShapeTest, TypeStepsDefaultAndTexts) {
  const ShapeCase& c = GetParam();
  const AAX_CParameter& p = HostParameter(c.id);
  EXPECT_EQ(p.Type(), c.type);
  EXPECT_EQ(p.NumberOfSteps(), c.steps);
  EXPECT_DOUBLE_EQ(p.NormalizedDefaultValue(), c.defaultValue);
  EXPECT_DOUBLE_EQ(p.NormalizedValue(), c.defaultValue);
  EXPECT_TRUE(p.IsAutomatable());
  for (const auto& [value, text] : c.texts) EXPECT_EQ(Text(c.id, value), text) << value;
}

INSTANTIATE_TEST_SUITE_P(
    Parameters, HostParameterShapeTest,
    testing::Values(
        ShapeCase{
            "MasterBypass", "MasterBypassID", AAX_eParameterType_Discrete, 2, 0.0, {{0.0, "bypass"}, {1.0, "on"}}},
        ShapeCase{"Number",
                  "1",
                  AAX_eParameterType_Continuous,
                  128,
                  0.5,
                  {{0.5, "0.0 dB"}, {0.0, "-10.0 dB"}, {1.0, "10.0 dB"}, {0.76, "5.2 dB"}}},
        ShapeCase{"Toggle", "2", AAX_eParameterType_Discrete, 2, 0.0, {{0.0, "off"}, {1.0, "on"}, {0.7, "on"}}},
        ShapeCase{"List", "3", AAX_eParameterType_Discrete, 3, 0.5, {{0.0, "a"}, {0.5, "b"}, {1.0, "c"}}}),
    [](const auto& info) { return std::string(info.param.what); });

struct IdentifierCase {
  const char* identifier;
  int index;
};

class IdentifierTest : public WrapperTest, public testing::WithParamInterface<IdentifierCase> {};

// Only the exact decimal text of index + 1 maps back to an index. Zero, out-of-range numbers,
// leading zeros, spaces, a sign, empty text, null and the master bypass identifier all give -1.
// Valid ones round-trip through ParamIdentifier.
TEST_P(IdentifierTest, ExactDecimalTextOfIndexPlusOne) {
  EXPECT_EQ(plugin.ParamIndexFromIdentifier(GetParam().identifier), GetParam().index);
  if (GetParam().index >= 0) {
    EXPECT_STREQ(plugin.ParamIdentifier(GetParam().index), GetParam().identifier);
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, IdentifierTest,
                         testing::Values(IdentifierCase{"1", 0}, IdentifierCase{"2", 1}, IdentifierCase{"3", 2},
                                         IdentifierCase{"0", -1}, IdentifierCase{"4", -1}, IdentifierCase{"01", -1},
                                         IdentifierCase{" 1", -1}, IdentifierCase{"1 ", -1}, IdentifierCase{"+1", -1},
                                         IdentifierCase{"", -1}, IdentifierCase{"MasterBypassID", -1},
                                         IdentifierCase{nullptr, -1}));

TEST_F(WrapperTest, IdentifiersOutsideTheListAreNull) {
  EXPECT_EQ(plugin.ParamIdentifier(-1), nullptr);
  // Index 3 is one past the last plug-in parameter, and -1 is before the first.
  EXPECT_EQ(plugin.ParamIdentifier(3), nullptr);
}

// Initialisation.

TEST_F(WrapperTest, InitialisationIdentifiesProToolsAndAppliesEveryParameterOnce) {
  EXPECT_EQ(plugin.GetHostKind(), iplug::HostKind::ProTools);
  // The host version stays 0 through initialisation.
  EXPECT_EQ(plugin.GetHostVersion(), 0);
  const auto hooks = plugin.Hooks();
  // Each parameter is applied once, in index order, with source Initial. That source keeps the
  // pull rule from moving gain.
  ASSERT_EQ(hooks.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(hooks[static_cast<size_t>(i)].index, i);
    EXPECT_EQ(hooks[static_cast<size_t>(i)].source, ParamChangeSource::Initial);
  }
  EXPECT_TRUE(plugin.IsInitialized());
  // Preparation runs exactly once during initialisation.
  EXPECT_EQ(plugin.preparations, 1);
  EXPECT_EQ(plugin.ProcessorSampleRate(), 48000.0);
  EXPECT_EQ(plugin.ProcessorBlockSize(), TestPlugin::kChainBlockFrames);
  EXPECT_TRUE(plugin.IsActive());
  EXPECT_EQ(plugin.InputChannels(), 2);
  EXPECT_EQ(plugin.OutputChannels(), 2);
}

TEST_F(WrapperTest, ASecondInitialisationChangesNothing) {
  plugin.ClearHooks();
  RecordingController other;
  // A second Initialize, even with another controller, still returns success. It applies no
  // parameters and prepares nothing again.
  EXPECT_EQ(plugin.Initialize(&other), AAX_SUCCESS);
  std::int32_t count = 0;
  plugin.GetNumberOfParameters(&count);
  EXPECT_EQ(count, 4);
  EXPECT_TRUE(plugin.Hooks().empty());
  EXPECT_EQ(plugin.preparations, 1);
}

TEST(WrapperIdentity, AHostAlreadyIdentifiedStaysAsItWas) {
  TestPlugin plugin;
  // A host kind set before initialisation is kept rather than replaced.
  plugin.IdentifyHost("REAPER", 0);
  RecordingController controller;
  ASSERT_EQ(plugin.Initialize(&controller), AAX_SUCCESS);
  EXPECT_EQ(plugin.GetHostKind(), iplug::HostKind::Reaper);
}

TEST(WrapperIdentity, UnidentifiedUntilTheHostInitialises) {
  TestPlugin plugin;
  // Before Initialize there is no host kind, and processing is not active.
  EXPECT_EQ(plugin.GetHostKind(), iplug::HostKind::Unidentified);
  EXPECT_FALSE(plugin.IsActive());
}

// The host's value changes.

struct HostChangeCase {
  const char* what;
  const char* id;
  double value;
  AAX_Result result;
  // Paired with index, plain is compared exactly against Value().
  int index;     // the parameter that should change, or -1
  double plain;  // its plain value afterwards
  bool hookRuns;
};

class HostChangeTest : public WrapperTest, public testing::WithParamInterface<HostChangeCase> {};

TEST_P(HostChangeTest, RoutedToTheParameterWithSourceHost) {
  const HostChangeCase& c = GetParam();
  plugin.ClearHooks();
  // The snapshot lets each case check that every parameter other than `index` kept its value.
  const std::vector<double> before = {plugin.GetParam(0)->Value(), plugin.GetParam(1)->Value(),
                                      plugin.GetParam(2)->Value()};
  EXPECT_EQ(plugin.UpdateParameterNormalizedValue(c.id, c.value), c.result);
  for (int i = 0; i < 3; ++i) {
    const double expected = i == c.index ? c.plain : before[static_cast<size_t>(i)];
    EXPECT_EQ(plugin.GetParam(i)->Value(), expected) << i;
  }
  const auto hooks = plugin.Hooks();
  if (c.hookRuns) {
    ASSERT_EQ(hooks.size(), 1u);
    EXPECT_EQ(hooks[0].index, c.index);
    EXPECT_EQ(hooks[0].source, ParamChangeSource::Host);
  } else {
    EXPECT_TRUE(hooks.empty());
  }
  // Host changes are the host's own: nothing is echoed back to it.
  EXPECT_TRUE(controller.ParameterSets().empty());
  EXPECT_FALSE(plugin.MasterBypassed());
}

// The gain range is -10 to 10: 0.75 → 5.0, 0.625 → 2.5, and 7.0 is clamped to 10. 0.5 equals the
// current 0 dB, so no hook runs. NaN still returns success but changes nothing. The list takes its
// nearest step, 0.1 → "a", from its default "b". Bad identifiers return
// AAX_ERROR_INVALID_PARAMETER_ID.
INSTANTIATE_TEST_SUITE_P(
    Changes, HostChangeTest,
    testing::Values(HostChangeCase{"Number", "1", 0.75, AAX_SUCCESS, 0, 5.0, true},
                    HostChangeCase{"NumberBetweenSteps", "1", 0.625, AAX_SUCCESS, 0, 2.5, true},
                    HostChangeCase{"NumberClamped", "1", 7.0, AAX_SUCCESS, 0, 10.0, true},
                    HostChangeCase{"SameValueRunsNothing", "1", 0.5, AAX_SUCCESS, 0, 0.0, false},
                    HostChangeCase{"NaNRunsNothing", "1", kNaN, AAX_SUCCESS, -1, 0.0, false},
                    HostChangeCase{"ListOnItsStep", "3", 1.0, AAX_SUCCESS, 2, 2.0, true},
                    HostChangeCase{"ListNearestStep", "3", 0.1, AAX_SUCCESS, 2, 0.0, true},
                    HostChangeCase{"UnknownIdentifier", "4", 1.0, AAX_ERROR_INVALID_PARAMETER_ID, -1, 0.0, false},
                    HostChangeCase{"IndexZeroIsNoIdentifier", "0", 1.0, AAX_ERROR_INVALID_PARAMETER_ID, -1, 0.0, false},
                    HostChangeCase{"LeadingZero", "01", 1.0, AAX_ERROR_INVALID_PARAMETER_ID, -1, 0.0, false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(WrapperTest, HostSideValueFollowsTheHostsChange) {
  // 0.9 is nearest the list's last step, so the stored plain value is 2 and the host reads back
  // 1.0, not 0.9.
  ASSERT_EQ(plugin.UpdateParameterNormalizedValue("3", 0.9), AAX_SUCCESS);
  double v = kNaN;
  ASSERT_EQ(plugin.GetParameterNormalizedValue("3", &v), AAX_SUCCESS);
  EXPECT_EQ(v, 1.0);
  EXPECT_EQ(plugin.GetParam(TestPlugin::kMode)->Value(), 2.0);
  EXPECT_EQ(plugin.ChangeCounter(), 1);
}

TEST_F(WrapperTest, MasterBypassSwitchesProcessingOnly) {
  plugin.ClearHooks();
  // 1.0 and 0.7 set the bypass on, NaN leaves it on, and 0.4 clears it.
  EXPECT_EQ(plugin.UpdateParameterNormalizedValue("MasterBypassID", 1.0), AAX_SUCCESS);
  EXPECT_TRUE(plugin.MasterBypassed());
  EXPECT_EQ(plugin.UpdateParameterNormalizedValue("MasterBypassID", 0.7), AAX_SUCCESS);
  EXPECT_TRUE(plugin.MasterBypassed());
  EXPECT_EQ(plugin.UpdateParameterNormalizedValue("MasterBypassID", kNaN), AAX_SUCCESS);
  EXPECT_TRUE(plugin.MasterBypassed());
  EXPECT_EQ(plugin.UpdateParameterNormalizedValue("MasterBypassID", 0.4), AAX_SUCCESS);
  EXPECT_FALSE(plugin.MasterBypassed());
  EXPECT_TRUE(plugin.Hooks().empty());
  // The bypass runs no hook and leaves every plug-in parameter at its default.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(plugin.GetParam(i)->Value(), plugin.GetParam(i)->defaultValue);
}

// The plug-in's own changes.

TEST_F(WrapperTest, PluginsOwnChangeFromAHostThreadReachesTheHostOnTheUiThread) {
  // Switching pull on runs the rule inside the hook on this host thread, so gain moves before join
  // returns.
  std::thread hostThread([&] { EXPECT_EQ(plugin.UpdateParameterNormalizedValue("2", 1.0), AAX_SUCCESS); });
  const std::thread::id hostThreadId = hostThread.get_id();
  hostThread.join();
  // The rule ran on the host's thread: "gain" is at its top already, the host not told yet.
  EXPECT_EQ(plugin.GetParam(TestPlugin::kGain)->Value(), 10.0);
  EXPECT_TRUE(controller.ParameterSets().empty());
  const auto hooks = plugin.Hooks();
  // Hooks 0 to 2 are from initialisation. Hook 3 is pull on the host thread. Hook 4 is gain, set
  // by the rule through SetNormalizedAndNotify with source Editor.
  ASSERT_GE(hooks.size(), 5u);
  EXPECT_EQ(hooks[3].index, TestPlugin::kPull);
  EXPECT_EQ(hooks[3].thread, hostThreadId);
  EXPECT_EQ(hooks[4].index, TestPlugin::kGain);
  EXPECT_EQ(hooks[4].source, ParamChangeSource::Editor);

  ASSERT_TRUE(PumpUntilHostHeard(1));
  // The host hears only the rule's change, gain at 1.0. The host's own pull change is not echoed
  // back.
  EXPECT_EQ(controller.ParameterSets(), (std::vector<std::pair<std::string, double>>{{"1", 1.0}}));
  EXPECT_EQ(controller.ParameterSetThreads(), std::vector<std::thread::id>{std::this_thread::get_id()});
  EXPECT_EQ(HostParameter("1").NormalizedValue(), 1.0);
}

TEST_F(WrapperTest, PluginsOwnChangeOnTheUiThreadIsToldAtOnce) {
  // The test body's thread is the UI thread here, so the report is recorded during the call with
  // no pumping needed.
  plugin.SetNormalizedAndNotify(TestPlugin::kMode, 0.0);
  EXPECT_EQ(controller.ParameterSets(), (std::vector<std::pair<std::string, double>>{{"3", 0.0}}));
  EXPECT_EQ(HostParameter("3").NormalizedValue(), 0.0);
}

TEST_F(WrapperTest, PluginsOwnChangeOnTheAudioThreadWaitsForTheUiThread) {
  std::thread audio([&] {
    // This scope marks the thread as the audio thread, so the report is deferred, as it is from
    // the processing callback.
    iplug::IPlugAPIBase::AudioThreadScope scope;
    plugin.SetNormalizedAndNotify(TestPlugin::kMode, 1.0);
  });
  audio.join();
  EXPECT_TRUE(controller.ParameterSets().empty());
  ASSERT_TRUE(PumpUntilHostHeard(1));
  EXPECT_EQ(controller.ParameterSets(), (std::vector<std::pair<std::string, double>>{{"3", 1.0}}));
  EXPECT_EQ(controller.ParameterSetThreads(), std::vector<std::thread::id>{std::this_thread::get_id()});
}

// The track name.

struct TrackNameCase {
  const char* what;
  std::vector<char> payload;
  // nullData passes a null pointer while keeping the payload's nonzero size.
  bool nullData;
  std::string name;
};

class TrackNameTest : public WrapperTest, public testing::WithParamInterface<TrackNameCase> {};

TEST_P(TrackNameTest, KeptFromTheNotification) {
  // Starting from "before" shows that each case replaces the name, even with an empty one.
  plugin.SetTrackName("before");
  const auto& payload = GetParam().payload;
  const void* data = GetParam().nullData ? nullptr : payload.data();
  EXPECT_EQ(plugin.NotificationReceived(AAX_eNotificationEvent_TrackNameChanged, data,
                                        static_cast<std::uint32_t>(payload.size())),
            AAX_SUCCESS);
  EXPECT_EQ(plugin.TrackName(), GetParam().name);
}

std::vector<char> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// The name ends at the first NUL, or at the payload's size when there is none. A null pointer
// gives an empty name even with a size of 7.
INSTANTIATE_TEST_SUITE_P(
    Payloads, TrackNameTest,
    testing::Values(TrackNameCase{"WithItsNul", Bytes(std::string("Lead Vocal\0", 11)), false, "Lead Vocal"},
                    TrackNameCase{"WithoutNul", Bytes("Bass"), false, "Bass"},
                    TrackNameCase{"EndsAtTheFirstNul", Bytes(std::string("Kick\0junk", 9)), false, "Kick"},
                    TrackNameCase{"Utf8", Bytes("Gesang \xC3\xA4"), false, "Gesang \xC3\xA4"},
                    TrackNameCase{"Empty", {}, false, ""}, TrackNameCase{"NullData", Bytes("ignored"), true, ""}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(WrapperTest, OtherNotificationsLeaveTheTrackName) {
  plugin.SetTrackName("Drums");
  const char text[] = "Other";
  // A notification of another kind returns success and leaves the name as it was.
  EXPECT_EQ(plugin.NotificationReceived(AAX_FourCC("AXxx"), text, sizeof text), AAX_SUCCESS);
  EXPECT_EQ(plugin.TrackName(), "Drums");
}

}  // namespace
