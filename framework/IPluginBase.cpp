/*
 * Builds the plug-in base with one empty preset slot per configured preset, frees those slots on
 * destruction, and records the host's version and kind.
 */
#include "framework/IPluginBase.h"

namespace iplug {

IPluginBase::IPluginBase(const PluginConfig& configIn)
    : WebViewEditorDelegate(configIn.paramCount, configIn.editorWidth, configIn.editorHeight), config(configIn) {
  currentPresetIndex = 0;
  for (int i = 0; i < config.presetCount; ++i) presetSlots.push_back(std::make_unique<PresetSlot>());
}

IPluginBase::~IPluginBase() { ClearPresetSlots(); }

void IPluginBase::ClearPresetSlots() {
  // Last to first, as they were made.
  while (!presetSlots.empty()) presetSlots.pop_back();
}

void IPluginBase::IdentifyHost(const char* hostName, int version) {
  hostVersion = version;
  // A thread that reads the kind through GetHostKind's acquire load also sees the version stored
  // just before this release store.
  hostKind.store(HostKindFromName(hostName), std::memory_order_release);
}

}  // namespace iplug
