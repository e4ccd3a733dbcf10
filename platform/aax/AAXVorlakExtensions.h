#pragma once
// The plug-in's own extension of its effect-parameters object, not part of AAX: it lets the
// project's test host list and recall the preset bank, as the VST 3 modules' preset access does
// (AAX hosts keep presets of their own, as chunks, and offer a plug-in's bank nowhere). A host finds
// it on the effect-parameters object with dynamic_cast. UI thread.

#include <cstdint>
#include <string>

#include "platform/aax/AAXTypes.h"

class AAX_IVorlakPresetAccess {
 public:
  virtual ~AAX_IVorlakPresetAccess() = default;
  virtual std::int32_t GetPresetCount() const = 0;
  // The name of preset `index`; AAX_ERROR_INVALID_ARGUMENT outside the bank.
  virtual AAX_Result GetPresetName(std::int32_t index, std::string* name) const = 0;
  // Recalls the first preset of that exact name, and the host hears every value as the effect sets
  // them; AAX_ERROR_INVALID_ARGUMENT when no preset has it.
  virtual AAX_Result RecallPreset(const char* name) = 0;
};
