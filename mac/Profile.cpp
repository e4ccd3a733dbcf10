// The macOS profile.
#include "core/Profile.h"

namespace vorlak::profile {

void AdjustPluginConfig(iplug::PluginConfig& c) {
  c.bundleId = "com.Vorlak.vst3.VorlakK52";
  c.appGroupId = "group.com.Vorlak.VorlakK52";
}

int EditorTimerPeriodMs() { return 20; }

// This profile writes VST 3 class IDs as big-endian words.
ClassIdByteOrder Vst3ClassIdByteOrder() { return ClassIdByteOrder::BigEndianWords; }

// The profile's name as the host reports it.
const char* Name() { return "mac"; }

}  // namespace vorlak::profile
