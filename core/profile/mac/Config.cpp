/*
 * The macOS profile adds bundle and app group identifiers to the shared configuration, runs the
 * editor timer every 20 ms and uses the current page.
 */
#include "core/Profile.h"
#include "core/VorlakConfig.h"

namespace vorlak::profile {

iplug::PluginConfig MakePluginConfig() {
  iplug::PluginConfig c = vorlak::BasePluginConfig();
  c.bundleId = "com.Vorlak.vst3.VorlakK52";
  c.appGroupId = "group.com.Vorlak.VorlakK52";
  return c;
}

int EditorTimerPeriodMs() { return 20; }

EditorPageRevision EditorPage() { return EditorPageRevision::Current; }

const char* Name() { return "mac"; }

}  // namespace vorlak::profile
