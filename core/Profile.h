#pragma once

// What differs between the platform profiles. Each module links exactly one profile's translation
// units (win/ or mac/), so the product is compiled once per format and asks these at run time.

#include "framework/PluginConfig.h"

namespace vorlak::profile {

// The profile's own configuration fields (identifiers of the platform's bundle, for instance).
void AdjustPluginConfig(iplug::PluginConfig& config);

// Period of the editor's periodic update, in milliseconds.
int EditorTimerPeriodMs();

// How the four words of the VST 3 class ID become its 16 bytes: the COM GUID image on Windows,
// big-endian words on macOS. Hosts write the ID as text from these bytes, so each platform's
// order is what lets a project saved on one system find the plug-in on the other.
enum class ClassIdByteOrder { ComGuid, BigEndianWords };
ClassIdByteOrder Vst3ClassIdByteOrder();

// Short name of the profile ("win", "mac"), for diagnostics and tests.
const char* Name();

}  // namespace vorlak::profile
