#include "state/Settings.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "framework/Files.h"

namespace vorlak {

using nlohmann::json;

namespace {

constexpr char kPreferencesFile[] = "preferences.json";
constexpr std::string_view kPresetSuffix = ".fxp";

// The whole content of a regular file of at most `limit` bytes; false when it cannot be read, is
// larger, or is no regular file (a FIFO there would otherwise hold the caller until someone writes).
bool ReadSmallFile(const std::string& path, size_t limit, std::string& out) {
  std::FILE* file = iplug::OpenRegularFile(path.c_str());
  if (!file) return false;
  out.clear();
  char block[4096];
  bool fits = true;
  size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
    if (out.size() + got > limit) {
      fits = false;
      break;
    }
    out.append(block, got);
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  return fits && !failed;
}

}  // namespace

std::string SettingsFolder(const char* pluginName) {
  std::string folder;
  iplug::SettingsFolderPath(folder, pluginName);
  return folder;
}

void EnsureFolderExists(const std::string& folder) {
  if (folder.empty() || iplug::PathExists(folder.c_str())) return;
  iplug::CreateFolder(folder.c_str());
}

int ReadPreferencesText(std::string_view text) {
  const json root = json::parse(text.begin(), text.end(), nullptr, false, false);
  if (root.is_discarded() || !root.is_object()) return 0;
  const auto dark = root.find("dark");
  if (dark == root.end()) return 0;
  if (dark->is_boolean()) return dark->get<bool>() ? 1 : 0;
  if (dark->is_number_unsigned()) {
    const auto v = dark->get<uint64_t>();
    return v <= static_cast<uint64_t>(INT_MAX) ? static_cast<int>(v) : 0;
  }
  if (dark->is_number_integer()) {
    const auto v = dark->get<int64_t>();
    return v >= INT_MIN && v <= INT_MAX ? static_cast<int>(v) : 0;
  }
  if (dark->is_number_float()) {
    const double v = std::trunc(dark->get<double>());
    return v >= INT_MIN && v <= INT_MAX ? static_cast<int>(v) : 0;
  }
  return 0;
}

std::string PreferencesText(int uiMode) { return json{{"dark", uiMode}}.dump(); }

int LoadPreferences(const char* pluginName) {
  const std::string folder = SettingsFolder(pluginName);
  if (folder.empty()) return 0;
  EnsureFolderExists(folder);
  std::string text;
  if (!ReadSmallFile(folder + "/" + kPreferencesFile, kMaxPreferencesBytes, text)) return 0;
  return ReadPreferencesText(text);
}

bool WritePreferences(const char* pluginName, int uiMode) {
  const std::string folder = SettingsFolder(pluginName);
  if (folder.empty()) return false;
  const std::string text = PreferencesText(uiMode);
  const std::string path = folder + "/" + kPreferencesFile;
  return iplug::WriteFileReplacing(path.c_str(), text.data(), text.size()) == iplug::FileWrite::Written;
}

bool PresetNameAccepted(std::string_view name) {
  if (name.find_first_of("/\\") != std::string_view::npos) return false;
  return iplug::NamesItsOwnFile(std::string(name) + std::string(kPresetSuffix));
}

std::string UserPresetPath(const char* pluginName, std::string_view name) {
  if (!PresetNameAccepted(name)) return {};
  const std::string folder = SettingsFolder(pluginName);
  if (folder.empty()) return {};
  return folder + "/" + std::string(name) + std::string(kPresetSuffix);
}

std::vector<std::string> ListUserPresets(const char* pluginName) {
  std::vector<std::string> presets;
  const std::string folder = SettingsFolder(pluginName);
  if (folder.empty()) return presets;
  EnsureFolderExists(folder);
  std::vector<std::string> names;
  iplug::ListFolder(folder.c_str(), names);
  // Every entry whose name ends so, whatever it is and whatever the name: the list shows the folder
  // as it is. A load of one that is no regular file (a sub-folder, a FIFO, a device) opens without
  // waiting and fails, and a load by a name PresetNameAccepted refuses opens nothing.
  for (std::string& name : names) {
    if (!std::string_view(name).ends_with(kPresetSuffix)) continue;
    name.resize(name.size() - kPresetSuffix.size());
    presets.push_back(std::move(name));
  }
  return presets;
}

}  // namespace vorlak
