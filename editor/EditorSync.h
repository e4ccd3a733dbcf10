#pragma once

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

// The editor side of the plug-in: page loading and the periodic update, on the UI thread.
class EditorSync {
 public:
  EditorSync(iplug::IPlugAPIBase& plugin, EditorModel& model) : plugin(plugin), model(model) {}

  // Decodes the stored editor page into a fresh buffer and hands it to the web view.
  void LoadEditorPage();
  // Automatic attack and release, the flagged resend of values to the page, the meters.
  void PeriodicUpdate();

 private:
  iplug::IPlugAPIBase& plugin;
  EditorModel& model;
  // The update's copy of a history, kept so that a tick does not allocate anew.
  std::vector<double> historyCopy;
};

}  // namespace vorlak
