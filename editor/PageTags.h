#pragma once

// The numbers the plug-in and its editor page agree on. The page's scripts carry the same numbers;
// a page test reads them from this file and checks the scripts against them.

namespace vorlak {

// Message tags of the arbitrary messages both ways and of the parameter descriptions.
enum class PageMessageTag : int {
  ParameterDescription = -1,
  PluginInfo = -2,
  UserPresetList = 200,
  LoadFactoryPreset = 100,
  LoadUserPreset = 101,
  SaveUserPreset = 102,
  SetUiMode = 999,
  ResizeEditor = -99,
};

// Control tags of the meter values the periodic update sends.
enum class MeterTag : int {
  InputLevel = 1,
  OutputLevel = 2,
  GainReduction = 3,
};

// The editor's colour scheme preference.
enum class UiMode : int {
  FollowSystem = 0,
  Light = 1,
  Dark = 2,
};

}  // namespace vorlak
