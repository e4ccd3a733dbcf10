// Any bytes as a user preset file. A load that is refused changes nothing; a load that is taken
// leaves every parameter in its range, and saving that state and loading it again gives the same
// values.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzHome.h"
#include "FuzzSupport.h"

namespace {

std::vector<double> Values(const VorlakK52& plugin) {
  std::vector<double> v;
  for (int i = 0; i < plugin.NParams(); ++i) v.push_back(plugin.GetParam(i)->Value());
  return v;
}

std::vector<std::string> SlotNames(const VorlakK52& plugin) {
  std::vector<std::string> names;
  for (int i = 0; i < plugin.NPresets(); ++i) names.emplace_back(plugin.PresetName(i));
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  const fuzzsupport::FuzzHome& home = fuzzsupport::Home();
  VorlakK52& plugin = fuzzsupport::Plugin();
  iplug::UiThreadScope ui(plugin.UiMutex());
  plugin.DefaultParamValues();

  const std::string path = (home.folder / "fuzz.fxp").string();
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const std::vector<double> before = Values(plugin);
  const std::vector<std::string> namesBefore = SlotNames(plugin);
  const int current = plugin.CurrentPresetIdx();

  const bool loaded = plugin.LoadPresetFile(path.c_str());
  fuzzsupport::CheckParameterRanges(plugin);
  if (plugin.CurrentPresetIdx() != current || plugin.NPresets() != static_cast<int>(namesBefore.size())) std::abort();
  if (!loaded) {
    if (Values(plugin) != before || SlotNames(plugin) != namesBefore) std::abort();
    return 0;
  }

  // What was loaded saves and loads again unchanged.
  const std::vector<double> after = Values(plugin);
  const std::string again = (home.folder / "again.fxp").string();
  if (!plugin.SavePresetFile(again.c_str())) std::abort();
  plugin.DefaultParamValues();
  if (!plugin.LoadPresetFile(again.c_str())) std::abort();
  if (Values(plugin) != after) std::abort();
  return 0;
}
