#pragma once

#include <cstdint>

#include "framework/PluginConfig.h"

namespace vorlak {

// The configuration the plug-in constructor hands to the framework base: the values every
// deliverable shares, the format's version and the platform profile's own few fields.
iplug::PluginConfig MakePluginConfig();

// The version of the deliverable's format: one translation unit per format (core/vst3, core/aax).
int32_t FormatVersion();

}  // namespace vorlak
