/*
 * Builds the configuration handed to the framework from the fixed product values and the format's
 * version from FormatVersion; the linked profile's AdjustPluginConfig runs last, so whatever it
 * sets overrides the shared values.
 */
#include "core/ProductConfig.h"

#include "core/ParamIndex.h"
#include "core/Profile.h"

namespace vorlak {

iplug::PluginConfig MakePluginConfig() {
  iplug::PluginConfig c;
  c.paramCount = kParamCount;
  c.presetCount = 13;
  // Two I/O configurations, one in one out and two in two out; the AAX description pairs each with
  // one entry of its type ID tables.
  c.channelIO = "1-1 2-2";
  c.pluginName = "VorlakK52";
  c.productName = "VorlakK52";
  c.makerName = "Vorlak";
  c.version = FormatVersion();
  c.uniqueId = iplug::FourCC("Vuda");
  c.makerId = iplug::FourCC("VrLk");
  c.latency = 0;
  c.midiIn = false;
  c.midiOut = false;
  c.midiExtra = false;
  c.keepsStateChunks = true;
  c.pluginKind = 0;
  c.hasEditor = true;
  c.editorWidth = 800;
  c.editorHeight = 600;
  c.minEditorWidth = 266;
  c.maxEditorWidth = 2400;
  c.minEditorHeight = 200;
  c.maxEditorHeight = 1800;
  c.hostResizable = false;
  c.bundleId = "";
  c.appGroupId = "";
  profile::AdjustPluginConfig(c);
  return c;
}

}  // namespace vorlak
