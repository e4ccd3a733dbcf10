#pragma once
// A host-side collection that records a module's whole description.
//
// The test host and the unit tests register a module into a RecordingCollection and then check
// everything the describe entry did: every call on the collection, the effect descriptors, the
// component descriptors and the property maps, in the order made, with the results answered.
// Any kind of call can be made to fail, to drive the describer's failure paths; a failed call is
// recorded but leaves the description as it was, as a host that refused it would.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/aax/AAXDescription.h"

namespace vorlak::aaxhost {

enum class DescribeCall {
  // AAX_ICollection
  NewDescriptor,
  AddEffect,
  SetManufacturerName,
  AddPackageName,
  SetPackageVersion,
  // AAX_IEffectDescriptor
  NewComponentDescriptor,
  AddComponent,
  AddName,
  AddCategory,
  AddProcPtr,
  // AAX_IComponentDescriptor
  AddAudioIn,
  AddAudioOut,
  AddAudioBufferLength,
  AddSideChainIn,
  AddAuxOutputStem,
  AddMeters,
  AddMIDINode,
  AddEffectInstance,
  NewPropertyMap,
  AddProcessProc,
  // AAX_IPropertyMap
  AddProperty,
};

const char* DescribeCallName(DescribeCall call);

struct RecordedCall {
  DescribeCall call;
  // The object called: "collection", "effect N", "component N" or "properties N", numbered in
  // the order the collection made them.
  std::string target;
  // The arguments as text: strings quoted, codes in hexadecimal, objects by their target name;
  // procedures as "proc" or "null", since their addresses differ from run to run.
  std::string arguments;
  AAX_Result result = AAX_SUCCESS;
  // For New... calls: the target name of the object handed out, or "null".
  std::string made;

  // "target Call(arguments) = result", or "target Call() -> made" for New... calls.
  std::string ToString() const;
};

class RecordingCollection;

class RecordingPropertyMap final : public AAX_IPropertyMap {
 public:
  AAX_Result AddProperty(AAX_EProperty property, AAX_CPropertyValue value) override;
  bool GetProperty(AAX_EProperty property, AAX_CPropertyValue* value) const override;

  std::optional<AAX_CPropertyValue> Get(AAX_EProperty property) const;
  // In the order first added; adding again replaces the value in place.
  const std::vector<std::pair<AAX_EProperty, AAX_CPropertyValue>>& Properties() const { return properties; }
  const std::string& Name() const { return name; }

 private:
  friend class RecordingCollection;
  RecordingPropertyMap(RecordingCollection* owner, std::string name) : owner(owner), name(std::move(name)) {}

  RecordingCollection* owner;
  std::string name;
  std::vector<std::pair<AAX_EProperty, AAX_CPropertyValue>> properties;
};

enum class FieldKind {
  AudioIn,
  AudioOut,
  AudioBufferLength,
  SideChainIn,
  AuxOutputStem,
  Meters,
  MIDINode,
  EffectInstance
};

struct RecordedField {
  FieldKind kind = FieldKind::AudioIn;
  AAX_CFieldIndex index = 0;
  // Aux output stems.
  AAX_EStemFormat stemFormat = AAX_eStemFormat_None;
  // Aux output stems and nodes.
  std::string name;
  // Nodes.
  AAX_EMIDINodeType nodeType = AAX_eMIDINodeType_LocalInput;
  std::uint32_t channelMask = 0;
  // Meters.
  std::vector<AAX_CTypeID> meterIDs;
};

struct RecordedProcessProc {
  AAX_CProcessProc proc;
  const RecordingPropertyMap* properties;
};

class RecordingComponentDescriptor final : public AAX_IComponentDescriptor {
 public:
  AAX_Result AddAudioIn(AAX_CFieldIndex field) override;
  AAX_Result AddAudioOut(AAX_CFieldIndex field) override;
  AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) override;
  AAX_Result AddSideChainIn(AAX_CFieldIndex field) override;
  AAX_Result AddAuxOutputStem(AAX_CFieldIndex field, AAX_EStemFormat format, const char* name) override;
  AAX_Result AddMeters(AAX_CFieldIndex field, const AAX_CTypeID* meterIDs, std::int32_t count) override;
  AAX_Result AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name,
                         std::uint32_t channelMask) override;
  AAX_Result AddEffectInstance(AAX_CFieldIndex field) override;
  AAX_IPropertyMap* NewPropertyMap() override;
  AAX_Result AddProcessProc(AAX_CProcessProc processProc, AAX_IPropertyMap* properties) override;

  const std::vector<RecordedField>& Fields() const { return fields; }
  const std::vector<RecordedProcessProc>& ProcessProcs() const { return processProcs; }
  // The property map given with the last process procedure, or null.
  const RecordingPropertyMap* Properties() const;
  const std::string& Name() const { return name; }

 private:
  friend class RecordingCollection;
  friend class RecordingEffectDescriptor;
  RecordingComponentDescriptor(RecordingCollection* owner, const void* maker, std::string name)
      : owner(owner), maker(maker), name(std::move(name)) {}
  AAX_Result AddField(DescribeCall call, RecordedField field, std::string arguments);

  RecordingCollection* owner;
  const void* maker;  // the effect descriptor that made it
  std::string name;
  std::vector<RecordedField> fields;
  std::vector<RecordedProcessProc> processProcs;
  std::vector<const RecordingPropertyMap*> madeMaps;
};

class RecordingEffectDescriptor final : public AAX_IEffectDescriptor {
 public:
  AAX_IComponentDescriptor* NewComponentDescriptor() override;
  AAX_Result AddComponent(AAX_IComponentDescriptor* component) override;
  AAX_Result AddName(const char* name) override;
  AAX_Result AddCategory(std::uint32_t category) override;
  AAX_Result AddProcPtr(AAX_CCreateObjectProc proc, AAX_EProcPtrID procID) override;

  const std::vector<std::string>& Names() const { return names; }
  const std::vector<std::uint32_t>& Categories() const { return categories; }
  // The components added, in order.
  const std::vector<const RecordingComponentDescriptor*>& Components() const { return components; }
  const std::vector<std::pair<AAX_EProcPtrID, AAX_CCreateObjectProc>>& CreateProcs() const { return createProcs; }
  // The procedure last registered under the ID, or null.
  AAX_CCreateObjectProc CreateProc(AAX_EProcPtrID procID) const;
  const std::string& Name() const { return name; }

 private:
  friend class RecordingCollection;
  RecordingEffectDescriptor(RecordingCollection* owner, std::string name) : owner(owner), name(std::move(name)) {}

  RecordingCollection* owner;
  std::string name;
  std::vector<std::string> names;
  std::vector<std::uint32_t> categories;
  std::vector<const RecordingComponentDescriptor*> components;
  std::vector<std::pair<AAX_EProcPtrID, AAX_CCreateObjectProc>> createProcs;
};

struct RecordedEffect {
  std::string effectID;
  const RecordingEffectDescriptor* descriptor;
};

class RecordingCollection : public AAX_ICollection {
 public:
  RecordingCollection() = default;
  RecordingCollection(const RecordingCollection&) = delete;
  RecordingCollection& operator=(const RecordingCollection&) = delete;
  ~RecordingCollection() override;

  AAX_IEffectDescriptor* NewDescriptor() override;
  AAX_Result AddEffect(AAX_CEffectID effectID, AAX_IEffectDescriptor* descriptor) override;
  AAX_Result SetManufacturerName(const char* name) override;
  AAX_Result AddPackageName(const char* name) override;
  AAX_Result SetPackageVersion(std::uint32_t version) override;

  // Every later call of this kind answers result; New... calls hand out null for any result but
  // AAX_SUCCESS. Null pointers and objects from elsewhere answer AAX_ERROR_NULL_OBJECT anyway.
  void SetResult(DescribeCall call, AAX_Result result);

  const std::vector<RecordedCall>& Calls() const { return calls; }
  // The calls as RecordedCall::ToString lines.
  std::vector<std::string> CallLog() const;

  const std::vector<RecordedEffect>& Effects() const { return effects; }
  const std::vector<std::string>& PackageNames() const { return packageNames; }
  const std::optional<std::string>& ManufacturerName() const { return manufacturerName; }
  const std::optional<std::uint32_t>& PackageVersion() const { return packageVersion; }
  // Every descriptor handed out, added as an effect or not.
  std::size_t DescriptorCount() const { return descriptors.size(); }
  const RecordingEffectDescriptor* Descriptor(std::size_t i) const { return descriptors.at(i).get(); }

 private:
  friend class RecordingPropertyMap;
  friend class RecordingComponentDescriptor;
  friend class RecordingEffectDescriptor;

  AAX_Result ResultFor(DescribeCall call) const;
  // Records a call with its configured result, or with refusal when that is not AAX_SUCCESS,
  // and answers the result to give.
  AAX_Result Record(DescribeCall call, const std::string& target, std::string arguments,
                    AAX_Result refusal = AAX_SUCCESS);
  void RecordMade(DescribeCall call, const std::string& target, const std::string& made);
  RecordingComponentDescriptor* MakeComponent(const void* maker);
  RecordingPropertyMap* MakePropertyMap();
  RecordingEffectDescriptor* FindDescriptor(const AAX_IEffectDescriptor* descriptor) const;
  const RecordingComponentDescriptor* FindComponent(const AAX_IComponentDescriptor* component) const;
  const RecordingPropertyMap* FindPropertyMap(const AAX_IPropertyMap* map) const;

  std::map<DescribeCall, AAX_Result> results;
  std::vector<RecordedCall> calls;
  std::vector<std::unique_ptr<RecordingEffectDescriptor>> descriptors;
  std::vector<std::unique_ptr<RecordingComponentDescriptor>> componentStore;
  std::vector<std::unique_ptr<RecordingPropertyMap>> mapStore;
  std::vector<RecordedEffect> effects;
  std::vector<std::string> packageNames;
  std::optional<std::string> manufacturerName;
  std::optional<std::uint32_t> packageVersion;
};

// A host that has no descriptor to give: NewDescriptor answers null (and is recorded).
class NoDescriptorCollection final : public RecordingCollection {
 public:
  NoDescriptorCollection() { SetResult(DescribeCall::NewDescriptor, AAX_ERROR_NULL_OBJECT); }
};

}  // namespace vorlak::aaxhost
