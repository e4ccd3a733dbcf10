// The plug-in's AAX description: the describe entry on a recording collection, call by call; its
// failure paths; the setup records of the two I/O configurations; the stem formats; and the
// framework's describer on records that ask for more than this plug-in does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aax/AaxDescriber.h"
#include "aax/IPlugAAXView.h"
#include "core/aax/AaxDescription.h"
#include "platform/aax/RecordingCollection.h"
#include "platform/aax/RecordingServices.h"

namespace {

using iplug::AaxIOConfig;
using iplug::AaxSetupInfo;
using vorlak::aaxhost::DescribeCall;
using vorlak::aaxhost::FieldKind;
using vorlak::aaxhost::NoDescriptorCollection;
using vorlak::aaxhost::RecordingCollection;
using vorlak::aaxhost::RecordingHostServices;

// Builds the expected log for one component in call order: the five fields at indices 0 to 4, then
// a property map, the process procedure bound to that map, and last the component added to effect
// 0. The stem text fills properties 51 and 52, and the native and AudioSuite values fill 13 and
// 14.
std::vector<std::string> ComponentCalls(int n, const char* stem, const char* native, const char* audioSuite) {
  // The recording collection labels each object by kind and creation index, so n = 1 yields
  // "component 1" and "properties 1" and the two components' lines never collide.
  const std::string c = "component " + std::to_string(n);
  const std::string p = "properties " + std::to_string(n);
  return {
      "effect 0 NewComponentDescriptor() -> " + c,
      c + " AddAudioIn(0) = 0",
      c + " AddAudioOut(1) = 0",
      c + " AddAudioBufferLength(2) = 0",
      c + " AddMIDINode(3, Transport, \"Transport\", 0x00000000) = 0",
      c + " AddEffectInstance(4) = 0",
      c + " NewPropertyMap() -> " + p,
      p + " AddProperty(56, 0x00000000) = 0",
      p + " AddProperty(51, " + stem + ") = 0",
      p + " AddProperty(52, " + stem + ") = 0",
      p + " AddProperty(60, 0x00000001) = 0",
      p + " AddProperty(300, 0x00000001) = 0",
      p + " AddProperty(306, 0x00000001) = 0",
      p + " AddProperty(11, 0x56724C6B) = 0",
      p + " AddProperty(12, 0x56756461) = 0",
      p + " AddProperty(13, " + native + ") = 0",
      p + " AddProperty(14, " + audioSuite + ") = 0",
      c + " AddProcessProc(proc, " + p + ") = 0",
      "effect 0 AddComponent(" + c + ") = 0",
  };
}

// The whole log is compared as one vector, so any host call that is added, dropped, reordered or
// given different arguments fails this test.
TEST(DescribeAaxEffect, DescribesOneEffectWithTwoComponentsCallByCall) {
  // The services object is created before describing so that any assertion the describer raises is
  // recorded here and can be checked empty at the end.
  RecordingHostServices services;
  RecordingCollection collection;
  EXPECT_EQ(DescribeAaxEffect(collection), AAX_SUCCESS);

  std::vector<std::string> expected = {
      "collection NewDescriptor() -> effect 0",
      "effect 0 AddName(\"VorlakK52\") = 0",
      "collection AddPackageName(\"VorlakK52\") = 0",
      "effect 0 AddCategory(2) = 0",
  };
  // The stem texts match the table below: 0x00000001 is the code for 1 channel and 0x00010002 the
  // code for 2 channels, one per I/O configuration in order.
  for (const auto& line : ComponentCalls(0, "0x00000001", "0x49454631", "0x49454131")) expected.push_back(line);
  for (const auto& line : ComponentCalls(1, "0x00010002", "0x49454632", "0x49454132")) expected.push_back(line);
  // Both procedure pointers are added only after both components, then the effect is listed under
  // its ID, and the maker and package version come last of all.
  for (const char* line :
       {"effect 0 AddProcPtr(proc, 0) = 0", "effect 0 AddProcPtr(proc, 1) = 0",
        "collection AddEffect(\"com.Vorlak.aax.VorlakK52\", effect 0) = 0",
        "collection SetManufacturerName(\"Vorlak\") = 0", "collection SetPackageVersion(0x00010000) = 0"})
    expected.emplace_back(line);
  EXPECT_EQ(collection.CallLog(), expected);
  EXPECT_TRUE(services.Assertions().empty());
}

// Checks what the descriptor ends up holding rather than the call text, so this holds even if call
// formatting changes.
TEST(DescribeAaxEffect, RegistersTheFrameworksProceduresAndCallback) {
  RecordingCollection collection;
  ASSERT_EQ(DescribeAaxEffect(collection), AAX_SUCCESS);
  ASSERT_EQ(collection.Effects().size(), 1u);
  const auto& effect = *collection.Effects()[0].descriptor;
  EXPECT_EQ(effect.CreateProc(AAX_eProcPtrID_Create_EffectParameters), &CreateAaxEffectParameters);
  EXPECT_EQ(effect.CreateProc(AAX_eProcPtrID_Create_EffectGUI), &iplug::AAX_CEffectGUI_IPLUG::Create);
  EXPECT_EQ(effect.Names(), std::vector<std::string>{"VorlakK52"});
  EXPECT_EQ(effect.Categories(), std::vector<std::uint32_t>{2});
  ASSERT_EQ(effect.Components().size(), 2u);
  for (const auto* component : effect.Components()) {
    ASSERT_EQ(component->ProcessProcs().size(), 1u);
    EXPECT_EQ(component->ProcessProcs()[0].proc, &iplug::AaxProcessProc);
    // These properties are set only when the setup record asks for them, as the component test
    // further down shows with IDs 151, 304, 90, 91 and 116; this plug-in's records leave all five
    // out.
    for (AAX_EProperty absent :
         {AAX_eProperty_Id151, AAX_eProperty_Id304, AAX_eProperty_Id90, AAX_eProperty_Id91, AAX_eProperty_Id116})
      EXPECT_FALSE(component->Properties()->Get(absent)) << absent;
  }
  EXPECT_EQ(collection.PackageNames(), std::vector<std::string>{"VorlakK52"});
  EXPECT_EQ(collection.ManufacturerName(), "Vorlak");
  EXPECT_EQ(collection.PackageVersion(), 0x00010000u);
}

// When NewDescriptor returns null the describer stops at once: the result is
// AAX_ERROR_NULL_OBJECT, the log holds that single call, and no assertion is raised.
TEST(DescribeAaxEffect, NoDescriptorGivesNullObjectAndNothingElse) {
  RecordingHostServices services;
  NoDescriptorCollection collection;
  EXPECT_EQ(DescribeAaxEffect(collection), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(collection.CallLog(), std::vector<std::string>{"collection NewDescriptor() -> null"});
  EXPECT_TRUE(services.Assertions().empty());
}

// One kind of host call fails; the description goes on, the result carries the failure, the
// effect is listed only when nothing failed before AddEffect, and every failure seen after a
// configuration or at the end is reported to the assertion service.
struct FailureCase {
  // Case name, also used as the generated test name, so it must be a valid identifier.
  const char* what;
  // The kind of host call the recording collection is told to answer with an error.
  DescribeCall failing;
  // Expected return of the describer; for the two calls that create objects the failure shows as a
  // null object, so the result is AAX_ERROR_NULL_OBJECT rather than the injected code.
  AAX_Result result;
  bool effectListed;
  // Components left in the descriptor: 0 when the component or its property map cannot be made or
  // AddComponent is refused, otherwise 2.
  size_t components;
  // Number of "err == AAX_SUCCESS" assertions: 3 means one after each of the two configurations
  // plus one at the end, 1 means only the final check saw the failure.
  size_t assertions;
};

class DescribeFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(DescribeFailureTest, FailingStepIsCarriedIntoTheResult) {
  const FailureCase& c = GetParam();
  RecordingHostServices services;
  RecordingCollection collection;
  collection.SetResult(c.failing, AAX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_EQ(DescribeAaxEffect(collection), c.result);
  EXPECT_EQ(collection.Effects().size(), c.effectListed ? 1u : 0u);
  // Exactly one descriptor is made even when a step fails, so describing goes on with the same
  // effect rather than starting over.
  ASSERT_EQ(collection.DescriptorCount(), 1u);
  EXPECT_EQ(collection.Descriptor(0)->Components().size(), c.components);
  // Builds c.assertions copies of the same condition text, e.g. three identical strings for a
  // failing AddProperty.
  EXPECT_EQ(services.AssertedConditions(), std::vector<std::string>(c.assertions, "err == AAX_SUCCESS"));
  // The maker and version are set whatever happened before.
  EXPECT_EQ(collection.Calls().back().call, DescribeCall::SetPackageVersion);
}

// Short names that keep the case table below readable.
constexpr AAX_Result kRefused = AAX_ERROR_INVALID_PARAMETER_ID;
constexpr AAX_Result kNull = AAX_ERROR_NULL_OBJECT;

// The last three cases return results the describer ignores, so they end in success with the
// effect listed and no assertions; every other case fails before or at AddEffect and leaves the
// effect unlisted.
INSTANTIATE_TEST_SUITE_P(
    Steps, DescribeFailureTest,
    testing::Values(FailureCase{"AddName", DescribeCall::AddName, kRefused, false, 2, 3},
                    FailureCase{"AddCategory", DescribeCall::AddCategory, kRefused, false, 2, 3},
                    FailureCase{"NewComponentDescriptor", DescribeCall::NewComponentDescriptor, kNull, false, 0, 3},
                    FailureCase{"AddAudioIn", DescribeCall::AddAudioIn, kRefused, false, 2, 3},
                    FailureCase{"AddAudioOut", DescribeCall::AddAudioOut, kRefused, false, 2, 3},
                    FailureCase{"AddAudioBufferLength", DescribeCall::AddAudioBufferLength, kRefused, false, 2, 3},
                    FailureCase{"AddMIDINode", DescribeCall::AddMIDINode, kRefused, false, 2, 3},
                    FailureCase{"AddEffectInstance", DescribeCall::AddEffectInstance, kRefused, false, 2, 3},
                    FailureCase{"NewPropertyMap", DescribeCall::NewPropertyMap, kNull, false, 0, 3},
                    FailureCase{"AddProperty", DescribeCall::AddProperty, kRefused, false, 2, 3},
                    FailureCase{"AddProcessProc", DescribeCall::AddProcessProc, kRefused, false, 2, 3},
                    FailureCase{"AddComponent", DescribeCall::AddComponent, kRefused, false, 0, 3},
                    FailureCase{"AddProcPtr", DescribeCall::AddProcPtr, kRefused, false, 2, 1},
                    FailureCase{"AddEffect", DescribeCall::AddEffect, kRefused, false, 2, 1},
                    // Results the describer does not look at.
                    FailureCase{"AddPackageName", DescribeCall::AddPackageName, AAX_SUCCESS, true, 2, 0},
                    FailureCase{"SetManufacturerName", DescribeCall::SetManufacturerName, AAX_SUCCESS, true, 2, 0},
                    FailureCase{"SetPackageVersion", DescribeCall::SetPackageVersion, AAX_SUCCESS, true, 2, 0}),
    [](const auto& info) { return std::string(info.param.what); });

// Setup records.

TEST(AaxSetupInfo, StartValues) {
  // A default-constructed record; the "Untouched" checks in FillTest compare against these start
  // values.
  const AaxSetupInfo info;
  EXPECT_FALSE(info.mNeedsGlobalMIDI);
  EXPECT_EQ(info.mGlobalMIDINodeName, "GlobalMIDI");
  EXPECT_EQ(info.mGlobalMIDIEventMask, 0xFFFFu);
  EXPECT_FALSE(info.mNeedsInputMIDI);
  EXPECT_EQ(info.mInputMIDINodeName, "InputMIDI");
  EXPECT_EQ(info.mInputMIDIChannelMask, 0xFFFFu);
  EXPECT_EQ(info.mNumAdditionalInputMIDINodes, 0);
  EXPECT_FALSE(info.mNeedsOutputMIDI);
  EXPECT_EQ(info.mOutputMIDINodeName, "OutputMIDI");
  EXPECT_EQ(info.mOutputMIDIChannelMask, 0xFFFFu);
  EXPECT_FALSE(info.mNeedsTransport);
  EXPECT_EQ(info.mTransportNodeName, "Transport");
  EXPECT_EQ(info.mNumMeters, 0);
  EXPECT_TRUE(info.mMeterIDs.empty());
  EXPECT_EQ(info.mNumAuxOutputStems, 0);
  for (const auto& name : info.mAuxOutputStemNames) EXPECT_TRUE(name.empty());
  for (auto format : info.mAuxOutputStemFormats) EXPECT_EQ(format, AAX_eStemFormat_Mono);
  EXPECT_EQ(info.mHybridInputStemFormat, AAX_eStemFormat_None);
  EXPECT_EQ(info.mHybridOutputStemFormat, AAX_eStemFormat_None);
  EXPECT_EQ(info.mInputStemFormat, AAX_eStemFormat_Mono);
  EXPECT_EQ(info.mOutputStemFormat, AAX_eStemFormat_Mono);
  EXPECT_FALSE(info.mUsesProperty151);
  EXPECT_TRUE(info.mCanBypass);
  EXPECT_FALSE(info.mNeedsSideChain);
  // All four IDs hold FourCC("none") until FillAaxSetupInfo writes the plug-in's own values.
  EXPECT_EQ(info.mManufacturerID, AAX_FourCC("none"));
  EXPECT_EQ(info.mProductID, AAX_FourCC("none"));
  EXPECT_EQ(info.mPlugInIDNative, AAX_FourCC("none"));
  EXPECT_EQ(info.mPlugInIDAudioSuite, AAX_FourCC("none"));
  EXPECT_TRUE(info.mKeepsProperty304Default);
  EXPECT_EQ(info.mLatency, 0);
  // These two capacities are the limits that counts in a record are held to, as
  // CountsBeyondTheRecordAreHeldToIt shows with 15 extra MIDI nodes and 32 aux stems.
  EXPECT_EQ(AaxSetupInfo::kMaxAdditionalMIDINodes, 15);
  EXPECT_EQ(AaxSetupInfo::kMaxAuxOutputStems, 32);
}

// One I/O configuration with its two plug-in IDs and the stem formats the main input and output
// buses should get.
struct FillCase {
  const char* what;
  AaxIOConfig config;
  AAX_CTypeID native;
  AAX_CTypeID audioSuite;
  AAX_EStemFormat input;
  AAX_EStemFormat output;
};

class FillTest : public testing::TestWithParam<FillCase> {};

TEST_P(FillTest, FinalValues) {
  const FillCase& c = GetParam();
  AaxSetupInfo info;
  // Fills the record in place, so any field the fill does not write keeps its start value.
  FillAaxSetupInfo(c.config, c.native, c.audioSuite, info);
  EXPECT_EQ(info.mInputStemFormat, c.input);
  EXPECT_EQ(info.mOutputStemFormat, c.output);
  EXPECT_EQ(info.mNumAuxOutputStems, 0);
  // The same two values appear as properties 11 and 12 in the describe log above, for both
  // configurations.
  EXPECT_EQ(info.mManufacturerID, 0x56724C6Bu);
  EXPECT_EQ(info.mProductID, 0x56756461u);
  EXPECT_EQ(info.mPlugInIDNative, c.native);
  EXPECT_EQ(info.mPlugInIDAudioSuite, c.audioSuite);
  EXPECT_TRUE(info.mCanBypass);
  EXPECT_FALSE(info.mNeedsInputMIDI);
  EXPECT_EQ(info.mInputMIDINodeName, "VorlakK52 Midi");
  // The input MIDI name and channel mask are written even though mNeedsInputMIDI stays false.
  EXPECT_EQ(info.mInputMIDIChannelMask, 1u);
  EXPECT_FALSE(info.mNeedsOutputMIDI);
  EXPECT_EQ(info.mOutputMIDINodeName, "VorlakK52 Midi");
  EXPECT_EQ(info.mOutputMIDIChannelMask, 0xFFFFu);
  EXPECT_TRUE(info.mNeedsTransport);
  EXPECT_EQ(info.mTransportNodeName, "Transport");
  EXPECT_EQ(info.mLatency, 0);
  // Untouched.
  EXPECT_FALSE(info.mNeedsGlobalMIDI);
  EXPECT_EQ(info.mGlobalMIDINodeName, "GlobalMIDI");
  EXPECT_EQ(info.mNumMeters, 0);
  EXPECT_EQ(info.mHybridInputStemFormat, AAX_eStemFormat_None);
  EXPECT_FALSE(info.mNeedsSideChain);
  EXPECT_TRUE(info.mKeepsProperty304Default);
}

// Each configuration is {input bus channel counts, output bus channel counts}; NoChannels has one
// main bus of 0 channels and NoBuses has none, and both give AAX_eStemFormat_None.
INSTANTIATE_TEST_SUITE_P(
    Configurations, FillTest,
    testing::Values(FillCase{"MonoFirst",
                             {{1}, {1}},
                             AAX_FourCC("IEF1"),
                             AAX_FourCC("IEA1"),
                             AAX_eStemFormat_Mono,
                             AAX_eStemFormat_Mono},
                    FillCase{"StereoSecond",
                             {{2}, {2}},
                             AAX_FourCC("IEF2"),
                             AAX_FourCC("IEA2"),
                             AAX_eStemFormat_Stereo,
                             AAX_eStemFormat_Stereo},
                    FillCase{"NoChannels", {{0}, {0}}, 1, 2, AAX_eStemFormat_None, AAX_eStemFormat_None},
                    FillCase{"NoBuses", {{}, {}}, 1, 2, AAX_eStemFormat_None, AAX_eStemFormat_None}),
    [](const auto& info) { return std::string(info.param.what); });

// The first output bus is the main one; the 1-channel and 6-channel buses after it become aux
// stems numbered from 2, so the names are "Output 2" and "Output 3".
TEST(FillAaxSetupInfo, OutputBusesAfterTheMainOneBecomeNamedAuxStems) {
  AaxSetupInfo info;
  FillAaxSetupInfo({{2}, {2, 1, 6}}, 1, 2, info);
  EXPECT_EQ(info.mNumAuxOutputStems, 2);
  EXPECT_EQ(info.mAuxOutputStemNames[0], "Output 2");
  EXPECT_EQ(info.mAuxOutputStemNames[1], "Output 3");
  EXPECT_EQ(info.mAuxOutputStemFormats[0], AAX_eStemFormat_Mono);
  // AAX_StemFormat(0x0006, 6) equals 0x00060006, the table's code for 6 channels; entry 2 is past
  // the count and keeps its default Mono.
  EXPECT_EQ(info.mAuxOutputStemFormats[1], AAX_StemFormat(0x0006, 6));
  EXPECT_EQ(info.mAuxOutputStemFormats[2], AAX_eStemFormat_Mono);
}

// Each space-separated "in-out" pair yields one configuration with a single main bus per side,
// e.g. "2-2" gives {2} and {2}; empty text yields no configurations.
TEST(AaxIOConfigs, OneMainBusEachFromTheChannelText) {
  const auto configs = iplug::AaxIOConfigs("1-1 2-2");
  ASSERT_EQ(configs.size(), 2u);
  EXPECT_EQ(configs[0].inputBuses, std::vector<int>{1});
  EXPECT_EQ(configs[0].outputBuses, std::vector<int>{1});
  EXPECT_EQ(configs[1].inputBuses, std::vector<int>{2});
  EXPECT_EQ(configs[1].outputBuses, std::vector<int>{2});
  EXPECT_TRUE(iplug::AaxIOConfigs("").empty());
}

struct StemCase {
  int channels;
  std::uint32_t code;
};

class StemFormatTest : public testing::TestWithParam<StemCase> {};

// Cast to the raw 32-bit code so the table can list plain hex values.
TEST_P(StemFormatTest, CodeForChannelCount) {
  EXPECT_EQ(static_cast<std::uint32_t>(iplug::StemFormatForChannels(GetParam().channels)), GetParam().code);
}

// Counts 1 to 10 and 16 each have a code whose low 16 bits equal the channel count, e.g. 10 gives
// 0x000D000A; negative, zero, 11 to 15, 17 and 64 all share 0xFF9C0000.
INSTANTIATE_TEST_SUITE_P(Table, StemFormatTest,
                         testing::Values(StemCase{-1, 0xFF9C0000}, StemCase{0, 0xFF9C0000}, StemCase{1, 0x00000001},
                                         StemCase{2, 0x00010002}, StemCase{3, 0x00020003}, StemCase{4, 0x000E0004},
                                         StemCase{5, 0x00050005}, StemCase{6, 0x00060006}, StemCase{7, 0x000B0007},
                                         StemCase{8, 0x000C0008}, StemCase{9, 0x00120009}, StemCase{10, 0x000D000A},
                                         StemCase{11, 0xFF9C0000}, StemCase{12, 0xFF9C0000}, StemCase{13, 0xFF9C0000},
                                         StemCase{14, 0xFF9C0000}, StemCase{15, 0xFF9C0000}, StemCase{16, 0x00130010},
                                         StemCase{17, 0xFF9C0000}, StemCase{64, 0xFF9C0000}),
                         [](const auto& info) {
                           // Test names cannot hold a minus sign, so -1 is named "Negative".
                           return info.param.channels < 0 ? std::string("Negative")
                                                          : "Channels" + std::to_string(info.param.channels);
                         });

// The framework's describer on a record that asks for everything this plug-in leaves out.

TEST(DescribeAaxComponent, EveryOptionalFieldAndProperty) {
  // Turns on every optional feature the defaults leave off, so each optional field and property
  // should appear once.
  AaxSetupInfo info;
  info.mNeedsSideChain = true;
  info.mNumAuxOutputStems = 2;
  info.mAuxOutputStemNames[0] = "Output 2";
  info.mAuxOutputStemNames[1] = "Output 3";
  // Only the second aux stem is made stereo; the first keeps its default Mono format.
  info.mAuxOutputStemFormats[1] = AAX_eStemFormat_Stereo;
  info.mNumMeters = 2;
  info.mMeterIDs = {AAX_FourCC("mIn "), AAX_FourCC("mGR ")};
  info.mNeedsInputMIDI = true;
  info.mInputMIDINodeName = "In";
  info.mInputMIDIChannelMask = 1;
  info.mNumAdditionalInputMIDINodes = 1;
  info.mNeedsOutputMIDI = true;
  info.mOutputMIDINodeName = "Out";
  info.mNeedsGlobalMIDI = true;
  info.mGlobalMIDIEventMask = 0x3;
  info.mNeedsTransport = true;
  info.mHybridInputStemFormat = AAX_eStemFormat_Stereo;
  info.mHybridOutputStemFormat = AAX_eStemFormat_Mono;
  info.mUsesProperty151 = true;
  info.mKeepsProperty304Default = false;
  info.mCanBypass = false;
  info.mLatency = 64;

  RecordingCollection collection;
  AAX_IEffectDescriptor* effect = collection.NewDescriptor();
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(iplug::DescribeAaxComponent(*effect, info), AAX_SUCCESS);
  const auto* component = collection.Descriptor(0)->Components().at(0);

  // Pairs of field kind and field index in the order added; positions in Fields() differ from
  // field indices, so position 5 is the stem at index 26 and position 8 the MIDI node at index 10.
  std::vector<std::pair<FieldKind, AAX_CFieldIndex>> fields;
  for (const auto& f : component->Fields()) fields.emplace_back(f.kind, f.index);
  const std::vector<std::pair<FieldKind, AAX_CFieldIndex>> expectedFields = {
      {FieldKind::AudioIn, 0},       {FieldKind::AudioOut, 1},       {FieldKind::AudioBufferLength, 2},
      {FieldKind::SideChainIn, 5},   {FieldKind::AuxOutputStem, 25}, {FieldKind::AuxOutputStem, 26},
      {FieldKind::Meters, 6},        {FieldKind::MIDINode, 8},       {FieldKind::MIDINode, 10},
      {FieldKind::MIDINode, 9},      {FieldKind::MIDINode, 7},       {FieldKind::MIDINode, 3},
      {FieldKind::EffectInstance, 4}};
  EXPECT_EQ(fields, expectedFields);
  // The second aux stem keeps its given name and stereo format.
  EXPECT_EQ(component->Fields()[5].name, "Output 3");
  EXPECT_EQ(component->Fields()[5].stemFormat, AAX_eStemFormat_Stereo);
  EXPECT_EQ(component->Fields()[6].meterIDs, info.mMeterIDs);
  // The additional input MIDI node gets the input node name with a number appended, "In" becoming
  // "In 2", and copies the input channel mask 1.
  EXPECT_EQ(component->Fields()[8].name, "In 2");
  EXPECT_EQ(component->Fields()[8].channelMask, 1u);
  // The node at field index 7 is the global one and carries the global event mask 0x3 as its mask.
  EXPECT_EQ(component->Fields()[10].nodeType, AAX_eMIDINodeType_Global);
  EXPECT_EQ(component->Fields()[10].channelMask, 0x3u);

  const auto* properties = component->Properties();
  ASSERT_NE(properties, nullptr);
  // Latency 64 is passed through, and mCanBypass false is written as 0.
  EXPECT_EQ(properties->Get(AAX_eProperty_LatencyContribution), 64);
  EXPECT_EQ(properties->Get(AAX_eProperty_CanBypass), 0);
  EXPECT_EQ(properties->Get(AAX_eProperty_Id151), 1);
  // With mKeepsProperty304Default false, property 304 is set to 0; IDs 90 and 91 carry the hybrid
  // input and output stem formats.
  EXPECT_EQ(properties->Get(AAX_eProperty_Id304), 0);
  EXPECT_EQ(properties->Get(AAX_eProperty_Id90), static_cast<AAX_CPropertyValue>(AAX_eStemFormat_Stereo));
  EXPECT_EQ(properties->Get(AAX_eProperty_Id91), static_cast<AAX_CPropertyValue>(AAX_eStemFormat_Mono));
  EXPECT_EQ(properties->Get(AAX_eProperty_Id116), static_cast<AAX_CPropertyValue>(AAX_eStemFormat_Mono));
  // The manufacturer ID is still FourCC("none") because this record never went through
  // FillAaxSetupInfo.
  EXPECT_EQ(properties->Get(AAX_eProperty_ManufacturerID), static_cast<AAX_CPropertyValue>(AAX_FourCC("none")));
}

// Counts larger than the record can hold are clamped: 1000 aux stems become 32, 99 extra MIDI
// nodes become 15, and 5 meters with one ID give one meter.
TEST(DescribeAaxComponent, CountsBeyondTheRecordAreHeldToIt) {
  AaxSetupInfo info;
  info.mNumAuxOutputStems = 1000;
  info.mNumMeters = 5;
  info.mMeterIDs = {AAX_FourCC("only")};
  info.mNeedsInputMIDI = true;
  info.mNumAdditionalInputMIDINodes = 99;
  RecordingCollection collection;
  AAX_IEffectDescriptor* effect = collection.NewDescriptor();
  EXPECT_EQ(iplug::DescribeAaxComponent(*effect, info), AAX_SUCCESS);
  int aux = 0;
  int nodes = 0;
  size_t meters = 0;
  for (const auto& f : collection.Descriptor(0)->Components().at(0)->Fields()) {
    aux += f.kind == FieldKind::AuxOutputStem;
    nodes += f.kind == FieldKind::MIDINode;
    if (f.kind == FieldKind::Meters) meters = f.meterIDs.size();
  }
  EXPECT_EQ(aux, 32);
  // One main input MIDI node plus the 15 additional ones the cap allows.
  EXPECT_EQ(nodes, 1 + 15);
  EXPECT_EQ(meters, 1u);
  // The last of the 32 aux stem field indices still lies below Count, so a full set of stems never
  // runs past the field index range.
  EXPECT_LT(iplug::aaxfield::FirstAuxOutputStem + 31, iplug::aaxfield::Count);
}

// When no component descriptor can be made the describer returns AAX_ERROR_NULL_OBJECT without
// adding anything.
TEST(DescribeAaxComponent, WithoutAComponentDescriptorNothingIsAdded) {
  RecordingCollection collection;
  collection.SetResult(DescribeCall::NewComponentDescriptor, AAX_ERROR_NULL_OBJECT);
  AAX_IEffectDescriptor* effect = collection.NewDescriptor();
  EXPECT_EQ(iplug::DescribeAaxComponent(*effect, AaxSetupInfo{}), AAX_ERROR_NULL_OBJECT);
  // Two calls: the test's own NewDescriptor and the failed NewComponentDescriptor, so nothing
  // follows the failure.
  EXPECT_EQ(collection.Calls().size(), 2u);
}

}  // namespace
