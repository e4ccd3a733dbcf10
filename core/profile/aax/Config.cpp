/*
 * Supplies the AAX profile: the shared configuration with the AAX version, a 50 ms editor timer,
 * and the AAX page revision.
 */
#include "core/Profile.h"
#include "core/VorlakConfig.h"

namespace vorlak::profile {

iplug::PluginConfig MakePluginConfig() {
  iplug::PluginConfig c = vorlak::BasePluginConfig();
  c.version = 0x00010000;
  return c;
}

int EditorTimerPeriodMs() { return 50; }

EditorPageRevision EditorPage() { return EditorPageRevision::Aax; }

const char* Name() { return "aax"; }

}  // namespace vorlak::profile
