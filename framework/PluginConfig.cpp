/*
 * Parses channel-configuration text into input and output pairs, and spells packed versions as
 * dotted text.
 */
#include "framework/PluginConfig.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace iplug {

std::vector<ChannelIO> ParseChannelIO(const char* text) {
  std::vector<ChannelIO> result;
  std::istringstream configs(text ? text : "");
  std::string token;
  while (configs >> token) {
    const size_t dash = token.find('-');
    if (dash == std::string::npos) continue;
    // For "2-3-4" the right side is "3-4", which atoi reads as 3.
    result.push_back({std::atoi(token.substr(0, dash).c_str()), std::atoi(token.substr(dash + 1).c_str())});
  }
  return result;
}

std::string VersionText(int32_t version) {
  char text[32];
  // For example, 0x010203 gives "1.2.3"; 32 bytes hold any three such fields.
  std::snprintf(text, sizeof text, "%d.%d.%d", (version >> 16) & 0xFFFF, (version >> 8) & 0xFF, version & 0xFF);
  return text;
}

}  // namespace iplug
