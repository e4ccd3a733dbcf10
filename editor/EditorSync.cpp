#include "editor/EditorSync.h"

#include <algorithm>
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
constexpr int kRefreshedParams[] = {InputTrim, OutputTrim, Output, Input, Attack, Release, AutoGain, AutoGR, AutoAttRel};

}  // namespace

void EditorSync::LoadEditorPage() {
  const StoredEditorPage stored = GetStoredEditorPage();
  // Decoded afresh at every load: the page is shown from memory and nothing is kept between loads.
  std::vector<char> document(stored.decodedLength + 1, '\0');
  DecodeEditorPage(stored, document.data(), document.size());
  plugin.ShowPageFromText(document.data());
}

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
    for (int index : kRefreshedParams) plugin.SendParameterValueToPage(index, plugin.GetParam(index)->NormalisedValue());
  }

  const EditorModel::Meters meters = model.ReadMeters();
  if (meters.inputDb > -120.0) plugin.SendControlValueToPage(static_cast<int>(MeterTag::InputLevel), meters.inputDb);
  if (meters.outputDb > -120.0) plugin.SendControlValueToPage(static_cast<int>(MeterTag::OutputLevel), meters.outputDb);
  if (meters.blockGain < 1.0)
    plugin.SendControlValueToPage(static_cast<int>(MeterTag::GainReduction), GainToDb(meters.blockGain));
}

}  // namespace vorlak
