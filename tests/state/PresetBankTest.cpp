/*
 * Tests the plug-in's preset bank: the thirteen slots made at construction ("Empty" plus twelve
 * factory presets stored as raw blocks of 20 values), recall by index and by name, storing the
 * current state into a slot, and the preset makers. MakeVorlak builds the full plug-in.
 * RecordingPlugin, a four-parameter plug-in from the shared support code, logs the hooks a recall
 * runs, so tests can check their order. A recall is expected to run the parameter hooks, then
 * presetRecalled, then stateRestored, and to change nothing when a slot's read fails.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "StateTestSupport.h"
#include "core/ParamIndex.h"

using iplug::PresetSlot;
using iplug::StateBuffer;

namespace {

using statetest::Bytes;
using statetest::MakeVorlak;
using statetest::RawBlockOf;
using statetest::RecallSequence;
using statetest::RecordingPlugin;

// One factory preset: its name and its values in the parameter order listed above
// FactoryPresets().
struct FactoryPreset {
  const char* name;
  std::vector<double> values;  // all 20, in parameter order
};

// input, output, ratio, attack, release, comp. off, analog, hiss, target GR, auto GR, auto Att/Rel,
// input trim, output trim, link I/O, makeup gain, auto gain, auto gain target, Bypass, oversampling,
// Dry/Wet.
const std::vector<FactoryPreset>& FactoryPresets() {
  // A function-local static, so the table is built once, on first use, and shared by every test.
  static const std::vector<FactoryPreset> presets = {
      {"Kick Drum Auto", {-24, -24, 0, 7, 7, 0, 1, 1, -6, 1, 1, -4.183399, 0, 0, 1, 1, 3, 0, 0, 100}},
      {"Snare Drum Auto", {-24, -24, 0, 7, 7, 0, 1, 1, -6, 1, 1, 1.977463, 0, 0, 1, 1, 0, 0, 0, 100}},
      {"Drums Room Auto", {-24, -24, 4, 7, 7, 0, 1, 1, -20, 1, 1, -5.606972, 0, 0, 1, 1, 3, 0, 0, 100}},
      {"Drums Bus Auto", {-24, -24, 4, 7, 7, 0, 1, 1, -20, 1, 1, 0, 0, 0, 0, 1, 3, 0, 0, 55}},
      {"Bass Auto", {-24, -24, 1, 7, 7, 0, 1, 1, -6, 1, 1, -7.878265, 0, 0, 1, 1, 0, 0, 0, 100}},
      {"Vocals Auto", {-24, -24, 0, 7, 7, 0, 1, 1, -10, 1, 1, 0, 0, 0, 1, 1, 3, 0, 0, 100}},
      {"Kick Drum", {-40.840405, -4.810471, 0, 1, 7, 0, 1, 1, -6, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 100}},
      {"Snare Drum", {-34.355769, -7.944712, 0, 3, 7, 0, 1, 1, -6, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 100}},
      {"Drums Room", {-20.971154, -12.852692, 4, 1, 7, 0, 1, 1, -20, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 100}},
      {"Drums Bus", {-14.624991, -18.973057, 4, 7, 7, 0, 1, 1, -20, 0, 0, -6, 0, 0, 0, 0, 0, 0, 0, 55}},
      {"Bass", {-34.77498, -6.630842, 1, 4.101562, 7, 0, 1, 1, -6, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 100}},
      {"Vocals", {-33.823077, -8.202179, 0, 3, 5, 0, 1, 1, -10, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 100}},
  };
  return presets;
}

// The values after construction and after recalling "Empty", in the same parameter order.
const std::vector<double> kDefaults = {-24, -24, 0, 3, 5, 0, 1, 1, -5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100};

// Reads the current value of each of NParams() parameters, in index order, so the result compares
// directly against a preset's values.
std::vector<double> ValuesOf(const iplug::IPluginBase& plugin) {
  std::vector<double> v;
  for (int i = 0; i < plugin.NParams(); ++i) v.push_back(plugin.GetParam(i)->Value());
  return v;
}

// Slot 0 is "Empty" and factory preset i sits at slot i + 1, so "Bass Auto" (factory index 4) is
// slot 5. Indices 13 and -1 are out of range: they give an empty name and a null slot.
TEST(PresetBank, ThirteenSlotsAfterConstruction) {
  auto plugin = MakeVorlak();
  ASSERT_EQ(plugin->NPresets(), 13);
  EXPECT_EQ(plugin->CurrentPresetIdx(), 0);
  EXPECT_STREQ(plugin->PresetName(0), "Empty");
  for (size_t i = 0; i < FactoryPresets().size(); ++i)
    EXPECT_STREQ(plugin->PresetName(static_cast<int>(i) + 1), FactoryPresets()[i].name);
  for (int i = 0; i < 13; ++i) EXPECT_TRUE(plugin->GetPresetSlot(i)->initialised) << i;
  EXPECT_STREQ(plugin->PresetName(5), "Bass Auto");
  EXPECT_STREQ(plugin->PresetName(13), "");
  EXPECT_STREQ(plugin->PresetName(-1), "");
  EXPECT_EQ(plugin->GetPresetSlot(13), nullptr);
  EXPECT_EQ(ValuesOf(*plugin), kDefaults);
}

// 160 bytes is 20 doubles of 8 bytes each. The comparison against RawBlockOf is byte for byte, so
// the factory values are stored exactly, not rounded.
TEST(PresetBank, FactoryPresetsAreRawBlocksOfTheExactValues) {
  auto plugin = MakeVorlak();
  for (size_t i = 0; i < FactoryPresets().size(); ++i) {
    const PresetSlot* slot = plugin->GetPresetSlot(static_cast<int>(i) + 1);
    ASSERT_EQ(slot->data.Size(), 160) << FactoryPresets()[i].name;
    EXPECT_EQ(Bytes(slot->data), Bytes(RawBlockOf(FactoryPresets()[i].values))) << FactoryPresets()[i].name;
  }
}

TEST(PresetBank, EveryPresetRecallsWithItsValues) {
  auto plugin = MakeVorlak();
  for (size_t i = 0; i < FactoryPresets().size(); ++i) {
    const FactoryPreset& preset = FactoryPresets()[i];
    ASSERT_TRUE(plugin->RecallPreset(static_cast<int>(i) + 1)) << preset.name;
    EXPECT_EQ(plugin->CurrentPresetIdx(), static_cast<int>(i) + 1);
    const std::vector<double> values = ValuesOf(*plugin);
    // A stored value of at least 0.5 counts as on. "Drums Bus" has makeup gain 0 in the order
    // above, so its output of -18.973057 is checked. "Kick Drum" has it on, so its output is
    // skipped.
    const bool makeupGain = preset.values[ParamIndex::MakeupGain] >= 0.5;
    for (int p = 0; p < 20; ++p) {
      // With makeup gain on, the recall's own hooks compute "output" from "input".
      if (makeupGain && p == ParamIndex::Output) continue;
      EXPECT_EQ(values[static_cast<size_t>(p)], preset.values[static_cast<size_t>(p)])
          << preset.name << ", parameter " << p;
    }
  }
  // "Empty" brings back every default.
  ASSERT_TRUE(plugin->RecallPreset(0));
  EXPECT_EQ(ValuesOf(*plugin), kDefaults);
  EXPECT_EQ(plugin->CurrentPresetIdx(), 0);
}

// "Kick Drum" is factory index 6, so slot 7. Names differing in case, by a trailing space, as a
// prefix, empty, or null must all fail and leave the index and the values as they were.
TEST(PresetBank, RecallByNameIsExactAndCaseSensitive) {
  auto plugin = MakeVorlak();
  ASSERT_TRUE(plugin->RecallPresetByName("Kick Drum"));
  EXPECT_EQ(plugin->CurrentPresetIdx(), 7);
  EXPECT_EQ(plugin->GetParam(ParamIndex::Input)->Value(), -40.840405);
  EXPECT_EQ(plugin->GetParam(ParamIndex::Attack)->Value(), 1.0);

  const std::vector<double> before = ValuesOf(*plugin);
  for (const char* name : {"kick drum", "", "Kick Drum ", "Kick", static_cast<const char*>(nullptr)}) {
    EXPECT_FALSE(plugin->RecallPresetByName(name)) << (name ? name : "(null)");
    EXPECT_EQ(plugin->CurrentPresetIdx(), 7);
    EXPECT_EQ(ValuesOf(*plugin), before);
  }
  // Out-of-range indices, including both integer extremes, must fail without moving the current
  // preset.
  for (int index : {13, -1, INT_MAX, INT_MIN}) EXPECT_FALSE(plugin->RecallPreset(index)) << index;
  EXPECT_EQ(plugin->CurrentPresetIdx(), 7);
}

// MakePresetsFromState(nullptr, 1) fills slot 0, so "Loud" becomes slot 1. Clearing calls leaves
// only the recall's own hooks in the log. RecallSequence(4) gives the per-parameter hooks for four
// values.
TEST(PresetBank, RecallRunsTheParameterHooksThenPresetRecalledThenStateRestored) {
  RecordingPlugin rec(2);
  rec.MakePresetsFromState(nullptr, 1);
  rec.MakePreset("Loud", {-3.0, 2, 6.0, 0});
  rec.calls.clear();
  ASSERT_TRUE(rec.RecallPresetByName("Loud"));
  std::vector<RecordingPlugin::Call> expected = RecallSequence(4);
  expected.push_back({"presetRecalled"});
  expected.push_back({"stateRestored"});
  EXPECT_EQ(rec.calls, expected);
  EXPECT_EQ(rec.Values(), (std::vector<double>{-3, 2, 6, 0}));
  EXPECT_EQ(rec.CurrentPresetIdx(), 1);
}

// The two-value block is too short for four parameters. The recall must fail before any parameter
// changes: the index stays 0, the plug-in keeps its defaults {-24, 0, 3, 1}, and no hook runs.
TEST(PresetBank, ARecallWhoseReadFailsReportsFalseAndChangesNothing) {
  RecordingPlugin rec(2);
  rec.MakePresetsFromState(nullptr, 1);
  rec.MakePreset("Short", {-3.0, 2});  // a block that ends early
  rec.calls.clear();
  EXPECT_FALSE(rec.RecallPreset(1));
  EXPECT_EQ(rec.CurrentPresetIdx(), 0);
  EXPECT_EQ(rec.Values(), (std::vector<double>{-24, 0, 3, 1}));
  EXPECT_TRUE(rec.calls.empty());
}

// Slot 3 ("Drums Room Auto") is rewritten as a chunk: a 4-byte int32 length, then that many bytes
// of text starting with {"params":. Recalling the slot afterwards reads that chunk back, so Attack
// returns to 2.5.
TEST(PresetBank, StoreStateInCurrentPresetRewritesTheSlotAsAJsonChunk) {
  auto plugin = MakeVorlak();
  ASSERT_TRUE(plugin->RecallPreset(3));
  plugin->GetParam(ParamIndex::Attack)->Set(2.5);
  plugin->StoreStateInCurrentPreset("My Preset");
  const PresetSlot* slot = plugin->GetPresetSlot(3);
  EXPECT_STREQ(slot->name, "My Preset");
  EXPECT_TRUE(slot->initialised);
  int32_t length = 0;
  ASSERT_EQ(slot->data.Read(length, 0), 4);
  EXPECT_EQ(length + 4, slot->data.Size());
  EXPECT_EQ(Bytes(slot->data).substr(4, 10), "{\"params\":");

  plugin->GetParam(ParamIndex::Attack)->Set(6.0);
  ASSERT_TRUE(plugin->RecallPreset(3));
  EXPECT_EQ(plugin->GetParam(ParamIndex::Attack)->Value(), 2.5);

  // A null or empty name keeps the slot's name.
  plugin->StoreStateInCurrentPreset(nullptr);
  EXPECT_STREQ(plugin->PresetName(3), "My Preset");
  plugin->StoreStateInCurrentPreset("");
  EXPECT_STREQ(plugin->PresetName(3), "My Preset");

  // A name of 300 bytes keeps its first 255.
  const std::string longName(300, 'n');
  plugin->StoreStateInCurrentPreset(longName.c_str());
  EXPECT_EQ(std::string(plugin->PresetName(3)), longName.substr(0, 255));
}

// The bank's thirteen slots are all in use, so both makers must leave every name, the last slot's
// bytes and the current values untouched.
TEST(PresetBank, MakersOnAFullBankChangeNothing) {
  auto plugin = MakeVorlak();
  const std::string before = Bytes(plugin->GetPresetSlot(12)->data);
  plugin->MakePreset("Extra", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  plugin->MakePresetsFromState("Extra", 3);
  for (int i = 0; i < 13; ++i) EXPECT_STRNE(plugin->PresetName(i), "Extra");
  EXPECT_EQ(Bytes(plugin->GetPresetSlot(12)->data), before);
  EXPECT_EQ(ValuesOf(*plugin), kDefaults);
}

// Counts of 0 and -2 make nothing: slot 0 stays uninitialised and keeps the lowercase name
// "empty". A name given with a count of 2 names both new slots. Values such as -100 and 9 are
// stored raw. The makers run no hooks and leave the current values alone.
TEST(PresetBank, MakersStoreValuesAsGivenAndNameSlots) {
  RecordingPlugin rec(4);
  rec.MakePresetsFromState(nullptr, 0);
  rec.MakePresetsFromState("ignored", -2);
  EXPECT_FALSE(rec.GetPresetSlot(0)->initialised);
  EXPECT_STREQ(rec.PresetName(0), "empty");
  rec.MakePresetsFromState(nullptr, 1);
  EXPECT_STREQ(rec.PresetName(0), "Empty");
  rec.MakePresetsFromState("Twice", 2);
  EXPECT_STREQ(rec.PresetName(1), "Twice");
  EXPECT_STREQ(rec.PresetName(2), "Twice");
  const std::string longName(300, 'x');
  rec.MakePreset(longName.c_str(), {-100.0, 9, 0.5, 0.3});  // stored without snapping or clamping
  EXPECT_EQ(std::string(rec.PresetName(3)), longName.substr(0, 255));
  EXPECT_EQ(Bytes(rec.GetPresetSlot(3)->data), Bytes(RawBlockOf({-100.0, 9, 0.5, 0.3})));
  EXPECT_TRUE(rec.calls.empty());
  EXPECT_EQ(rec.Values(), (std::vector<double>{-24, 0, 3, 1}));
}

// Recalling an uninitialised slot writes the current state into it and names it "user preset N".
// Each such recall raises N, so the next spare slot becomes "user preset 2".
TEST(PresetBank, RecallingASpareSlotNamesItUserPresetN) {
  RecordingPlugin rec(4);
  rec.MakePresetsFromState(nullptr, 1);
  rec.MakePreset("Factory", {-3.0, 2, 6.0, 0});
  rec.GetParam(2)->Set(4.5);
  rec.calls.clear();

  ASSERT_TRUE(rec.RecallPreset(2));
  EXPECT_STREQ(rec.PresetName(2), "user preset 1");
  EXPECT_TRUE(rec.GetPresetSlot(2)->initialised);
  EXPECT_EQ(rec.CurrentPresetIdx(), 2);
  // The current state went into the slot; no parameter hook runs, the page is told.
  StateBuffer current;
  rec.WriteState(current);
  EXPECT_EQ(Bytes(rec.GetPresetSlot(2)->data), Bytes(current));
  EXPECT_EQ(rec.calls, (std::vector<RecordingPlugin::Call>{{"presetRecalled"}, {"stateRestored"}}));

  ASSERT_TRUE(rec.RecallPreset(3));
  EXPECT_STREQ(rec.PresetName(3), "user preset 2");

  // Recalling the named slot again now reads its chunk.
  rec.GetParam(2)->Set(1.0);
  ASSERT_TRUE(rec.RecallPreset(2));
  EXPECT_EQ(rec.GetParam(2)->Value(), 4.5);
}

// "my user preset" already contains the words "user preset", so it counts as one, and the recalled
// spare slot is named "user preset 2".
TEST(PresetBank, UserPresetCountIncludesEveryNameContainingIt) {
  RecordingPlugin rec(3);
  rec.MakePreset("my user preset", {-3.0, 2, 6.0, 0});
  ASSERT_TRUE(rec.RecallPreset(2));
  // "my user preset" counts (the name contains the words); the recalled slot is still "empty".
  EXPECT_STREQ(rec.PresetName(2), "user preset 2");
}

// The range is inclusive and clipped to the parameters that exist. (1, 2) resets parameters 1 and
// 2, (-5, 0) resets only parameter 0, (3, 2) resets nothing, and the full int range finally resets
// parameter 3 to 1. No hook runs for any of these calls.
TEST(PresetBank, DefaultParamValuesStoresDefaultsWithoutHooks) {
  auto plugin = MakeVorlak();
  ASSERT_TRUE(plugin->RecallPresetByName("Drums Bus"));
  plugin->DefaultParamValues();
  EXPECT_EQ(ValuesOf(*plugin), kDefaults);

  RecordingPlugin rec;
  rec.SetValues({-1, 4, 7, 0});
  rec.DefaultParamValues(1, 2);
  EXPECT_EQ(rec.Values(), (std::vector<double>{-1, 0, 3, 0}));
  rec.DefaultParamValues(-5, 0);
  EXPECT_EQ(rec.Values(), (std::vector<double>{-24, 0, 3, 0}));
  rec.DefaultParamValues(3, 2);  // an empty range
  EXPECT_EQ(rec.Values(), (std::vector<double>{-24, 0, 3, 0}));
  rec.DefaultParamValues(INT_MIN, INT_MAX);
  EXPECT_EQ(rec.Values(), (std::vector<double>{-24, 0, 3, 1}));
  EXPECT_TRUE(rec.calls.empty());
}

}  // namespace
