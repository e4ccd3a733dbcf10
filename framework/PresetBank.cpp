/*
 * Manages the preset bank. MakePreset and MakePresetsFromState fill slots in order. A recall
 * either reads a filled slot's state through ReadState or, for an empty slot, names it and
 * captures the current state. The current index moves only when a recall succeeds.
 * StoreStateInCurrentPreset rewrites the current slot from the live state.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "framework/IPluginBase.h"

namespace iplug {

namespace {
void CopySlotName(PresetSlot& slot, const char* name) {
  std::snprintf(slot.name, sizeof slot.name, "%s", name ? name : "");
}
}  // namespace

PresetSlot* IPluginBase::NextUninitialisedSlot() {
  for (auto& slot : presetSlots)
    if (!slot->initialised) return slot.get();
  return nullptr;
}

const PresetSlot* IPluginBase::GetPresetSlot(int index) const {
  return index >= 0 && index < NPresets() ? presetSlots[static_cast<size_t>(index)].get() : nullptr;
}

void IPluginBase::MakePresetsFromState(const char* name, int count) {
  if (count <= 0) return;
  if (!name) name = "Empty";
  for (int i = 0; i < count; ++i) {
    PresetSlot* slot = NextUninitialisedSlot();
    // Once every slot is filled, the remaining iterations do nothing.
    if (!slot) continue;
    slot->initialised = true;
    CopySlotName(*slot, name);
    WriteState(slot->data);
  }
}

void IPluginBase::MakePreset(const char* name, std::initializer_list<double> values) {
  MakePreset(name, std::span<const double>(values.begin(), values.size()));
}

void IPluginBase::MakePreset(const char* name, std::span<const double> values) {
  PresetSlot* slot = NextUninitialisedSlot();
  if (!slot) return;
  slot->initialised = true;
  CopySlotName(*slot, name);
  // Values are stored as given; a short list leaves the block short, as a raw block that ends early.
  int n = 0;
  for (double v : values) {
    // Values beyond NParams are dropped: with 3 parameters, a 5-value list stores 3.
    if (n++ == NParams()) break;
    slot->data.Append(v);
  }
}

bool IPluginBase::RecallPreset(int index) {
  if (index < 0 || index >= NPresets()) return false;
  PresetSlot& slot = *presetSlots[static_cast<size_t>(index)];
  if (slot.initialised) {
    // A read that ends at position 0 counts as a failure, the same as a negative result.
    if (ReadState(slot.data, 0) <= 0) return false;
  } else {
    slot.initialised = true;
    // The count starts at 1 and adds each slot whose name contains "user preset", so with two such
    // names this slot becomes "user preset 3".
    int count = 1;
    for (const auto& other : presetSlots)
      if (std::strstr(other->name, "user preset")) ++count;
    std::snprintf(slot.name, sizeof slot.name, "%s %d", "user preset", count);
    if (!WriteState(slot.data)) return false;
  }
  // Only a successful read or write reaches this point, so a failed recall keeps the previous
  // index.
  currentPresetIndex = index;
  PresetRecalled();
  StateRestored();
  return true;
}

bool IPluginBase::RecallPresetByName(const char* name) {
  if (!name || !*name) return false;
  for (int i = 0; i < NPresets(); ++i)
    if (std::strcmp(presetSlots[static_cast<size_t>(i)]->name, name) == 0) return RecallPreset(i);
  return false;
}

const char* IPluginBase::PresetName(int index) const {
  const PresetSlot* slot = GetPresetSlot(index);
  return slot ? slot->name : "";
}

void IPluginBase::StoreStateInCurrentPreset(const char* name) {
  if (currentPresetIndex < 0 || currentPresetIndex >= NPresets()) return;
  PresetSlot& slot = *presetSlots[static_cast<size_t>(currentPresetIndex)];
  // WriteState appends, so clearing first leaves the slot holding exactly one state.
  slot.data.Clear();
  WriteState(slot.data);
  if (name && *name) CopySlotName(slot, name);
}

void IPluginBase::DefaultParamValues() { DefaultParamValues(0, NParams() - 1); }

void IPluginBase::DefaultParamValues(int first, int last) {
  // Indexes outside the list are skipped; limiting the range first also keeps the loop counter
  // from running past the largest int when `last` is huge.
  first = std::max(first, 0);
  // With no parameters, last is -1 and the loop does not run.
  last = std::min(last, NParams() - 1);
  for (int i = first; i <= last; ++i)
    if (IParam* param = GetParam(i)) param->Set(param->defaultValue);
}

}  // namespace iplug
