#include "editor/EditorSync.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/ParamIndex.h"
#include "dsp/Decibels.h"
#include "dsp/RobustMean.h"
#include "editor/EditorPage.h"
#include "editor/PageTags.h"

namespace vorlak {

using namespace ParamIndex;

namespace {

// The parameters that the automatic modes and the dependent-parameter rules write or switch off.
constexpr int kRefreshedParams[] = {InputTrim, OutputTrim, Output, Input,     Attack,
                                    Release,   AutoGain,   AutoGR, AutoAttRel};

}  // namespace

void EditorSync::LoadEditorPage() {
  const StoredEditorPage stored = GetStoredEditorPage();
  // Decoded afresh at every load: the page is shown from memory and nothing is kept between loads.
  std::vector<char> document(stored.decodedLength + 1, '\0');
  DecodeEditorPage(stored, document.data(), document.size());
  plugin.ShowPageFromText(document.data());
}

// ---------------------------------------------------------------------------------------------
// Texts of the open sequence and of the commands

namespace {

using nlohmann::json;

std::string Compact(const json& value) {
  // Slot names come from preset files and hold whatever bytes the file held: serialising must not
  // fail on them.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// An integer member as the resize request takes it: a number cut toward zero, true 1, false 0.
std::optional<double> WholeNumber(const json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  if (it->is_boolean()) return it->get<bool>() ? 1.0 : 0.0;
  if (it->is_number()) return std::trunc(it->get<double>());
  return std::nullopt;
}

// The payload as text: its bytes up to the first zero byte, never beyond `dataSize`.
std::string PayloadText(int dataSize, const void* data) {
  if (!data || dataSize <= 0) return {};
  const char* bytes = static_cast<const char*>(data);
  return std::string(bytes, strnlen(bytes, static_cast<size_t>(dataSize)));
}

}  // namespace

std::string PluginInfoJson(const EditorSettings::ProductInfo& product, int uiMode, std::string_view trackName,
                           const std::vector<std::string>& slotNames) {
  json info = json::object();
  info["buildDate"] = product.buildDate;
  info["copyright"] = product.copyright;
  info["dark"] = uiMode;
  info["factoryPresets"] = slotNames;
  info["height"] = product.height;
  info["manufacturer"] = product.manufacturer;
  info["name"] = product.name;
  info["trackname"] = std::string(trackName.substr(0, trackName.find('\0')));
  info["version"] = product.version;
  info["width"] = product.width;
  return Compact(info);
}

std::string UserPresetListJson(const std::vector<std::string>& names, size_t maxBytes) {
  // The names in their order, as many as fit: "[" and "]", each name's JSON string, a comma between.
  size_t size = 2;
  size_t count = 0;
  for (const std::string& name : names) {
    const size_t element = Compact(json(name)).size() + (count > 0 ? 1 : 0);
    if (size + element > maxBytes) break;
    size += element;
    ++count;
  }
  if (count == names.size()) return Compact(json(names));
  return Compact(json(std::vector<std::string>(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(count))));
}

std::optional<int> ParseUiModePreference(std::string_view text) {
  const json root = json::parse(text.begin(), text.end(), nullptr, false, false);
  if (root.is_discarded() || !root.is_object()) return std::nullopt;
  const auto dark = root.find("dark");
  if (dark == root.end() || !dark->is_string()) return std::nullopt;
  // atoi's reading (leading white space, a sign, the digits that follow; 0 without any), held
  // inside an int where atoi itself would overflow.
  const std::string& value = dark->get_ref<const std::string&>();
  const long long n = std::strtoll(value.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX));
}

std::optional<std::pair<int, int>> ParseResizeRequest(std::string_view text) {
  const json root = json::parse(text.begin(), text.end(), nullptr, false, false);
  if (root.is_discarded() || !root.is_object()) return std::nullopt;
  const auto y = WholeNumber(root, "y");
  if (!y) return std::nullopt;
  const auto x = WholeNumber(root, "x");
  if (!x) return std::nullopt;
  // No host can take a size that is not positive or that no int holds.
  const auto fits = [](double v) { return v >= 1.0 && v <= static_cast<double>(INT_MAX); };
  if (!fits(*x) || !fits(*y)) return std::nullopt;
  return std::make_pair(static_cast<int>(*x), static_cast<int>(*y));
}

// ---------------------------------------------------------------------------------------------
// The open sequence and the commands

void EditorSync::EditorOpened() {
  plugin.SendAllParameterValuesToPage();
  if (!settings) return;

  std::vector<std::string> slotNames;
  for (int i = 0; i < plugin.NPresets(); ++i) slotNames.emplace_back(plugin.PresetName(i));
  const std::string info = PluginInfoJson(settings->Product(), settings->UiMode(), plugin.TrackName(), slotNames);
  plugin.SendArbitraryMessageToPage(static_cast<int>(PageMessageTag::PluginInfo), static_cast<int>(info.size()),
                                    info.data());

  // The page lists the folder as it is when the page loads.
  settings->ScanUserPresets();
  SendUserPresetList();
}

void EditorSync::SendUserPresetList() {
  // A list too long for one script would not reach the page at all, and with it the page's whole
  // preset menu, factory presets included: the names that do not fit are left out.
  const size_t fits =
      iplug::WebViewEditorDelegate::LargestArbitraryMessage(static_cast<int>(PageMessageTag::UserPresetList));
  const std::string list = UserPresetListJson(settings->UserPresetNames(), fits);
  plugin.SendArbitraryMessageToPage(static_cast<int>(PageMessageTag::UserPresetList), static_cast<int>(list.size()),
                                    list.data());
}

bool EditorSync::HandlePageCommand(int msgTag, int /*ctrlTag*/, int dataSize, const void* data) {
  if (!settings) return true;
  const std::string text = PayloadText(dataSize, data);
  switch (static_cast<PageMessageTag>(msgTag)) {
    case PageMessageTag::LoadFactoryPreset:
      if (text == "Empty") {
        // The defaults, applied as every recall applies what it read, whatever slot 0 is called.
        plugin.DefaultParamValues();
        plugin.NotifyAllParamsChanged(ParamChangeSource::Recall);
        plugin.SendAllParameterValuesToPage();
      } else {
        plugin.RecallPresetByName(text.c_str());
      }
      break;
    case PageMessageTag::LoadUserPreset: {
      const std::string path = settings->UserPresetPath(text);
      if (!path.empty()) plugin.LoadPresetFile(path.c_str());
      break;
    }
    case PageMessageTag::SaveUserPreset: {
      // A refused name ends the command: no file, no message.
      const std::string path = settings->UserPresetPath(text);
      if (path.empty()) break;
      {
        std::lock_guard<std::mutex> lock(settings->FileLock());
        plugin.SavePresetFile(path.c_str());
      }
      // The list goes back whether or not the save succeeded: the page shows the folder as it is.
      settings->ScanUserPresets();
      SendUserPresetList();
      break;
    }
    case PageMessageTag::SetUiMode:
      if (const auto mode = ParseUiModePreference(text)) {
        settings->SetUiMode(*mode);
        settings->SavePreferences(*mode);
      }
      break;
    case PageMessageTag::ResizeEditor:
      // The page keeps its own requests within half and twice its start-up width; the editor's
      // size limits are the host's to apply when it resizes.
      if (const auto size = ParseResizeRequest(text)) plugin.ResizeFromPage(size->first, size->second);
      break;
    default:
      break;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The periodic update

void EditorSync::PeriodicUpdate() {
  if (!model.IsPrepared()) return;

  if (plugin.GetParam(AutoAttRel)->Bool()) {
    // Short rises give a short attack, long falls a long release; the means are robust against
    // the odd outlier in the histories.
    historyCopy.clear();
    model.CopyRiseTimes(historyCopy);
    const double rise = RobustMean(historyCopy);
    const double a = std::min(0.8, std::max(0.2, rise * 100.0 * 1000.0 * 0.1));
    iplug::IParam* attack = plugin.GetParam(Attack);
    attack->SetFromNormalised(1.0 - (a - 0.2) / 0.6);
    plugin.SetNormalizedAndNotify(Attack, attack->NormalisedValue());

    historyCopy.clear();
    model.CopyFallTimes(historyCopy);
    const double fall = RobustMean(historyCopy);
    const double r = std::min(1100.0, std::max(50.0, fall * 1000.0 * 1000.0 * 4.0));
    iplug::IParam* release = plugin.GetParam(Release);
    release->SetFromNormalised(1.0 - (r - 50.0) / 1050.0);
    plugin.SetNormalizedAndNotify(Release, release->NormalisedValue());
  }

  if (model.TakePageRefresh()) {
    for (int index : kRefreshedParams)
      plugin.SendParameterValueToPage(index, plugin.GetParam(index)->NormalisedValue());
  }

  const EditorModel::Meters meters = model.ReadMeters();
  if (meters.inputDb > -120.0) plugin.SendControlValueToPage(static_cast<int>(MeterTag::InputLevel), meters.inputDb);
  if (meters.outputDb > -120.0) plugin.SendControlValueToPage(static_cast<int>(MeterTag::OutputLevel), meters.outputDb);
  if (meters.blockGain < 1.0)
    plugin.SendControlValueToPage(static_cast<int>(MeterTag::GainReduction), GainToDb(meters.blockGain));
}

}  // namespace vorlak
