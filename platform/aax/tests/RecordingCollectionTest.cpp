// The recording collection: every describe call kept in order, the description it builds, and
// the failures it can be told to give.

#include <gtest/gtest.h>

#include "platform/aax/AAX.h"
#include "platform/aax/RecordingCollection.h"

namespace {

using namespace vorlak::aaxhost;

// Stubs with distinct addresses; KeepsTheDescription compares the recorded create procs and
// process proc against these exact functions, so only their identity matters and returning null is
// enough.
AAX_IObject* MakeParameters() { return nullptr; }
AAX_IObject* MakeGui() { return nullptr; }
void Process(const AAX_CContext*, std::int32_t) {}

// A describer shaped like a real one: one effect, two configurations (mono and stereo), each a
// component with its fields, its properties and its processing callback.
AAX_Result DescribeTwoConfigurations(AAX_ICollection& collection) {
  // A null descriptor ends the describer before any other call, which is why a
  // NoDescriptorCollection records exactly one call.
  AAX_IEffectDescriptor* effect = collection.NewDescriptor();
  if (effect == nullptr) return AAX_ERROR_NULL_OBJECT;
  // Results are ORed together rather than returned at the first failure, so later calls still run
  // and a refused call's code stays visible in the final result, as the failure test checks with
  // err & result.
  AAX_Result err = effect->AddName("Squash");
  // The package-name result is not folded into err, so a refused AddPackageName alone would not
  // stop AddEffect.
  collection.AddPackageName("Squash");
  err |= effect->AddCategory(AAX_ePlugInCategory_Dynamics);
  for (int i = 0; i < 2; ++i) {
    AAX_IComponentDescriptor* component = effect->NewComponentDescriptor();
    // With no component there is nothing to fill, so the loop skips to the next configuration and
    // no AddComponent is made for this one.
    if (component == nullptr) {
      err |= AAX_ERROR_NULL_OBJECT;
      continue;
    }
    AAX_Result c = component->AddAudioIn(0);
    c |= component->AddAudioOut(1);
    c |= component->AddAudioBufferLength(2);
    c |= component->AddMIDINode(3, AAX_eMIDINodeType_Transport, "Transport", 0xFFFF);
    c |= component->AddEffectInstance(4);
    // A null map also skips AddProcessProc and AddComponent, so the component is never added and
    // the NewPropertyMap failure case ends with zero components.
    AAX_IPropertyMap* properties = component->NewPropertyMap();
    if (properties == nullptr) {
      err |= AAX_ERROR_NULL_OBJECT;
      continue;
    }
    const AAX_EStemFormat stem = i == 0 ? AAX_eStemFormat_Mono : AAX_eStemFormat_Stereo;
    // The FourCC is cast to the signed property value type; the log later shows it as its 32-bit
    // hex pattern.
    c |= properties->AddProperty(AAX_eProperty_ManufacturerID, static_cast<AAX_CPropertyValue>(AAX_FourCC("Mkr1")));
    c |= properties->AddProperty(AAX_eProperty_PlugInID_Native,
                                 static_cast<AAX_CPropertyValue>(i == 0 ? AAX_FourCC("Tst1") : AAX_FourCC("Tst2")));
    c |= properties->AddProperty(AAX_eProperty_InputStemFormat, static_cast<AAX_CPropertyValue>(stem));
    // The process proc is attached before AddComponent, so the map it names already belongs to
    // this component when the component is handed to the effect.
    c |= component->AddProcessProc(Process, properties);
    c |= effect->AddComponent(component);
    err |= c;
  }
  err |= effect->AddProcPtr(MakeParameters, AAX_eProcPtrID_Create_EffectParameters);
  err |= effect->AddProcPtr(MakeGui, AAX_eProcPtrID_Create_EffectGUI);
  // AddEffect is reached only if every earlier folded call succeeded, so in every failure case
  // except a refused AddEffect itself the collection ends with no effects.
  if (err == AAX_SUCCESS) err = collection.AddEffect("com.example.squash", effect);
  // Manufacturer and version are set whatever err holds, so they are recorded even after a
  // failure.
  collection.SetManufacturerName("Example");
  collection.SetPackageVersion(0x00010000);
  return err;
}

// Builds the twelve log lines one configuration produces, in call order; "New" calls log "->
// handle" and the others "= result", with handles numbered per kind, so the second configuration
// is "component 1" and "properties 1".
std::vector<std::string> ComponentCalls(int n, const char* native, const char* stem) {
  const std::string component = "component " + std::to_string(n);
  const std::string properties = "properties " + std::to_string(n);
  return {
      "effect 0 NewComponentDescriptor() -> " + component,
      component + " AddAudioIn(0) = 0",
      component + " AddAudioOut(1) = 0",
      component + " AddAudioBufferLength(2) = 0",
      component + " AddMIDINode(3, Transport, \"Transport\", 0x0000FFFF) = 0",
      component + " AddEffectInstance(4) = 0",
      component + " NewPropertyMap() -> " + properties,
      properties + " AddProperty(11, 0x4D6B7231) = 0",
      properties + " AddProperty(13, " + native + ") = 0",
      properties + " AddProperty(51, " + stem + ") = 0",
      component + " AddProcessProc(proc, " + properties + ") = 0",
      "effect 0 AddComponent(" + component + ") = 0",
  };
}

TEST(RecordingCollection, RecordsEveryCallInOrder) {
  RecordingCollection collection;
  ASSERT_EQ(DescribeTwoConfigurations(collection), AAX_SUCCESS);

  std::vector<std::string> expected = {
      "collection NewDescriptor() -> effect 0",
      "effect 0 AddName(\"Squash\") = 0",
      "collection AddPackageName(\"Squash\") = 0",
      "effect 0 AddCategory(2) = 0",
  };
  // Component 0 is the mono configuration: the native ID is the FourCC of "Tst1" printed as hex,
  // and the stem value is the one the log shows for the mono stem format.
  for (const auto& line : ComponentCalls(0, "0x54737431", "0x00000001")) expected.push_back(line);
  for (const auto& line : ComponentCalls(1, "0x54737432", "0x00010002")) expected.push_back(line);
  for (const char* line :
       {"effect 0 AddProcPtr(proc, 0) = 0", "effect 0 AddProcPtr(proc, 1) = 0",
        "collection AddEffect(\"com.example.squash\", effect 0) = 0", "collection SetManufacturerName(\"Example\") = 0",
        "collection SetPackageVersion(0x00010000) = 0"})
    expected.push_back(line);
  // CallLog compares the whole rendered sequence, so any extra, missing or reordered call fails
  // here before the typed checks below.
  EXPECT_EQ(collection.CallLog(), expected);
  // Calls() holds the typed records behind CallLog, one per logged line.
  ASSERT_EQ(collection.Calls().size(), expected.size());
  EXPECT_EQ(collection.Calls().front().call, DescribeCall::NewDescriptor);
  EXPECT_EQ(collection.Calls().back().call, DescribeCall::SetPackageVersion);
}

TEST(RecordingCollection, KeepsTheDescription) {
  RecordingCollection collection;
  ASSERT_EQ(DescribeTwoConfigurations(collection), AAX_SUCCESS);

  // Only one effect is added, and its ID is the string passed to AddEffect.
  ASSERT_EQ(collection.Effects().size(), 1u);
  EXPECT_EQ(collection.Effects()[0].effectID, "com.example.squash");
  EXPECT_EQ(collection.PackageNames(), std::vector<std::string>{"Squash"});
  EXPECT_EQ(collection.ManufacturerName(), "Example");
  EXPECT_EQ(collection.PackageVersion(), 0x00010000u);
  // DescriptorCount counts descriptors handed out by NewDescriptor, whether or not they were later
  // added as effects.
  EXPECT_EQ(collection.DescriptorCount(), 1u);

  // Effects() holds a pointer to the same descriptor object that Descriptor(0) returns, not a
  // copy.
  const RecordingEffectDescriptor& effect = *collection.Effects()[0].descriptor;
  EXPECT_EQ(&effect, collection.Descriptor(0));
  EXPECT_EQ(effect.Names(), std::vector<std::string>{"Squash"});
  EXPECT_EQ(effect.Categories(), std::vector<std::uint32_t>{2});
  EXPECT_EQ(effect.CreateProc(AAX_eProcPtrID_Create_EffectParameters), &MakeParameters);
  EXPECT_EQ(effect.CreateProc(AAX_eProcPtrID_Create_EffectGUI), &MakeGui);
  ASSERT_EQ(effect.Components().size(), 2u);

  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const RecordingComponentDescriptor& component = *effect.Components()[i];
    // Five fields, one per Add call from AddAudioIn to AddEffectInstance, in call order; the
    // property map and process proc are kept apart from the fields.
    ASSERT_EQ(component.Fields().size(), 5u);
    EXPECT_EQ(component.Fields()[0].kind, FieldKind::AudioIn);
    EXPECT_EQ(component.Fields()[3].kind, FieldKind::MIDINode);
    EXPECT_EQ(component.Fields()[3].nodeType, AAX_eMIDINodeType_Transport);
    EXPECT_EQ(component.Fields()[3].name, "Transport");
    EXPECT_EQ(component.Fields()[3].channelMask, 0xFFFFu);
    EXPECT_EQ(component.Fields()[4].kind, FieldKind::EffectInstance);
    EXPECT_EQ(component.Fields()[4].index, 4);
    ASSERT_EQ(component.ProcessProcs().size(), 1u);
    EXPECT_EQ(component.ProcessProcs()[0].proc, &Process);
    const RecordingPropertyMap* properties = component.Properties();
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(properties->Get(AAX_eProperty_ManufacturerID), static_cast<AAX_CPropertyValue>(AAX_FourCC("Mkr1")));
    EXPECT_EQ(properties->Get(AAX_eProperty_InputStemFormat),
              static_cast<AAX_CPropertyValue>(i == 0 ? AAX_eStemFormat_Mono : AAX_eStemFormat_Stereo));
    // Get returns an empty optional for a property never added.
    EXPECT_FALSE(properties->Get(AAX_eProperty_Id304).has_value());
    AAX_CPropertyValue value = 7;
    // GetProperty reports a missing property with false and leaves the output value untouched, so
    // the 7 survives.
    EXPECT_FALSE(properties->GetProperty(AAX_eProperty_CanBypass, &value));
    EXPECT_EQ(value, 7);
  }
}

// One refused call kind, the code it is refused with, and the effect, component and category
// counts the describer must leave behind.
struct FailureCase {
  const char* what;
  DescribeCall call;
  AAX_Result result;
  std::size_t effects;
  std::size_t components;
  std::size_t categories;
};

class RecordingFailureTest : public testing::TestWithParam<FailureCase> {};

// A refused call is answered and recorded, and leaves the description as it was.
TEST_P(RecordingFailureTest, RefusedCallIsRecordedAndNotApplied) {
  const FailureCase& c = GetParam();
  RecordingCollection collection;
  // Every call of this kind is answered with this result from now on; both configurations are
  // refused where the call repeats.
  collection.SetResult(c.call, c.result);
  const AAX_Result err = DescribeTwoConfigurations(collection);
  EXPECT_NE(err, AAX_SUCCESS);
  EXPECT_EQ(err & c.result, c.result) << "the refusal is part of the describer's result";
  EXPECT_EQ(collection.Effects().size(), c.effects);
  // The descriptor is made before any refusable call here, so it exists in every case and its
  // partial state can be inspected.
  ASSERT_EQ(collection.DescriptorCount(), 1u);
  EXPECT_EQ(collection.Descriptor(0)->Components().size(), c.components);
  EXPECT_EQ(collection.Descriptor(0)->Categories().size(), c.categories);
  bool seen = false;
  for (const RecordedCall& call : collection.Calls())
    if (call.call == c.call) {
      seen = true;
      EXPECT_EQ(call.result, c.result) << call.ToString();
    }
  EXPECT_TRUE(seen);
}

// Tracing "Category": AddCategory is refused, so no category is kept, but both components are
// still added; err is nonzero, so AddEffect never runs and effects stays 0. "Property" keeps both
// components because a refused AddProperty does not stop AddComponent.
INSTANTIATE_TEST_SUITE_P(
    Calls, RecordingFailureTest,
    testing::Values(FailureCase{"Category", DescribeCall::AddCategory, AAX_ERROR_UNIMPLEMENTED, 0, 2, 0},
                    FailureCase{"Component", DescribeCall::AddComponent, AAX_ERROR_NULL_OBJECT, 0, 0, 1},
                    FailureCase{"Property", DescribeCall::AddProperty, AAX_ERROR_INVALID_PARAMETER_ID, 0, 2, 1},
                    FailureCase{"NewComponent", DescribeCall::NewComponentDescriptor, AAX_ERROR_NULL_OBJECT, 0, 0, 1},
                    FailureCase{"NewPropertyMap", DescribeCall::NewPropertyMap, AAX_ERROR_NULL_OBJECT, 0, 0, 1},
                    FailureCase{"Effect", DescribeCall::AddEffect, AAX_ERROR_INVALID_CHUNK_ID, 0, 2, 1}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(RecordingCollection, RefusedNewCallsHandOutNull) {
  RecordingCollection collection;
  collection.SetResult(DescribeCall::NewComponentDescriptor, AAX_ERROR_NULL_OBJECT);
  ASSERT_NE(DescribeTwoConfigurations(collection), AAX_SUCCESS);
  // Index 4 follows NewDescriptor, AddName, AddPackageName and AddCategory; a refused New call
  // logs "-> null" instead of a handle.
  EXPECT_EQ(collection.CallLog().at(4), "effect 0 NewComponentDescriptor() -> null");
  EXPECT_EQ(collection.Calls().at(4).result, AAX_ERROR_NULL_OBJECT);
}

TEST(NoDescriptorCollection, YieldsNoDescriptorAndRecordsOnlyTheAsk) {
  NoDescriptorCollection collection;
  EXPECT_EQ(collection.NewDescriptor(), nullptr);
  EXPECT_EQ(collection.CallLog(), std::vector<std::string>{"collection NewDescriptor() -> null"});
  EXPECT_EQ(collection.Calls().at(0).result, AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(collection.DescriptorCount(), 0u);
}

TEST(NoDescriptorCollection, DescriberStopsAtOnce) {
  NoDescriptorCollection collection;
  EXPECT_EQ(DescribeTwoConfigurations(collection), AAX_ERROR_NULL_OBJECT);
  // The describer returns at its null check, so the package name, manufacturer and effect are
  // never set.
  EXPECT_EQ(collection.Calls().size(), 1u);
  EXPECT_TRUE(collection.Effects().empty());
  EXPECT_TRUE(collection.PackageNames().empty());
  EXPECT_FALSE(collection.ManufacturerName().has_value());
}

// Objects a collection did not make, or that belong elsewhere in it, are refused.

TEST(RecordingCollection, RefusesForeignAndNullObjects) {
  RecordingCollection collection;
  RecordingCollection other;
  AAX_IEffectDescriptor* mine = collection.NewDescriptor();
  AAX_IEffectDescriptor* second = collection.NewDescriptor();
  // Descriptors are only accepted by the collection that made them; "theirs" counts as foreign and
  // is logged that way.
  AAX_IEffectDescriptor* theirs = other.NewDescriptor();

  EXPECT_EQ(collection.AddEffect("a", theirs), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(collection.AddEffect("a", nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(collection.AddEffect(nullptr, mine), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(collection.AddPackageName(nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(collection.SetManufacturerName(nullptr), AAX_ERROR_NULL_OBJECT);

  AAX_IComponentDescriptor* component = mine->NewComponentDescriptor();
  // A component is only accepted by the descriptor that made it, even within the same collection.
  EXPECT_EQ(second->AddComponent(component), AAX_ERROR_NULL_OBJECT) << "made by another descriptor";
  EXPECT_EQ(mine->AddComponent(nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(mine->AddName(nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(mine->AddProcPtr(nullptr, AAX_eProcPtrID_Create_EffectParameters), AAX_ERROR_NULL_OBJECT);

  AAX_IComponentDescriptor* sibling = mine->NewComponentDescriptor();
  AAX_IPropertyMap* siblingMap = sibling->NewPropertyMap();
  AAX_IPropertyMap* map = component->NewPropertyMap();
  // A process proc must name the map made by the same component; a sibling's map is refused like
  // null.
  EXPECT_EQ(component->AddProcessProc(Process, siblingMap), AAX_ERROR_NULL_OBJECT) << "another component's map";
  EXPECT_EQ(component->AddProcessProc(Process, nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(component->AddProcessProc(nullptr, map), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(component->AddMIDINode(1, AAX_eMIDINodeType_Global, nullptr, 0), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(component->AddAuxOutputStem(1, AAX_eStemFormat_Mono, nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(component->AddMeters(1, nullptr, 2), AAX_ERROR_NULL_OBJECT);

  EXPECT_TRUE(collection.Effects().empty());
  // Refused calls leave no trace in the description: no components, names or create procs on
  // descriptor 0.
  EXPECT_TRUE(collection.Descriptor(0)->Components().empty());
  EXPECT_TRUE(collection.Descriptor(0)->Names().empty());
  EXPECT_TRUE(collection.Descriptor(0)->CreateProcs().empty());
  // Index 2 because this collection's log begins with its two NewDescriptor calls; -20004 is how
  // the log prints the null-object result returned above.
  EXPECT_EQ(collection.CallLog().at(2), "collection AddEffect(\"a\", foreign) = -20004");
  EXPECT_EQ(collection.CallLog().at(3), "collection AddEffect(\"a\", null) = -20004");
  EXPECT_EQ(collection.CallLog().at(4), "collection AddEffect(null, effect 0) = -20004");
  // The earlier refusals left the component usable: its own map and its own descriptor are still
  // accepted.
  EXPECT_EQ(component->AddProcessProc(Process, map), AAX_SUCCESS);
  EXPECT_EQ(mine->AddComponent(component), AAX_SUCCESS);
}

TEST(RecordingCollection, RecordsEveryFieldKind) {
  RecordingCollection collection;
  AAX_IComponentDescriptor* component = collection.NewDescriptor()->NewComponentDescriptor();
  const AAX_CTypeID meters[] = {AAX_FourCC("mtIn"), AAX_FourCC("mtGR")};
  component->AddSideChainIn(5);
  component->AddAuxOutputStem(6, AAX_eStemFormat_Stereo, "Output 2");
  component->AddMeters(7, meters, 2);
  component->AddMIDINode(8, AAX_eMIDINodeType_LocalInput, "Midi In", 1);

  const std::vector<std::string> log = collection.CallLog();
  // Six lines: NewDescriptor, NewComponentDescriptor and the four Add calls.
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[2], "component 0 AddSideChainIn(5) = 0");
  EXPECT_EQ(log[3], "component 0 AddAuxOutputStem(6, 0x00010002, \"Output 2\") = 0");
  // Meter IDs are logged as a list of quoted FourCCs.
  EXPECT_EQ(log[4], "component 0 AddMeters(7, ['mtIn', 'mtGR']) = 0");
  EXPECT_EQ(log[5], "component 0 AddMIDINode(8, LocalInput, \"Midi In\", 0x00000001) = 0");

  // The interface pointer is cast back to the recording type to read fields, which holds only
  // because the recording collection made it.
  const auto& fields = static_cast<const RecordingComponentDescriptor*>(component)->Fields();
  ASSERT_EQ(fields.size(), 4u);
  EXPECT_EQ(fields[1].stemFormat, AAX_eStemFormat_Stereo);
  EXPECT_EQ(fields[1].name, "Output 2");
  EXPECT_EQ(fields[2].meterIDs, (std::vector<AAX_CTypeID>{AAX_FourCC("mtIn"), AAX_FourCC("mtGR")}));
  EXPECT_EQ(fields[3].channelMask, 1u);
}

TEST(RecordingPropertyMap, AddingAgainReplacesInPlace) {
  RecordingCollection collection;
  AAX_IPropertyMap* map = collection.NewDescriptor()->NewComponentDescriptor()->NewPropertyMap();
  map->AddProperty(AAX_eProperty_LatencyContribution, 64);
  map->AddProperty(AAX_eProperty_CanBypass, 1);
  map->AddProperty(AAX_eProperty_LatencyContribution, 0);
  // Re-adding an ID overwrites the value at its first position rather than appending, so latency
  // stays ahead of CanBypass.
  const auto& properties = static_cast<const RecordingPropertyMap*>(map)->Properties();
  ASSERT_EQ(properties.size(), 2u);
  EXPECT_EQ(properties[0], std::make_pair(AAX_eProperty_LatencyContribution, AAX_CPropertyValue{0}));
  EXPECT_EQ(properties[1], std::make_pair(AAX_eProperty_CanBypass, AAX_CPropertyValue{1}));
  // Six calls: NewDescriptor, NewComponentDescriptor, NewPropertyMap and the three adds, including
  // the replacing one.
  EXPECT_EQ(collection.Calls().size(), 6u) << "every add is a call of its own";
}

TEST(RecordingPropertyMap, ValuesAboveTheSignBitKeepTheirPattern) {
  RecordingCollection collection;
  AAX_IPropertyMap* map = collection.NewDescriptor()->NewComponentDescriptor()->NewPropertyMap();
  // This stem value becomes negative once cast to the signed property type; the log and the
  // read-back must both keep its bits.
  map->AddProperty(AAX_eProperty_InputStemFormat, static_cast<AAX_CPropertyValue>(AAX_eStemFormat_None));
  EXPECT_EQ(collection.CallLog().back(), "properties 0 AddProperty(51, 0xFF9C0000) = 0");
  AAX_CPropertyValue value = 0;
  ASSERT_TRUE(map->GetProperty(AAX_eProperty_InputStemFormat, &value));
  // Comparing as uint32 checks the pattern survived the round trip unchanged.
  EXPECT_EQ(static_cast<std::uint32_t>(value), 0xFF9C0000u);
}

TEST(RecordingEffectDescriptor, LastCreateProcWins) {
  RecordingCollection collection;
  AAX_IEffectDescriptor* effect = collection.NewDescriptor();
  // MakeParameters is registered under the GUI ID here, so the parameters slot stays empty.
  effect->AddProcPtr(MakeParameters, AAX_eProcPtrID_Create_EffectGUI);
  effect->AddProcPtr(MakeGui, AAX_eProcPtrID_Create_EffectGUI);
  const auto* recorded = collection.Descriptor(0);
  EXPECT_EQ(recorded->CreateProc(AAX_eProcPtrID_Create_EffectGUI), &MakeGui);
  EXPECT_EQ(recorded->CreateProc(AAX_eProcPtrID_Create_EffectParameters), nullptr);
  // CreateProcs keeps every registration, while CreateProc answers with the last one for an ID.
  EXPECT_EQ(recorded->CreateProcs().size(), 2u);
}

}  // namespace
