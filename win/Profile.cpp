// The Windows profile, shared by the Windows VST 3 module and the AAX module.
#include "core/Profile.h"

namespace vorlak::profile {

void AdjustPluginConfig(iplug::PluginConfig&) {}

int EditorTimerPeriodMs() { return 50; }

ClassIdByteOrder Vst3ClassIdByteOrder() { return ClassIdByteOrder::ComGuid; }

const char* Name() { return "win"; }

}  // namespace vorlak::profile
