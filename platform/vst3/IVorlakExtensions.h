#pragma once
// The plug-in's own extension interfaces, not part of VST 3: they let the project's command-line
// host list and recall the preset bank (the plug-in offers real hosts no program list) and read
// the meters (which real hosts see only in the editor).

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

class IMeterAccess : public Steinberg::FUnknown {
 public:
  static constexpr Steinberg::FUID iid = Steinberg::MakeIid(0x7A0E51C2, 0x9B3F4D18, 0xA6C2E0B4, 0x51D8F3A7);

  // Levels of the last processed block: input and output meter in dB (VU scale), gain reduction
  // in dB (0 or negative). kResultFalse when the plug-in keeps no meters.
  virtual Steinberg::tresult getMeterValues(double* inputDb, double* outputDb, double* gainReductionDb) = 0;
};

}  // namespace vorlak
