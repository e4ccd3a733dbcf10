#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/IPlugAPIBase.h"

namespace vorlak {

// What the editor side needs of the plug-in beyond its parameters: results of the audio thread,
// each handed over safely.
class EditorModel {
 public:
  struct Meters {
    double inputDb;
    double outputDb;
    double blockGain;  // linear, the lowest compressor gain of the last block
  };

  virtual ~EditorModel() = default;
  // False until the first preparation: before it the periodic update does nothing.
  virtual bool IsPrepared() const = 0;
  // Takes the flag that asks for the values the automatic modes and dependent rules touch.
  virtual bool TakePageRefresh() = 0;
  virtual Meters ReadMeters() const = 0;
  // A consistent copy of the analyser's rise or fall durations; false when there is none.
  virtual bool CopyRiseTimes(std::vector<double>& out) = 0;
  virtual bool CopyFallTimes(std::vector<double>& out) = 0;
};

// What the editor-open sequence and the page commands need of the plug-in beyond its parameters and
// its preset bank: the release's facts, the UI mode, the user presets and the lock of the files.
// All of it on the UI thread.
class EditorSettings {
 public:
  struct ProductInfo {
    std::string name;
    std::string manufacturer;
    std::string version;
    std::string buildDate;
    std::string copyright;
    int width;  // the configured editor size
    int height;
  };

  virtual ~EditorSettings() = default;
  virtual ProductInfo Product() const = 0;
  virtual int UiMode() const = 0;
  virtual void SetUiMode(int mode) = 0;
  // Keeps `mode` in the preferences file, under the file lock.
  virtual void SavePreferences(int mode) = 0;
  // Refills the user preset names from the settings folder.
  virtual void ScanUserPresets() = 0;
  virtual const std::vector<std::string>& UserPresetNames() const = 0;
  // The file of the user preset `name`; empty when the name is refused or there is no folder.
  virtual std::string UserPresetPath(std::string_view name) const = 0;
  // Held while a user preset file is written.
  virtual std::mutex& FileLock() = 0;
};

// The texts of the editor-open sequence: compact JSON, keys sorted, each ill-formed UTF-8 sequence
// written as U+FFFD. The plug-in information carries the release, the UI mode, the host's track
// name (up to its first zero byte) and the name of every preset slot.
std::string PluginInfoJson(const EditorSettings::ProductInfo& product, int uiMode, std::string_view trackName,
                           const std::vector<std::string>& slotNames);
// The user preset list holds the names in their order, as many as fit in `maxBytes` of text; the
// names after the first that does not fit are left out.
std::string UserPresetListJson(const std::vector<std::string>& names, size_t maxBytes = SIZE_MAX);

// The page commands' own payloads. The UI mode: the decimal number at the start of the string
// member "dark" (as atoi reads it; a number beyond an int is held at the nearest end). The editor
// size: the members "x" and "y", numbers cut to integers, true 1 and false 0; a size that is not
// positive or is beyond an int is refused.
std::optional<int> ParseUiModePreference(std::string_view text);
std::optional<std::pair<int, int>> ParseResizeRequest(std::string_view text);

// The editor side of the plug-in, on the UI thread: page loading, the editor-open sequence, the
// page commands and the periodic update.
class EditorSync {
 public:
  // Without settings the editor side loads the page and runs the periodic update; the open
  // sequence sends the values alone and the page commands are ignored.
  EditorSync(iplug::IPlugAPIBase& plugin, EditorModel& model) : plugin(plugin), model(model) {}
  EditorSync(iplug::IPlugAPIBase& plugin, EditorModel& model, EditorSettings& settings)
      : plugin(plugin), model(model), settings(&settings) {}

  // Decodes the stored editor page into a fresh buffer and hands it to the web view.
  void LoadEditorPage();
  // A page has loaded and has its parameter descriptions: every value, the plug-in information,
  // then a fresh scan of the user presets and their list.
  void EditorOpened();
  // One page command: load a factory or user preset, save a user preset, keep the UI mode, resize
  // the editor. Any other tag is ignored. Always true.
  bool HandlePageCommand(int msgTag, int ctrlTag, int dataSize, const void* data);
  // Automatic attack and release, the flagged resend of values to the page, the meters.
  void PeriodicUpdate();

 private:
  void SendUserPresetList();

  iplug::IPlugAPIBase& plugin;
  EditorModel& model;
  EditorSettings* settings = nullptr;
  // The update's copy of a history, kept so that a tick does not allocate anew.
  std::vector<double> historyCopy;
};

}  // namespace vorlak
