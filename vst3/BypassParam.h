#pragma once

#include "platform/vst3/Types.h"

namespace iplug {

// The framework's own processing bypass, offered to VST 3 hosts beside the plug-in's parameters
// and saved as the word after the state chunk. It is not the plug-in's "Bypass" parameter.
inline constexpr Steinberg::uint32 kVst3BypassParamId = 65536;
inline constexpr const char* kVst3BypassTitle = "Bypass";

}  // namespace iplug
