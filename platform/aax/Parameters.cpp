/*
 * Keeps each parameter's normalized value in [0, 1] and converts it to and from display text.
 * Every value passes through Conform, which clamps, turns -0 into 0 and, for a discrete parameter,
 * snaps to the nearest of numberOfSteps evenly spaced positions. NaN passes through Conform
 * unchanged, and each caller then refuses it. The value is held atomically with relaxed ordering,
 * and a set reports whether the stored value moved. The manager owns its parameters in insertion
 * order and finds them by identifier, so an index is a position in that order.
 */
#include <algorithm>
#include <cmath>

#include "platform/aax/AAXParameters.h"

namespace {

// Clamps into [0, 1] and makes -0 a plain 0, so that equal positions compare and store alike.
double ClampUnit(double v) {
  v = std::clamp(v, 0.0, 1.0);
  // -0.0 == 0.0 holds, so this returns the literal +0 for either zero.
  return v == 0.0 ? 0.0 : v;
}

// Nearest of the positions k / (steps - 1); halves go up (values are never negative here).
double SnapToStep(double v, std::int32_t steps) {
  // With 5 steps there are 4 intervals: 0.6 becomes floor(2.4 + 0.5) / 4 = 0.5. steps must be at
  // least 2, or this divides by zero; the constructor's floor guarantees that for discrete
  // parameters, the only ones snapped.
  const double intervals = static_cast<double>(steps - 1);
  return std::floor(v * intervals + 0.5) / intervals;
}

}  // namespace

AAX_CTextListDisplay::AAX_CTextListDisplay(std::vector<std::string> texts) : texts(std::move(texts)) {}

bool AAX_CTextListDisplay::ValueToText(double normalizedValue, std::string* text) const {
  // NaN is refused here because ClampUnit would not turn it into a position.
  if (text == nullptr || texts.empty() || std::isnan(normalizedValue)) return false;
  const double intervals = static_cast<double>(texts.size() - 1);
  // With three texts, 0.75 gives floor(0.75 * 2 + 0.5) = 2, the third text. With a single text
  // there are 0 intervals and every value shows that text.
  const auto index = static_cast<std::size_t>(std::floor(ClampUnit(normalizedValue) * intervals + 0.5));
  *text = texts[std::min(index, texts.size() - 1)];
  return true;
}

bool AAX_CTextListDisplay::TextToValue(const std::string& text, double* normalizedValue) const {
  // At least two texts are needed, since one text would make the divisor below zero.
  if (normalizedValue == nullptr || texts.size() < 2) return false;
  // A repeated text maps to the position of its first occurrence.
  const auto found = std::find(texts.begin(), texts.end(), text);
  if (found == texts.end()) return false;
  *normalizedValue = static_cast<double>(found - texts.begin()) / static_cast<double>(texts.size() - 1);
  return true;
}

AAX_CParameter::AAX_CParameter(std::string identifier, std::string name, double defaultNormalizedValue,
                               std::int32_t numberOfSteps, AAX_EParameterType type, bool automatable,
                               std::unique_ptr<AAX_IParameterDisplay> display)
    : identifier(std::move(identifier)),
      name(std::move(name)),
      type(type),
      numberOfSteps(std::max(numberOfSteps, type == AAX_eParameterType_Discrete ? 2 : 1)),
      automatable(automatable),
      display(std::move(display)) {
  // A default that names no position falls back to the bottom of the range.
  defaultValue = std::isnan(defaultNormalizedValue) ? 0.0 : Conform(defaultNormalizedValue);
  value.store(defaultValue, std::memory_order_relaxed);
}

double AAX_CParameter::Conform(double normalizedValue) const {
  // NaN comes back as is, so callers can tell it apart from every real position and refuse it.
  if (std::isnan(normalizedValue)) return normalizedValue;
  double v = ClampUnit(normalizedValue);
  if (type == AAX_eParameterType_Discrete) v = SnapToStep(v, numberOfSteps);
  return v;
}

AAX_ESetOutcome AAX_CParameter::SetNormalizedValue(double normalizedValue) {
  const double v = Conform(normalizedValue);
  if (std::isnan(v)) return AAX_ESetOutcome::Refused;
  // The swap and the read of the old value happen in one atomic step. Because values are conformed
  // first, setting 1.2 after 1.0 stores 1.0 again and reports Unchanged.
  const double before = value.exchange(v, std::memory_order_relaxed);
  return before == v ? AAX_ESetOutcome::Unchanged : AAX_ESetOutcome::Changed;
}

bool AAX_CParameter::ValueToText(double normalizedValue, std::string* text) const {
  // The text is made from the conformed value, so a discrete parameter shows the text of the step
  // the value would be stored at.
  const double v = Conform(normalizedValue);
  if (display == nullptr || std::isnan(v)) return false;
  return display->ValueToText(v, text);
}

bool AAX_CParameter::TextToValue(const std::string& text, double* normalizedValue) const {
  double v = 0.0;
  if (display == nullptr || normalizedValue == nullptr || !display->TextToValue(text, &v)) return false;
  // Whatever the display answers is conformed again, so the result lands on a position the
  // parameter can store.
  v = Conform(v);
  if (std::isnan(v)) return false;
  *normalizedValue = v;
  return true;
}

AAX_Result AAX_CParameterManager::AddParameter(std::unique_ptr<AAX_CParameter> parameter) {
  if (parameter == nullptr) return AAX_ERROR_NULL_OBJECT;
  // A duplicate identifier is refused and the new parameter is destroyed with its unique_ptr, so
  // the first one registered keeps the identifier.
  if (GetParameterIndex(parameter->Identifier().c_str()) >= 0) return AAX_ERROR_INVALID_PARAMETER_ID;
  parameters.push_back(std::move(parameter));
  return AAX_SUCCESS;
}

AAX_CParameter* AAX_CParameterManager::GetParameter(std::int32_t index) {
  if (index < 0 || index >= NumParameters()) return nullptr;
  return parameters[static_cast<std::size_t>(index)].get();
}

const AAX_CParameter* AAX_CParameterManager::GetParameter(std::int32_t index) const {
  // Shares the bounds check of the non-const overload; the result is handed back as const.
  return const_cast<AAX_CParameterManager*>(this)->GetParameter(index);
}

AAX_CParameter* AAX_CParameterManager::GetParameter(AAX_CParamID identifier) {
  // An unknown identifier yields -1, which the index overload turns into nullptr.
  return GetParameter(GetParameterIndex(identifier));
}

const AAX_CParameter* AAX_CParameterManager::GetParameter(AAX_CParamID identifier) const {
  return GetParameter(GetParameterIndex(identifier));
}

// A short list searched in order: an effect has a few dozen parameters at most.
std::int32_t AAX_CParameterManager::GetParameterIndex(AAX_CParamID identifier) const {
  // A null identifier finds nothing; otherwise each stored std::string is compared with the text.
  if (identifier == nullptr) return -1;
  for (std::size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i]->Identifier() == identifier) return static_cast<std::int32_t>(i);
  return -1;
}

AAX_Result AAX_CParameterManager::SetNormalizedValue(AAX_CParamID identifier, double normalizedValue,
                                                     AAX_ESetOutcome* outcome) {
  AAX_CParameter* parameter = GetParameter(identifier);
  if (parameter == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  const AAX_ESetOutcome result = parameter->SetNormalizedValue(normalizedValue);
  // outcome is optional, and it stays untouched when the identifier is unknown.
  if (outcome) *outcome = result;
  return AAX_SUCCESS;
}

std::unique_ptr<AAX_CParameter> AAX_CreateMasterBypassParameter() {
  // Discrete with 2 steps and a default of 0.0, so bypass starts off; the off text shows at 0 and
  // the on text at 1.
  return std::make_unique<AAX_CParameter>(AAX_cMasterBypassID, AAX_cMasterBypassName, 0.0, 2,
                                          AAX_eParameterType_Discrete, true,
                                          std::make_unique<AAX_CTextListDisplay>(std::vector<std::string>{
                                              AAX_cMasterBypassOffText, AAX_cMasterBypassOnText}));
}
