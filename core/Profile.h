#pragma once

// What differs between the deliverables. Each module links exactly one profile's translation units
// (core/profile/<name>/), so shared code is compiled once and asks these functions at run time.

#include "core/PluginConfig.h"

namespace vorlak::profile {

// The configuration the plug-in constructor hands to the framework base.
iplug::PluginConfig MakePluginConfig();

// Period of the editor's periodic update, in milliseconds.
int EditorTimerPeriodMs();

// Short name of the profile ("win", "mac", "aax"), for diagnostics and tests.
const char* Name();

}  // namespace vorlak::profile
