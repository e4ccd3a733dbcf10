/*
 * The Windows profile keeps the shared configuration unchanged, with a 50 ms editor timer and the
 * current editor page.
 */
#include "core/Profile.h"
#include "core/VorlakConfig.h"

namespace vorlak::profile {

iplug::PluginConfig MakePluginConfig() {
  return vorlak::BasePluginConfig();
}

int EditorTimerPeriodMs() { return 50; }

EditorPageRevision EditorPage() { return EditorPageRevision::Current; }

const char* Name() { return "win"; }

}  // namespace vorlak::profile
