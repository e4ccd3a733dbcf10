#include "core/VorlakK52.h"

#include "core/ProductConfig.h"
#include "core/Profile.h"
#include "core/Release.h"
#include "dsp/Decibels.h"
#include "state/Settings.h"
#include "state/StateChunk.h"

using namespace ParamIndex;

// ---------------------------------------------------------------------------------------------
// Construction and destruction

VorlakK52::VorlakK52(const iplug::InstanceInfo& info)
    : vorlak::FormatBase(info, vorlak::MakePluginConfig(), vorlak::profile::EditorTimerPeriodMs()),
      // The four analog stages draw their tolerances here, channel 0 pre, channel 1 pre, channel 0
      // post, channel 1 post; the chain starts at 44100 Hz with an analyser for the framework's
      // default rate.
      chain(AudioChain::DrawStageTolerances(), static_cast<int>(ProcessorSampleRate())) {
  DefineParameters();
  pageLoader = [this] { LoadEditorPage(); };
  // Read once per instance: a change another instance saves later is not seen here.
  uiMode = vorlak::LoadPreferences(Config().pluginName);
  MakePresetsFromState(nullptr, 1);
  MakeFactoryPresets();
  appliedThresholdDb.store(chain.Compressor(0).GetThresholdDb());

  // The object is complete: the periodic update may run from now on.
  StartTimer();
}

VorlakK52::~VorlakK52() {
  // No tick may run against a half-destroyed object.
  StopTimer();
}

void VorlakK52::LoadEditorPage() { editor.LoadEditorPage(); }

void VorlakK52::PeriodicUpdate() { editor.PeriodicUpdate(); }

void VorlakK52::EditorOpened() { editor.EditorOpened(); }

bool VorlakK52::HandlePageCommand(int msgTag, int ctrlTag, int dataSize, const void* data) {
  return editor.HandlePageCommand(msgTag, ctrlTag, dataSize, data);
}

// ---------------------------------------------------------------------------------------------
// Settings folder

void VorlakK52::SavePreferences(int mode) {
  std::lock_guard<std::mutex> lock(fileLock);
  vorlak::WritePreferences(Config().pluginName, mode);
}

void VorlakK52::ScanUserPresets() { userPresetNames = vorlak::ListUserPresets(Config().pluginName); }

std::string VorlakK52::UserPresetPath(std::string_view name) const {
  return vorlak::UserPresetPath(Config().pluginName, name);
}

void VorlakK52::ReportPresetFileError(int errorNumber) const {
  if (vorlak::ReportsFileErrors()) vorlak::FormatBase::ReportPresetFileError(errorNumber);
}

vorlak::EditorSettings::ProductInfo VorlakK52::Product() const {
  const iplug::PluginConfig& c = Config();
  return {c.pluginName,  c.makerName,   iplug::VersionText(c.version), vorlak::BuildDate(), vorlak::kCopyright,
          c.editorWidth, c.editorHeight};
}

// ---------------------------------------------------------------------------------------------
// State

bool VorlakK52::WriteState(iplug::StateBuffer& out) const { return vorlak::WriteStateChunk(*this, Config(), out); }

int VorlakK52::ReadState(const iplug::StateBuffer& in, int startPos) {
  return vorlak::ReadStateChunk(*this, in, startPos);
}

iplug::StateValues VorlakK52::ReadStateValues(const iplug::StateBuffer& in, int startPos, iplug::StateEnd end) const {
  return vorlak::ParseStateChunk(*this, in, startPos, end);
}

// ---------------------------------------------------------------------------------------------
// Readings for the editor and for hosts without one

bool VorlakK52::GetMeterValues(double& inputDb, double& outputDb, double& gainReductionDb) const {
  inputDb = chain.InputLevelDb();
  outputDb = chain.OutputLevelDb();
  gainReductionDb = GainToDb(blockGain.load());
  return true;
}

vorlak::EditorModel::Meters VorlakK52::ReadMeters() const {
  return {chain.InputLevelDb(), chain.OutputLevelDb(), blockGain.load(std::memory_order_relaxed)};
}

bool VorlakK52::CopyRiseTimes(std::vector<double>& out) {
  return chain.CopyAnalyzerHistory(AudioChain::History::Rise, out);
}

bool VorlakK52::CopyFallTimes(std::vector<double>& out) {
  return chain.CopyAnalyzerHistory(AudioChain::History::Fall, out);
}

bool VorlakK52::CopyAnalyzerHistories(std::vector<double>& rise, std::vector<double>& fall) {
  return chain.CopyAnalyzerHistories(rise, fall);
}
