/*
 * Provides the shared configuration as an inline function that each profile's config copies before
 * changing its own fields. The Windows profile returns it unchanged, the macOS profile adds its
 * identifiers, and the AAX profile replaces the version.
 */
#pragma once

#include "core/PluginConfig.h"

namespace vorlak {

// The values all deliverables share; each profile adjusts its own few fields.
inline iplug::PluginConfig BasePluginConfig() {
  iplug::PluginConfig c;
  c.paramCount = 20;
  c.presetCount = 13;
  c.channelIO = "1-1 2-2";
  c.pluginName = "VorlakK52";
  c.productName = "VorlakK52";
  c.makerName = "Vorlak";
  c.version = 0x00010100;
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
  return c;
}

}  // namespace vorlak
