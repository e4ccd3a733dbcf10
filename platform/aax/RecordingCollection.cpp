/*
 * Records each describe call a module makes as a line in a call log, and keeps what succeeded so a
 * test host can inspect the effects, components and property maps afterwards. The collection owns
 * every descriptor, component and map it hands out, and it recognises only those pointers: any
 * other pointer is logged as foreign and refused with AAX_ERROR_NULL_OBJECT. Each call's answer
 * comes from Record: a refusal passed in by the caller wins, then a result injected with SetResult
 * for that call, then success. State is kept only on success, so an injected failure leaves a log
 * line but nothing stored.
 */
#include "platform/aax/RecordingCollection.h"

#include <cstdio>

namespace vorlak::aaxhost {

namespace {

// A null pointer logs as unquoted null, which sets it apart from the text "null".
std::string Quoted(const char* text) { return text ? "\"" + std::string(text) + "\"" : "null"; }

std::string Hex(std::uint32_t value) {
  char text[16];
  // The 16-byte buffer holds "0x", eight hex digits and the NUL with room to spare.
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

// The std::string stops at the first NUL byte, so a code with a zero byte is logged cut short
// there.
std::string FourCC(AAX_CTypeID id) { return "'" + std::string(AAX_FourCCText(id).data()) + "'"; }

const char* NodeTypeName(AAX_EMIDINodeType type) {
  switch (type) {
    case AAX_eMIDINodeType_LocalInput:
      return "LocalInput";
    case AAX_eMIDINodeType_LocalOutput:
      return "LocalOutput";
    case AAX_eMIDINodeType_Global:
      return "Global";
    case AAX_eMIDINodeType_Transport:
      return "Transport";
  }
  // Reached for any value outside the four named node types.
  return "?";
}

// Builds a field with only its kind and slot set; the callers fill in the kind-specific members.
RecordedField Field(FieldKind kind, AAX_CFieldIndex index) {
  RecordedField field;
  field.kind = kind;
  field.index = index;
  return field;
}

// Procedure pointers are logged only as present or absent, so the log does not depend on
// addresses.
std::string Proc(bool present) { return present ? "proc" : "null"; }

}  // namespace

const char* DescribeCallName(DescribeCall call) {
  switch (call) {
    case DescribeCall::NewDescriptor:
      return "NewDescriptor";
    case DescribeCall::AddEffect:
      return "AddEffect";
    case DescribeCall::SetManufacturerName:
      return "SetManufacturerName";
    case DescribeCall::AddPackageName:
      return "AddPackageName";
    case DescribeCall::SetPackageVersion:
      return "SetPackageVersion";
    case DescribeCall::NewComponentDescriptor:
      return "NewComponentDescriptor";
    case DescribeCall::AddComponent:
      return "AddComponent";
    case DescribeCall::AddName:
      return "AddName";
    case DescribeCall::AddCategory:
      return "AddCategory";
    case DescribeCall::AddProcPtr:
      return "AddProcPtr";
    case DescribeCall::AddAudioIn:
      return "AddAudioIn";
    case DescribeCall::AddAudioOut:
      return "AddAudioOut";
    case DescribeCall::AddAudioBufferLength:
      return "AddAudioBufferLength";
    case DescribeCall::AddSideChainIn:
      return "AddSideChainIn";
    case DescribeCall::AddAuxOutputStem:
      return "AddAuxOutputStem";
    case DescribeCall::AddMeters:
      return "AddMeters";
    case DescribeCall::AddMIDINode:
      return "AddMIDINode";
    case DescribeCall::AddEffectInstance:
      return "AddEffectInstance";
    case DescribeCall::NewPropertyMap:
      return "NewPropertyMap";
    case DescribeCall::AddProcessProc:
      return "AddProcessProc";
    case DescribeCall::AddProperty:
      return "AddProperty";
  }
  return "?";
}

std::string RecordedCall::ToString() const {
  std::string line = target + " " + DescribeCallName(call) + "(" + arguments + ")";
  // Factory calls show what they made (for example "collection NewDescriptor() -> effect 0");
  // every other call shows its numeric result.
  if (!made.empty()) return line + " -> " + made;
  return line + " = " + std::to_string(result);
}

// Property maps

AAX_Result RecordingPropertyMap::AddProperty(AAX_EProperty property, AAX_CPropertyValue value) {
  // The call is logged before anything is stored; the value appears as its 32-bit pattern in hex,
  // so a stereo stem format reads 0x00010002.
  const AAX_Result result = owner->Record(DescribeCall::AddProperty, name,
                                          std::to_string(property) + ", " + Hex(static_cast<std::uint32_t>(value)));
  if (result != AAX_SUCCESS) return result;
  // Setting a property again replaces its value in place, so each property appears once and keeps
  // the position of its first setting.
  for (auto& entry : properties)
    if (entry.first == property) {
      entry.second = value;
      return result;
    }
  properties.emplace_back(property, value);
  return result;
}

bool RecordingPropertyMap::GetProperty(AAX_EProperty property, AAX_CPropertyValue* value) const {
  const auto found = Get(property);
  if (!found) return false;
  // The out-pointer is optional; the answer alone tells whether the property was set.
  if (value) *value = *found;
  return true;
}

std::optional<AAX_CPropertyValue> RecordingPropertyMap::Get(AAX_EProperty property) const {
  for (const auto& entry : properties)
    if (entry.first == property) return entry.second;
  return std::nullopt;
}

// Component descriptors

AAX_Result RecordingComponentDescriptor::AddField(DescribeCall call, RecordedField field, std::string arguments) {
  // A field is kept only on success, so fields follows the order of accepted calls.
  const AAX_Result result = owner->Record(call, name, std::move(arguments));
  if (result == AAX_SUCCESS) fields.push_back(std::move(field));
  return result;
}

AAX_Result RecordingComponentDescriptor::AddAudioIn(AAX_CFieldIndex field) {
  return AddField(DescribeCall::AddAudioIn, Field(FieldKind::AudioIn, field), std::to_string(field));
}

AAX_Result RecordingComponentDescriptor::AddAudioOut(AAX_CFieldIndex field) {
  return AddField(DescribeCall::AddAudioOut, Field(FieldKind::AudioOut, field), std::to_string(field));
}

AAX_Result RecordingComponentDescriptor::AddAudioBufferLength(AAX_CFieldIndex field) {
  return AddField(DescribeCall::AddAudioBufferLength, Field(FieldKind::AudioBufferLength, field),
                  std::to_string(field));
}

AAX_Result RecordingComponentDescriptor::AddSideChainIn(AAX_CFieldIndex field) {
  return AddField(DescribeCall::AddSideChainIn, Field(FieldKind::SideChainIn, field), std::to_string(field));
}

AAX_Result RecordingComponentDescriptor::AddAuxOutputStem(AAX_CFieldIndex field, AAX_EStemFormat format,
                                                          const char* stemName) {
  std::string arguments = std::to_string(field) + ", " + Hex(format) + ", " + Quoted(stemName);
  // A null stem name is logged and refused, and no field is kept.
  if (stemName == nullptr)
    return owner->Record(DescribeCall::AddAuxOutputStem, name, std::move(arguments), AAX_ERROR_NULL_OBJECT);
  RecordedField recorded = Field(FieldKind::AuxOutputStem, field);
  recorded.stemFormat = format;
  recorded.name = stemName;
  return AddField(DescribeCall::AddAuxOutputStem, std::move(recorded), std::move(arguments));
}

AAX_Result RecordingComponentDescriptor::AddMeters(AAX_CFieldIndex field, const AAX_CTypeID* meterIDs,
                                                   std::int32_t count) {
  std::string list;
  RecordedField recorded = Field(FieldKind::Meters, field);
  // The loop runs only with a list, and a count of zero or less gives an empty list, so a null
  // list with count 0 or -1 is accepted with no meters.
  for (std::int32_t i = 0; meterIDs != nullptr && i < count; ++i) {
    list += (i ? ", " : "") + FourCC(meterIDs[i]);
    recorded.meterIDs.push_back(meterIDs[i]);
  }
  std::string arguments = std::to_string(field) + ", [" + list + "]";
  // Only a null list that claims entries is refused.
  if (meterIDs == nullptr && count > 0)
    return owner->Record(DescribeCall::AddMeters, name, std::move(arguments), AAX_ERROR_NULL_OBJECT);
  return AddField(DescribeCall::AddMeters, std::move(recorded), std::move(arguments));
}

AAX_Result RecordingComponentDescriptor::AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type,
                                                     const char* nodeName, std::uint32_t channelMask) {
  std::string arguments =
      std::to_string(field) + ", " + NodeTypeName(type) + ", " + Quoted(nodeName) + ", " + Hex(channelMask);
  // A null node name is logged and refused, and no field is kept.
  if (nodeName == nullptr)
    return owner->Record(DescribeCall::AddMIDINode, name, std::move(arguments), AAX_ERROR_NULL_OBJECT);
  RecordedField recorded = Field(FieldKind::MIDINode, field);
  recorded.nodeType = type;
  recorded.name = nodeName;
  recorded.channelMask = channelMask;
  return AddField(DescribeCall::AddMIDINode, std::move(recorded), std::move(arguments));
}

AAX_Result RecordingComponentDescriptor::AddEffectInstance(AAX_CFieldIndex field) {
  return AddField(DescribeCall::AddEffectInstance, Field(FieldKind::EffectInstance, field), std::to_string(field));
}

AAX_IPropertyMap* RecordingComponentDescriptor::NewPropertyMap() {
  // With an injected failure the call logs null under that result and makes no map.
  if (owner->ResultFor(DescribeCall::NewPropertyMap) != AAX_SUCCESS) {
    owner->RecordMade(DescribeCall::NewPropertyMap, name, "null");
    return nullptr;
  }
  RecordingPropertyMap* map = owner->MakePropertyMap();
  // madeMaps remembers the maps this component made, so AddProcessProc can insist on one of them.
  madeMaps.push_back(map);
  owner->RecordMade(DescribeCall::NewPropertyMap, name, map->Name());
  return map;
}

AAX_Result RecordingComponentDescriptor::AddProcessProc(AAX_CProcessProc processProc, AAX_IPropertyMap* properties) {
  // FindPropertyMap answers null for any pointer the collection did not make, which the log shows
  // as null.
  const RecordingPropertyMap* map = owner->FindPropertyMap(properties);
  std::string arguments = Proc(processProc != nullptr) + ", " + (map ? map->Name() : "null");
  bool mine = false;
  // A map made by another component, or by no component, leaves mine false and the call is
  // refused.
  for (const RecordingPropertyMap* made : madeMaps) mine = mine || made == map;
  if (processProc == nullptr || !mine)
    return owner->Record(DescribeCall::AddProcessProc, name, std::move(arguments), AAX_ERROR_NULL_OBJECT);
  const AAX_Result result = owner->Record(DescribeCall::AddProcessProc, name, std::move(arguments));
  // Each accepted process procedure is kept together with its map, in call order.
  if (result == AAX_SUCCESS) processProcs.push_back({processProc, map});
  return result;
}

const RecordingPropertyMap* RecordingComponentDescriptor::Properties() const {
  // The map of the most recently added process procedure; null while none has been added.
  return processProcs.empty() ? nullptr : processProcs.back().properties;
}

// Effect descriptors

AAX_IComponentDescriptor* RecordingEffectDescriptor::NewComponentDescriptor() {
  if (owner->ResultFor(DescribeCall::NewComponentDescriptor) != AAX_SUCCESS) {
    owner->RecordMade(DescribeCall::NewComponentDescriptor, name, "null");
    return nullptr;
  }
  // The descriptor passes itself as maker, so AddComponent can refuse a component made by another
  // effect descriptor.
  RecordingComponentDescriptor* component = owner->MakeComponent(this);
  owner->RecordMade(DescribeCall::NewComponentDescriptor, name, component->Name());
  return component;
}

AAX_Result RecordingEffectDescriptor::AddComponent(AAX_IComponentDescriptor* component) {
  const RecordingComponentDescriptor* found = owner->FindComponent(component);
  // Logged as the component's own name, "foreign" for a pointer the collection did not make, or
  // "null".
  std::string arguments = found ? found->Name() : component ? "foreign" : "null";
  // An unknown pointer, or a component another descriptor made, is refused.
  if (found == nullptr || found->maker != this)
    return owner->Record(DescribeCall::AddComponent, name, std::move(arguments), AAX_ERROR_NULL_OBJECT);
  const AAX_Result result = owner->Record(DescribeCall::AddComponent, name, std::move(arguments));
  if (result == AAX_SUCCESS) components.push_back(found);
  return result;
}

AAX_Result RecordingEffectDescriptor::AddName(const char* text) {
  // A null name is logged and refused without being kept.
  if (text == nullptr) return owner->Record(DescribeCall::AddName, name, "null", AAX_ERROR_NULL_OBJECT);
  const AAX_Result result = owner->Record(DescribeCall::AddName, name, Quoted(text));
  if (result == AAX_SUCCESS) names.emplace_back(text);
  return result;
}

AAX_Result RecordingEffectDescriptor::AddCategory(std::uint32_t category) {
  const AAX_Result result = owner->Record(DescribeCall::AddCategory, name, std::to_string(category));
  if (result == AAX_SUCCESS) categories.push_back(category);
  return result;
}

AAX_Result RecordingEffectDescriptor::AddProcPtr(AAX_CCreateObjectProc proc, AAX_EProcPtrID procID) {
  std::string arguments = Proc(proc != nullptr) + ", " + std::to_string(procID);
  if (proc == nullptr)
    return owner->Record(DescribeCall::AddProcPtr, name, std::move(arguments), AAX_ERROR_NULL_OBJECT);
  const AAX_Result result = owner->Record(DescribeCall::AddProcPtr, name, std::move(arguments));
  // Every accepted entry is kept, even when a procedure ID repeats.
  if (result == AAX_SUCCESS) createProcs.emplace_back(procID, proc);
  return result;
}

AAX_CCreateObjectProc RecordingEffectDescriptor::CreateProc(AAX_EProcPtrID procID) const {
  AAX_CCreateObjectProc proc = nullptr;
  for (const auto& entry : createProcs)
    if (entry.first == procID) proc = entry.second;
  return proc;
}

// The collection

RecordingCollection::~RecordingCollection() = default;

// A later setting for the same call replaces the earlier one and holds for every later call of
// that kind.
void RecordingCollection::SetResult(DescribeCall call, AAX_Result result) { results[call] = result; }

AAX_Result RecordingCollection::ResultFor(DescribeCall call) const {
  const auto found = results.find(call);
  return found == results.end() ? AAX_SUCCESS : found->second;
}

AAX_Result RecordingCollection::Record(DescribeCall call, const std::string& target, std::string arguments,
                                       AAX_Result refusal) {
  // Example: SetResult(AddName, -20011) makes a non-null AddName answer -20011, while a null name
  // still answers the caller's AAX_ERROR_NULL_OBJECT.
  const AAX_Result result = refusal != AAX_SUCCESS ? refusal : ResultFor(call);
  // Ordinary calls leave made empty, which makes ToString print their result.
  calls.push_back({call, target, std::move(arguments), result, {}});
  return result;
}

void RecordingCollection::RecordMade(DescribeCall call, const std::string& target, const std::string& made) {
  // A factory line carries the injected result when nothing was made, and success otherwise.
  calls.push_back({call, target, {}, made == "null" ? ResultFor(call) : AAX_SUCCESS, made});
}

std::vector<std::string> RecordingCollection::CallLog() const {
  std::vector<std::string> lines;
  lines.reserve(calls.size());
  for (const RecordedCall& call : calls) lines.push_back(call.ToString());
  return lines;
}

RecordingComponentDescriptor* RecordingCollection::MakeComponent(const void* maker) {
  // Names count up across the whole store ("component 0", "component 1", ...), not per effect
  // descriptor.
  componentStore.emplace_back(
      new RecordingComponentDescriptor(this, maker, "component " + std::to_string(componentStore.size())));
  return componentStore.back().get();
}

RecordingPropertyMap* RecordingCollection::MakePropertyMap() {
  // Maps are numbered the same way across every component: "properties 0", "properties 1", ...
  mapStore.emplace_back(new RecordingPropertyMap(this, "properties " + std::to_string(mapStore.size())));
  return mapStore.back().get();
}

RecordingEffectDescriptor* RecordingCollection::FindDescriptor(const AAX_IEffectDescriptor* descriptor) const {
  // Matching is by pointer identity only.
  for (const auto& own : descriptors)
    if (own.get() == descriptor) return own.get();
  return nullptr;
}

const RecordingComponentDescriptor* RecordingCollection::FindComponent(
    const AAX_IComponentDescriptor* component) const {
  for (const auto& own : componentStore)
    if (own.get() == component) return own.get();
  return nullptr;
}

const RecordingPropertyMap* RecordingCollection::FindPropertyMap(const AAX_IPropertyMap* map) const {
  for (const auto& own : mapStore)
    if (own.get() == map) return own.get();
  return nullptr;
}

AAX_IEffectDescriptor* RecordingCollection::NewDescriptor() {
  if (ResultFor(DescribeCall::NewDescriptor) != AAX_SUCCESS) {
    RecordMade(DescribeCall::NewDescriptor, "collection", "null");
    return nullptr;
  }
  // Descriptors are named by their position: "effect 0", "effect 1", ...
  descriptors.emplace_back(new RecordingEffectDescriptor(this, "effect " + std::to_string(descriptors.size())));
  RecordMade(DescribeCall::NewDescriptor, "collection", descriptors.back()->Name());
  return descriptors.back().get();
}

AAX_Result RecordingCollection::AddEffect(AAX_CEffectID effectID, AAX_IEffectDescriptor* descriptor) {
  RecordingEffectDescriptor* found = FindDescriptor(descriptor);
  // The descriptor is logged by name, "foreign" for a pointer the collection did not make, or
  // "null".
  std::string arguments = Quoted(effectID) + ", " + (found ? found->Name() : descriptor ? "foreign" : "null");
  // A null effect ID or an unknown descriptor is refused, and no effect is listed.
  if (effectID == nullptr || found == nullptr)
    return Record(DescribeCall::AddEffect, "collection", std::move(arguments), AAX_ERROR_NULL_OBJECT);
  const AAX_Result result = Record(DescribeCall::AddEffect, "collection", std::move(arguments));
  if (result == AAX_SUCCESS) effects.push_back({effectID, found});
  return result;
}

AAX_Result RecordingCollection::SetManufacturerName(const char* name) {
  // A null name is logged and refused, and the stored manufacturer name stays as it was.
  if (name == nullptr) return Record(DescribeCall::SetManufacturerName, "collection", "null", AAX_ERROR_NULL_OBJECT);
  const AAX_Result result = Record(DescribeCall::SetManufacturerName, "collection", Quoted(name));
  // A later call replaces the manufacturer name, while package names below accumulate.
  if (result == AAX_SUCCESS) manufacturerName = name;
  return result;
}

AAX_Result RecordingCollection::AddPackageName(const char* name) {
  if (name == nullptr) return Record(DescribeCall::AddPackageName, "collection", "null", AAX_ERROR_NULL_OBJECT);
  const AAX_Result result = Record(DescribeCall::AddPackageName, "collection", Quoted(name));
  if (result == AAX_SUCCESS) packageNames.emplace_back(name);
  return result;
}

AAX_Result RecordingCollection::SetPackageVersion(std::uint32_t version) {
  // The version is logged as eight hex digits.
  const AAX_Result result = Record(DescribeCall::SetPackageVersion, "collection", Hex(version));
  if (result == AAX_SUCCESS) packageVersion = version;
  return result;
}

}  // namespace vorlak::aaxhost
