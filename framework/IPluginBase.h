#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/HostKind.h"
#include "framework/WebViewEditorDelegate.h"
#include "framework/PluginConfig.h"
#include "framework/PresetSlot.h"
#include "framework/StateBuffer.h"

namespace iplug {

// Whether anything may follow a state in the data it is read from. A preset slot, an AAX chunk's
// data and a preset file end with the state; a host stream goes on after it (the bypass word, and
// whatever the host keeps there). A raw parameter block has no length of its own, so only this
// tells where it may end.
enum class StateEnd { EndOfData, MoreMayFollow };

// What a state at some position gives each parameter, read without applying anything.
struct StateValues {
  // The data held the plug-in's own chunk format rather than a raw parameter block.
  bool isChunk = false;
  // Position after the state when it was read whole (a chunk that is complete and parses, or a
  // raw block with every value); -1 otherwise. Only a whole state is ever applied.
  int end = -1;
  // One entry per parameter; empty where the state gives the parameter nothing.
  std::vector<std::optional<double>> values;

  bool Whole() const { return end >= 0; }
};

// Configuration, preset bank and state hooks.
class IPluginBase : public WebViewEditorDelegate {
 public:
  explicit IPluginBase(const PluginConfig& config);
  ~IPluginBase() override;

  const PluginConfig& Config() const { return config; }

  // State hooks: write appends to `out`; read returns the position after what it read, or a
  // negative number on failure. The framework's own form is the raw parameter block. ReadState
  // takes the data as ending with the state (a preset slot, a preset file).
  virtual bool WriteState(StateBuffer& out) const;
  virtual int ReadState(const StateBuffer& in, int startPos);
  // The values a state at `startPos` holds, as ReadState would read them, without storing them. A
  // plug-in with a state form of its own overrides this together with the two above.
  virtual StateValues ReadStateValues(const StateBuffer& in, int startPos, StateEnd end) const;
  virtual void PresetRecalled() {}
  virtual void PresetFileLoaded() {}

  // Raw parameter block: one little-endian double per parameter, in index order. Reading applies
  // a complete block, or nothing and returns -1.
  bool WriteParamValues(StateBuffer& out) const;
  int ReadParamValues(const StateBuffer& in, int startPos);
  // The values of a raw block at `startPos`, for as far as the data goes (whole only when every
  // value is there).
  StateValues ReadParamBlockValues(const StateBuffer& in, int startPos) const;
  // Stores every value a whole state gives, then runs every parameter's hooks with source Recall.
  // Returns the state's end, or -1 (and changes nothing) for a state that is not whole.
  int ApplyStateValues(const StateValues& state);
  // Stores a value read from a state (snapped where the parameter snaps, clamped) with one atomic
  // exchange. A NaN has no place in any range: the parameter keeps its value.
  static void StoreStateValue(IParam& param, double v);

  // True when the chunk starting at `startPos` of `bytes` is read whole and holds the current
  // parameter values, each compared in single precision. Parameters the chunk does not name count as
  // equal; a chunk that cannot be read whole never does.
  bool StateEquals(const uint8_t* bytes, int count, int startPos) const;
  // The same for a state already read.
  bool HoldsCurrentValues(const StateValues& state) const;

  // Preset bank.
  int NPresets() const { return static_cast<int>(presetSlots.size()); }
  void MakePresetsFromState(const char* name, int count);
  // One plain value per parameter, in index order, stored as a raw parameter block.
  void MakePreset(const char* name, std::initializer_list<double> values);
  void MakePreset(const char* name, std::span<const double> values);
  bool RecallPreset(int index);
  bool RecallPresetByName(const char* name);
  const char* PresetName(int index) const;
  void StoreStateInCurrentPreset(const char* name = nullptr);
  // Stores defaults without snapping, clamping or hooks.
  void DefaultParamValues();
  void DefaultParamValues(int first, int last);
  int CurrentPresetIdx() const { return currentPresetIndex; }
  const PresetSlot* GetPresetSlot(int index) const;

  // User preset files: one program file per preset, in the chunk form that carries the state
  // chunk. Saving writes the current state and the current slot's name; it returns false, leaving
  // any file already at `path` as it was and reporting the error, when the file cannot be made,
  // written whole or put in the old one's place. Loading
  // takes the chunk form or the parameter form, makes the state the plug-in's and the current
  // slot's, and re-sends every value to the page; it returns false, changing nothing, for a file it
  // cannot read or does not take. UI thread.
  bool SavePresetFile(const char* path);
  bool LoadPresetFile(const char* path);
  // Larger preset files are refused unread: a real one is under a kilobyte.
  static constexpr long kMaxPresetFileBytes = 1L << 20;

  // The host's name for the track the instance sits on (UTF-8); empty until the host gives one. The
  // format wrappers store it from the host's notifications, on the UI thread.
  const std::string& TrackName() const { return trackName; }
  void SetTrackName(std::string name) { trackName = std::move(name); }

  // Host identity, found once per instance from the host's product name; Unidentified until then.
  void IdentifyHost(const char* hostName, int version);
  HostKind GetHostKind() const { return hostKind.load(std::memory_order_acquire); }
  int GetHostVersion() const { return hostVersion; }

 protected:
  // A preset file could not be saved; `errorNumber` is the system's error number of the step that
  // failed. The framework prints it on standard output.
  virtual void ReportPresetFileError(int errorNumber) const;

  PluginConfig config;
  std::vector<std::unique_ptr<PresetSlot>> presetSlots;
  int currentPresetIndex = 0;
  std::atomic<HostKind> hostKind{HostKind::Unidentified};
  int hostVersion = 0;
  std::string trackName;

 private:
  PresetSlot* NextUninitialisedSlot();
  void ClearPresetSlots();
};

}  // namespace iplug
