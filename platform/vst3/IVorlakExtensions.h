#pragma once
// The plug-in's own extension interface, not part of VST 3: lets the project's command-line host
// list and recall the preset bank, which the plug-in offers real hosts no program list for.

#include "platform/vst3/FUnknown.h"

namespace vorlak {

class IPresetAccess : public Steinberg::FUnknown {
 public:
  static constexpr Steinberg::FUID iid = Steinberg::MakeIid(0xC5FDD5EA, 0x201247FE, 0x88BAB07C, 0x2AD04EEA);

  virtual Steinberg::int32 getPresetCount() = 0;
  // Copies the name of preset `index` (UTF-8, zero-terminated, cut to `size` bytes).
  virtual Steinberg::tresult getPresetName(Steinberg::int32 index, Steinberg::char8* name, Steinberg::int32 size) = 0;
  // Recalls the first preset of that exact name; kResultFalse when none has it.
  virtual Steinberg::tresult recallPreset(const Steinberg::char8* name) = 0;
};

}  // namespace vorlak
