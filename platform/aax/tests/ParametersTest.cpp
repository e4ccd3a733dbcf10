// Parameters and set-by-identifier: clamping, snapping, refusals, and the change counter that
// tells a host when to compare chunks.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "platform/aax/AAX.h"
#include "platform/aax/RecordingServices.h"

namespace {

using vorlak::aaxhost::RecordingController;

// kNaN never equals anything, itself included, so it marks a value that was never written.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A continuous, automatable parameter named "name <id>" with 128 steps and no display, defaulting
// to 0.5 unless given another value.
std::unique_ptr<AAX_CParameter> Continuous(const char* id, double defaultValue = 0.5) {
  return std::make_unique<AAX_CParameter>(id, std::string("name ") + id, defaultValue, 128,
                                          AAX_eParameterType_Continuous, true, nullptr);
}

// A discrete, automatable parameter with the given step count and no display, defaulting to 0.0.
std::unique_ptr<AAX_CParameter> Discrete(const char* id, std::int32_t steps, double defaultValue = 0.0) {
  return std::make_unique<AAX_CParameter>(id, std::string("name ") + id, defaultValue, steps,
                                          AAX_eParameterType_Discrete, true, nullptr);
}

// An effect with the bypass and two parameters of its own, added when the host initialises it.
class TestEffect final : public AAX_CEffectParameters {
 public:
  // Counts EffectInit calls, so a test can check that Initialize runs it exactly once.
  int initCalls = 0;

 protected:
  AAX_Result EffectInit() override {
    ++initCalls;
    // The order fixes the indices the tests rely on: the bypass at 0, "1" at 1 and "2" at 2. ORing
    // the results keeps any failure nonzero, but two different errors merge into a code that is
    // neither.
    AAX_Result err = ParameterManager().AddParameter(AAX_CreateMasterBypassParameter());
    err |= ParameterManager().AddParameter(Continuous("1"));
    // Four steps put the values of "2" at 0, 1/3, 2/3 and 1.
    err |= ParameterManager().AddParameter(Discrete("2", 4));
    return err;
  }
};

class EffectTest : public testing::Test {
 protected:
  // Every EffectTest starts from an effect initialised with the recording controller, and an
  // Initialize that fails stops the test here.
  void SetUp() override { ASSERT_EQ(effect.Initialize(&controller), AAX_SUCCESS); }
  std::int32_t Changes() const {
    // Starts at -1 so a count that was never written shows.
    std::int32_t n = -1;
    EXPECT_EQ(effect.GetNumberOfChanges(&n), AAX_SUCCESS);
    return n;
  }
  double Value(AAX_CParamID id) const {
    // Starts at NaN, so a call that fails to write its out value matches no expected value.
    double v = kNaN;
    EXPECT_EQ(effect.GetParameterNormalizedValue(id, &v), AAX_SUCCESS);
    return v;
  }

  // Declared before effect, so the controller is built first and destroyed last and outlives the
  // effect holding its pointer.
  RecordingController controller;
  TestEffect effect;
};

// Stored values

struct StoreCase {
  const char* what;
  AAX_EParameterType type;
  std::int32_t steps;
  // start is given as the default, and the test checks it is also the first value.
  double start;
  double given;
  double stored;
  // Changed when the conformed value differs from the old one, Unchanged when they are equal, and
  // Refused for NaN, which leaves the value alone.
  AAX_ESetOutcome outcome;
};

class StoreTest : public testing::TestWithParam<StoreCase> {};

TEST_P(StoreTest, StoresTheConformedValue) {
  const StoreCase& c = GetParam();
  AAX_CParameter parameter("p", "p", c.start, c.steps, c.type, true, nullptr);
  ASSERT_EQ(parameter.NormalizedValue(), c.start);
  EXPECT_EQ(parameter.SetNormalizedValue(c.given), c.outcome);
  EXPECT_EQ(parameter.NormalizedValue(), c.stored);
  // The stored value is never negative zero, even when -0.0 is given.
  EXPECT_FALSE(std::signbit(parameter.NormalizedValue()));
}

// Names each instance by its what field, so every case needs a distinct name made only of letters,
// digits and underscores.
std::string StoreCaseName(const testing::TestParamInfo<StoreCase>& info) { return info.param.what; }

// Short aliases keep each table row on one line.
constexpr auto C = AAX_eParameterType_Continuous;
constexpr auto D = AAX_eParameterType_Discrete;
constexpr auto Changed = AAX_ESetOutcome::Changed;
constexpr auto Unchanged = AAX_ESetOutcome::Unchanged;
constexpr auto Refused = AAX_ESetOutcome::Refused;

INSTANTIATE_TEST_SUITE_P(Values, StoreTest,
                         testing::Values(StoreCase{"InRange", C, 128, 0.0, 0.25, 0.25, Changed},
                                         StoreCase{"SameValue", C, 128, 0.25, 0.25, 0.25, Unchanged},
                                         StoreCase{"TinyStepIsAChange", C, 128, 0.25, 0.2500000001, 0.2500000001,
                                                   Changed},
                                         StoreCase{"BelowZeroClamps", C, 128, 0.5, -0.5, 0.0, Changed},
                                         StoreCase{"AboveOneClamps", C, 128, 0.5, 1.5, 1.0, Changed},
                                         StoreCase{"ClampedToWhatIsThere", C, 128, 1.0, 7.0, 1.0, Unchanged},
                                         StoreCase{"MinusInfinity", C, 128, 0.5, -kInf, 0.0, Changed},
                                         StoreCase{"PlusInfinity", C, 128, 0.5, kInf, 1.0, Changed},
                                         StoreCase{"NegativeZeroIsZero", C, 128, 0.0, -0.0, 0.0, Unchanged},
                                         StoreCase{"NaNRefused", C, 128, 0.5, kNaN, 0.5, Refused},
                                         StoreCase{"ContinuousNotSnapped", C, 2, 0.0, 0.3, 0.3, Changed},
                                         StoreCase{"OnOffLowStaysOff", D, 2, 0.0, 0.3, 0.0, Unchanged},
                                         StoreCase{"OnOffHalfIsOn", D, 2, 0.0, 0.5, 1.0, Changed},
                                         StoreCase{"OnOffHighIsOn", D, 2, 0.0, 0.7, 1.0, Changed},
                                         StoreCase{"OnOffAboveOneIsOn", D, 2, 0.0, 3.0, 1.0, Changed},
                                         StoreCase{"FiveStepsNearest", D, 5, 0.0, 0.6, 0.5, Changed},
                                         StoreCase{"FiveStepsHalfGoesUp", D, 5, 0.0, 0.125, 0.25, Changed},
                                         StoreCase{"FiveStepsJustBelowHalf", D, 5, 0.0, 0.124, 0.0, Unchanged},
                                         StoreCase{"DiscreteNaNRefused", D, 5, 0.5, kNaN, 0.5, Refused}),
                         StoreCaseName);

struct DefaultCase {
  const char* what;
  AAX_EParameterType type;
  std::int32_t steps;
  double given;
  double stored;
  // The step count the parameter answers after a count too small has been raised.
  std::int32_t stepsKept;
};

class DefaultTest : public testing::TestWithParam<DefaultCase> {};

TEST_P(DefaultTest, DefaultIsConformedAndIsTheFirstValue) {
  const DefaultCase& c = GetParam();
  AAX_CParameter parameter("p", "p", c.given, c.steps, c.type, false, nullptr);
  EXPECT_EQ(parameter.NormalizedDefaultValue(), c.stored);
  EXPECT_EQ(parameter.NormalizedValue(), c.stored);
  EXPECT_EQ(parameter.NumberOfSteps(), c.stepsKept);
}

// A NaN default becomes 0.0 instead of being refused. A discrete count below 2 becomes 2, so 0
// steps with a default of 0.6 snaps to 1.0, and a continuous count below 1 becomes 1 without
// snapping its default.
INSTANTIATE_TEST_SUITE_P(Defaults, DefaultTest,
                         testing::Values(DefaultCase{"InRange", C, 128, 0.75, 0.75, 128},
                                         DefaultCase{"Clamped", C, 128, 4.0, 1.0, 128},
                                         DefaultCase{"NaNIsBottom", C, 128, kNaN, 0.0, 128},
                                         DefaultCase{"Snapped", D, 2, 0.4, 0.0, 2},
                                         DefaultCase{"DiscreteHasTwoStepsAtLeast", D, 0, 0.6, 1.0, 2},
                                         DefaultCase{"ContinuousHasOneStepAtLeast", C, -3, 0.6, 0.6, 1}),
                         [](const auto& info) { return std::string(info.param.what); });

// The manager

TEST(ParameterManager, FindsByIndexAndIdentifierInOrder) {
  // Parameters keep the order they were added in: the bypass at index 0, then "1", "2" and "20".
  AAX_CParameterManager manager;
  ASSERT_EQ(manager.AddParameter(AAX_CreateMasterBypassParameter()), AAX_SUCCESS);
  for (const char* id : {"1", "2", "20"}) ASSERT_EQ(manager.AddParameter(Continuous(id)), AAX_SUCCESS);
  ASSERT_EQ(manager.NumParameters(), 4);
  EXPECT_EQ(manager.GetParameter(0)->Identifier(), "MasterBypassID");
  EXPECT_EQ(manager.GetParameter(3)->Identifier(), "20");
  EXPECT_EQ(manager.GetParameterIndex("2"), 2);
  EXPECT_EQ(manager.GetParameter("20"), manager.GetParameter(3));
  EXPECT_EQ(manager.GetParameter(4), nullptr);
  // Any index outside 0 to NumParameters-1, negatives included, gives null.
  EXPECT_EQ(manager.GetParameter(-1), nullptr);
  EXPECT_EQ(manager.GetParameter("21"), nullptr);
  EXPECT_EQ(manager.GetParameterIndex(nullptr), -1);
  // Identifiers are whole texts, compared exactly.
  EXPECT_EQ(manager.GetParameterIndex("2 "), -1);
  EXPECT_EQ(manager.GetParameterIndex("masterbypassid"), -1);
  EXPECT_EQ(manager.GetParameterIndex(""), -1);
}

TEST(ParameterManager, RefusesDuplicatesAndNull) {
  AAX_CParameterManager manager;
  ASSERT_EQ(manager.AddParameter(Continuous("1", 0.25)), AAX_SUCCESS);
  // A second parameter under an identifier already used is refused, and the first stays with its
  // 0.25 default. A null add is refused too, and neither refusal changes the count.
  EXPECT_EQ(manager.AddParameter(Continuous("1", 0.75)), AAX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_EQ(manager.AddParameter(nullptr), AAX_ERROR_NULL_OBJECT);
  ASSERT_EQ(manager.NumParameters(), 1);
  EXPECT_EQ(manager.GetParameter("1")->NormalizedValue(), 0.25);
}

TEST(ParameterManager, SetByIdentifierReportsTheOutcome) {
  AAX_CParameterManager manager;
  ASSERT_EQ(manager.AddParameter(Continuous("1", 0.5)), AAX_SUCCESS);
  AAX_ESetOutcome outcome = AAX_ESetOutcome::Refused;
  // The outcome pointer is optional; when one is given it receives Changed, Unchanged or Refused.
  EXPECT_EQ(manager.SetNormalizedValue("1", 0.75, &outcome), AAX_SUCCESS);
  EXPECT_EQ(outcome, AAX_ESetOutcome::Changed);
  EXPECT_EQ(manager.SetNormalizedValue("1", 0.75, &outcome), AAX_SUCCESS);
  EXPECT_EQ(outcome, AAX_ESetOutcome::Unchanged);
  // A NaN set still answers AAX_SUCCESS and only keeps 0.75, so the result alone does not show the
  // refusal.
  EXPECT_EQ(manager.SetNormalizedValue("1", kNaN), AAX_SUCCESS);
  EXPECT_EQ(manager.GetParameter("1")->NormalizedValue(), 0.75);
  outcome = AAX_ESetOutcome::Changed;
  // An unknown identifier answers an error without writing outcome, so whatever the caller put
  // there survives.
  EXPECT_EQ(manager.SetNormalizedValue("nope", 0.1, &outcome), AAX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_EQ(outcome, AAX_ESetOutcome::Changed) << "left alone for an unknown identifier";
  EXPECT_EQ(manager.SetNormalizedValue(nullptr, 0.1), AAX_ERROR_INVALID_PARAMETER_ID);
}

// The effect-parameters object

TEST_F(EffectTest, InitializeRunsTheEffectsOwnInitOnce) {
  EXPECT_EQ(effect.initCalls, 1);
  // Initialize keeps the controller pointer it was handed.
  EXPECT_EQ(effect.Controller(), &controller);
  std::int32_t count = 0;
  ASSERT_EQ(effect.GetNumberOfParameters(&count), AAX_SUCCESS);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(effect.GetParameter(0)->Identifier(), "MasterBypassID");
  // Index 3 is past the three parameters EffectInit added.
  EXPECT_EQ(effect.GetParameter(3), nullptr);
  EXPECT_EQ(Changes(), 0) << "adding parameters is no change to the state";
}

TEST_F(EffectTest, GetValueOfUnknownIdentifierOrIntoNothing) {
  double v = 0.125;
  // A failed lookup leaves the out value at its 0.125.
  EXPECT_EQ(effect.GetParameterNormalizedValue("3", &v), AAX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_EQ(v, 0.125);
  EXPECT_EQ(effect.GetParameterNormalizedValue("1", nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(effect.GetNumberOfParameters(nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(effect.GetNumberOfChanges(nullptr), AAX_ERROR_NULL_OBJECT);
}

struct SetStep {
  const char* id;
  double value;
  AAX_Result result;
  double stored;         // the value under id afterwards (unknown ids: not checked)
  std::int32_t changes;  // the counter afterwards
};

struct SetSequence {
  const char* what;
  std::vector<SetStep> steps;
};

// Joins the initialised fixture with a parameter, so each sequence runs on a fresh effect whose
// counter starts at 0.
class SetByIdentifierTest : public EffectTest, public testing::WithParamInterface<SetSequence> {};

// The counter rises by one only when a set stores a value different from the current one. Repeats,
// the default, values that clamp or snap to what is already there, NaN and unknown identifiers all
// leave it alone.
TEST_P(SetByIdentifierTest, CountsRealChangesOnly) {
  for (std::size_t i = 0; i < GetParam().steps.size(); ++i) {
    const SetStep& s = GetParam().steps[i];
    SCOPED_TRACE(testing::Message() << "step " << i << ": " << s.id << " = " << s.value);
    EXPECT_EQ(effect.SetParameterNormalizedValue(s.id, s.value), s.result);
    // Values are checked only on success, since an unknown identifier has none.
    if (s.result == AAX_SUCCESS) {
      EXPECT_EQ(Value(s.id), s.stored);
    }
    EXPECT_EQ(Changes(), s.changes);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, SetByIdentifierTest,
    testing::Values(
        SetSequence{"RepeatIsNoChange", {{"1", 0.75, 0, 0.75, 1}, {"1", 0.75, 0, 0.75, 1}, {"1", 0.5, 0, 0.5, 2}}},
        SetSequence{"DefaultIsNoChange", {{"1", 0.5, 0, 0.5, 0}, {"MasterBypassID", 0.0, 0, 0.0, 0}}},
        SetSequence{"ClampedRepeatIsNoChange", {{"1", 1.5, 0, 1.0, 1}, {"1", 9.0, 0, 1.0, 1}, {"1", -1.0, 0, 0.0, 2}}},
        SetSequence{"NaNChangesNothing", {{"1", kNaN, 0, 0.5, 0}, {"1", 0.25, 0, 0.25, 1}, {"1", kNaN, 0, 0.25, 1}}},
        SetSequence{"UnknownIdentifierChangesNothing",
                    {{"0", 0.1, AAX_ERROR_INVALID_PARAMETER_ID, 0, 0},
                     {"21", 0.1, AAX_ERROR_INVALID_PARAMETER_ID, 0, 0},
                     {"Bypass", 1.0, AAX_ERROR_INVALID_PARAMETER_ID, 0, 0},
                     {"", 1.0, AAX_ERROR_INVALID_PARAMETER_ID, 0, 0}}},
        SetSequence{"SnappedRepeatIsNoChange",
                    {{"2", 0.3, 0, 1.0 / 3.0, 1}, {"2", 0.4, 0, 1.0 / 3.0, 1}, {"2", 0.9, 0, 1.0, 2}}},
        SetSequence{"BypassTogglesCount",
                    {{"MasterBypassID", 1.0, 0, 1.0, 1},
                     {"MasterBypassID", 0.6, 0, 1.0, 1},
                     {"MasterBypassID", 0.2, 0, 0.0, 2}}}),
    [](const auto& info) { return std::string(info.param.what); });

// Both set paths treat a null identifier like an unknown one, and nothing reaches the controller.
TEST_F(EffectTest, NullIdentifierIsUnknown) {
  EXPECT_EQ(effect.SetParameterNormalizedValue(nullptr, 0.5), AAX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_EQ(effect.UpdateParameterNormalizedValue(nullptr, 0.5), AAX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_TRUE(controller.ParameterSets().empty());
}

// After every accepted set, changed or not, the effect tells the controller the value as stored,
// conformed by clamping or snapping. NaN and unknown identifiers tell it nothing.
TEST_F(EffectTest, HostHearsEveryStoredValueAsStored) {
  effect.SetParameterNormalizedValue("1", 0.75);
  effect.SetParameterNormalizedValue("1", 0.75);  // unchanged, still told
  effect.SetParameterNormalizedValue("1", 2.0);   // told the clamped value
  effect.SetParameterNormalizedValue("2", 0.4);   // told the step it went to
  effect.SetParameterNormalizedValue("1", kNaN);  // nothing stored, nothing told
  effect.SetParameterNormalizedValue("9", 0.1);   // unknown, nothing told
  const std::vector<std::pair<std::string, double>> expected = {{"1", 0.75}, {"1", 0.75}, {"1", 1.0}, {"2", 1.0 / 3.0}};
  EXPECT_EQ(controller.ParameterSets(), expected);
}

// UpdateParameterNormalizedValue stores and counts like a set but never tells the controller. Only
// the first 0.25 is a change, so the counter ends at 1.
TEST_F(EffectTest, HostUpdatesCountButAreNotEchoed) {
  EXPECT_EQ(effect.UpdateParameterNormalizedValue("1", 0.25), AAX_SUCCESS);
  EXPECT_EQ(effect.UpdateParameterNormalizedValue("1", 0.25), AAX_SUCCESS);
  EXPECT_EQ(effect.UpdateParameterNormalizedValue("1", kNaN), AAX_SUCCESS);
  EXPECT_EQ(effect.UpdateParameterNormalizedValue("x", 0.25), AAX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_EQ(Value("1"), 0.25);
  EXPECT_EQ(Changes(), 1);
  EXPECT_TRUE(controller.ParameterSets().empty());
}

// IncrementChangeCounter adds one whether or not a value changed, and ChangeCounter reads the same
// count that GetNumberOfChanges answers.
TEST_F(EffectTest, ExplicitIncrementAddsOne) {
  effect.SetParameterNormalizedValue("1", 0.5);  // the default: no change
  effect.IncrementChangeCounter();
  EXPECT_EQ(Changes(), 1);
  effect.IncrementChangeCounter();
  EXPECT_EQ(effect.ChangeCounter(), 2);
}

// With a null controller, sets still store and count, with no one to tell.
TEST(EffectWithoutController, SetByIdentifierStillStores) {
  TestEffect effect;
  ASSERT_EQ(effect.Initialize(nullptr), AAX_SUCCESS);
  EXPECT_EQ(effect.SetParameterNormalizedValue("1", 0.125), AAX_SUCCESS);
  EXPECT_EQ(effect.ParameterManager().GetParameter("1")->NormalizedValue(), 0.125);
  EXPECT_EQ(effect.ChangeCounter(), 1);
}

TEST_F(EffectTest, HostHearsEachValueOnTheThreadThatSetIt) {
  effect.SetParameterNormalizedValue("1", 0.75);
  std::thread other([this] { effect.SetParameterNormalizedValue("2", 1.0); });
  // The id is read before join, because a joined std::thread answers the default id from get_id.
  const std::thread::id otherId = other.get_id();
  other.join();
  EXPECT_EQ(controller.ParameterSetThreads(), (std::vector<std::thread::id>{std::this_thread::get_id(), otherId}));
  // Clear empties the records, so every view of them is empty afterwards.
  controller.Clear();
  EXPECT_TRUE(controller.ParameterSets().empty());
  EXPECT_TRUE(controller.ParameterSetThreads().empty());
}

struct StemCase {
  const char* what;
  AAX_EStemFormat input;
  AAX_EStemFormat output;
};

class ControllerStemTest : public testing::TestWithParam<StemCase> {};

TEST_P(ControllerStemTest, AnswersTheStemFormatsItWasMadeWith) {
  const RecordingController controller(44100.0, GetParam().input, GetParam().output);
  // The getters are const members, so they answer through a const interface reference.
  const AAX_IController& host = controller;
  AAX_EStemFormat input = AAX_eStemFormat_None;
  AAX_EStemFormat output = AAX_eStemFormat_None;
  double rate = 0.0;
  EXPECT_EQ(host.GetInputStemFormat(&input), AAX_SUCCESS);
  EXPECT_EQ(host.GetOutputStemFormat(&output), AAX_SUCCESS);
  EXPECT_EQ(host.GetSampleRate(&rate), AAX_SUCCESS);
  EXPECT_EQ(input, GetParam().input);
  EXPECT_EQ(output, GetParam().output);
  EXPECT_EQ(rate, 44100.0);
  // A null out pointer answers AAX_ERROR_NULL_OBJECT and writes nothing.
  EXPECT_EQ(host.GetInputStemFormat(nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(host.GetOutputStemFormat(nullptr), AAX_ERROR_NULL_OBJECT);
}

INSTANTIATE_TEST_SUITE_P(Formats, ControllerStemTest,
                         testing::Values(StemCase{"Mono", AAX_eStemFormat_Mono, AAX_eStemFormat_Mono},
                                         StemCase{"Stereo", AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo},
                                         StemCase{"MonoToStereo", AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo},
                                         StemCase{"None", AAX_eStemFormat_None, AAX_eStemFormat_None}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(RecordingControllerDefaults, StereoAt48k) {
  // With no arguments the controller answers stereo in, stereo out and 48000 Hz.
  const RecordingController controller;
  AAX_EStemFormat input = AAX_eStemFormat_None;
  AAX_EStemFormat output = AAX_eStemFormat_None;
  double rate = 0.0;
  controller.GetInputStemFormat(&input);
  controller.GetOutputStemFormat(&output);
  controller.GetSampleRate(&rate);
  EXPECT_EQ(input, AAX_eStemFormat_Stereo);
  EXPECT_EQ(output, AAX_eStemFormat_Stereo);
  EXPECT_EQ(rate, 48000.0);
}

// The base class answers success for a notification it does not act on and does not count it as a
// change.
TEST(EffectNotifications, IgnoredByDefault) {
  AAX_CEffectParameters effect;
  const char name[] = "Lead Vocal";
  EXPECT_EQ(effect.NotificationReceived(AAX_eNotificationEvent_TrackNameChanged, name, sizeof name), AAX_SUCCESS);
  EXPECT_EQ(effect.ChangeCounter(), 0);
}

}  // namespace
