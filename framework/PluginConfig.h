#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// One channel configuration: inputs and outputs of the main buses.
struct ChannelIO {
  int inputs = 0;
  int outputs = 0;
  bool operator==(const ChannelIO&) const = default;
};

// The configurations of a `channelIO` text, written "in-out in-out ...", e.g. "1-1 2-2". Tokens
// without a dash are passed over; a side that is not a number counts 0 channels.
std::vector<ChannelIO> ParseChannelIO(const char* text);

// "major.minor.revision" of a packed version; the one spelling of it in every state, preset file
// and class record.
std::string VersionText(int32_t version);

constexpr uint32_t FourCC(const char (&code)[5]) {
  return static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24 |
         static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}

}  // namespace iplug
