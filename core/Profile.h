#pragma once

// What differs between the deliverables. Each module links exactly one profile's translation units
// (core/profile/<name>/), so shared code is compiled once and asks these functions at run time.

#include "core/PluginConfig.h"
#include "editor/EditorPage.h"

namespace vorlak::profile {

// The configuration the plug-in constructor hands to the framework base.
iplug::PluginConfig MakePluginConfig();

// Period of the editor's periodic update, in milliseconds.
int EditorTimerPeriodMs();

// How the four words of the VST 3 class ID become its 16 bytes: the COM GUID image on Windows,
// big-endian words on macOS. Hosts write the ID as text from these bytes, so each platform's
// order is what lets a project saved on one system find the plug-in on the other.
enum class ClassIdByteOrder { ComGuid, BigEndianWords };
ClassIdByteOrder Vst3ClassIdByteOrder();

// The revision of the editor page this deliverable carries.
EditorPageRevision EditorPage();

// Short name of the profile ("win", "mac", "aax"), for diagnostics and tests.
const char* Name();

}  // namespace vorlak::profile
