/*
 * A plain configuration record handed to the framework's base constructor; every field has a
 * default, so a plug-in sets only the fields it needs.
 */
#pragma once

#include <cstdint>

namespace iplug {

// Fixed framework configuration handed to the base constructor.
struct PluginConfig {
  int32_t paramCount = 0;
  int32_t presetCount = 0;
  const char* channelIO = "";
  const char* pluginName = "";
  const char* productName = "";
  const char* makerName = "";
  int32_t version = 0;  // major << 16 | minor << 8 | revision
  uint32_t uniqueId = 0;
  uint32_t makerId = 0;
  int32_t latency = 0;
  bool midiIn = false;
  bool midiOut = false;
  bool midiExtra = false;
  bool keepsStateChunks = false;
  int32_t pluginKind = 0;
  bool hasEditor = false;
  int32_t editorWidth = 0;
  int32_t editorHeight = 0;
  int32_t minEditorWidth = 0;
  int32_t maxEditorWidth = 0;
  int32_t minEditorHeight = 0;
  int32_t maxEditorHeight = 0;
  bool hostResizable = false;
  const char* bundleId = "";
  const char* appGroupId = "";
};

// Packs four characters into a 32-bit id with the first character in the top byte, so "ABCD" gives
// 0x41424344. Casting through unsigned char stops characters above 127 from sign-extending into
// the higher bytes.
constexpr uint32_t FourCC(const char (&code)[5]) {
  return static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24 |
         static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}

}  // namespace iplug
