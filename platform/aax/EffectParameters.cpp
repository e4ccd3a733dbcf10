/*
 * Answers the host's parameter calls for an effect by looking each parameter up by identifier in
 * the parameter manager and forwarding the call to it. Initialize must come first: it stores the
 * controller that the set, touch and release paths report to, and then runs EffectInit. Every set
 * that actually moves a stored value bumps the change counter that GetNumberOfChanges reports. The
 * chunk hooks only clear their out-arguments and answer AAX_ERROR_UNIMPLEMENTED, and notifications
 * are accepted and ignored.
 */
#include "platform/aax/AAXEffect.h"

AAX_Result AAX_CEffectParameters::Initialize(AAX_IController* newController) {
  controller = newController;
  // The controller is stored before EffectInit runs, so EffectInit already sees it.
  return EffectInit();
}

AAX_Result AAX_CEffectParameters::GetNumberOfParameters(std::int32_t* count) const {
  if (count == nullptr) return AAX_ERROR_NULL_OBJECT;
  *count = parameterManager.NumParameters();
  return AAX_SUCCESS;
}

const AAX_CParameter* AAX_CEffectParameters::GetParameter(std::int32_t index) const {
  return parameterManager.GetParameter(index);
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue(AAX_CParamID identifier, double* value) const {
  if (value == nullptr) return AAX_ERROR_NULL_OBJECT;
  const AAX_CParameter* parameter = parameterManager.GetParameter(identifier);
  if (parameter == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  *value = parameter->NormalizedValue();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue(AAX_CParamID identifier, double value) {
  // Starts as Unchanged, so a lookup that fails and leaves it untouched never counts as a change.
  AAX_ESetOutcome outcome = AAX_ESetOutcome::Unchanged;
  // This path tells the controller nothing; only the change counter moves, and only when the
  // stored value really differed.
  const AAX_Result result = parameterManager.SetNormalizedValue(identifier, value, &outcome);
  if (result == AAX_SUCCESS && outcome == AAX_ESetOutcome::Changed) IncrementChangeCounter();
  return result;
}

AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(AAX_CParamID identifier, double value) {
  AAX_CParameter* parameter = parameterManager.GetParameter(identifier);
  if (parameter == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  const AAX_ESetOutcome outcome = parameter->SetNormalizedValue(value);
  // A NaN value is refused by the parameter, yet the call still succeeds: the stored value stays
  // as it was and the host hears nothing.
  if (outcome == AAX_ESetOutcome::Refused) return AAX_SUCCESS;
  if (outcome == AAX_ESetOutcome::Changed) IncrementChangeCounter();
  // The host hears the value as stored: clamped, and snapped for a discrete parameter.
  if (controller) controller->ParameterSetByEffect(parameter->Identifier().c_str(), parameter->Conform(value));
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::TouchParameter(AAX_CParamID identifier) {
  const AAX_CParameter* parameter = parameterManager.GetParameter(identifier);
  if (parameter == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  // Touch and release only pass the gesture on; with no controller they still succeed once the
  // identifier is known.
  if (controller) controller->ParameterTouched(parameter->Identifier().c_str());
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::ReleaseParameter(AAX_CParamID identifier) {
  const AAX_CParameter* parameter = parameterManager.GetParameter(identifier);
  if (parameter == nullptr) return AAX_ERROR_INVALID_PARAMETER_ID;
  if (controller) controller->ParameterReleased(parameter->Identifier().c_str());
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChanges(std::int32_t* count) const {
  if (count == nullptr) return AAX_ERROR_NULL_OBJECT;
  *count = ChangeCounter();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChunks(std::int32_t* count) const {
  if (count == nullptr) return AAX_ERROR_NULL_OBJECT;
  *count = 1;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex(std::int32_t, AAX_CTypeID* chunkID) const {
  // The out-argument is zeroed before the refusal, so a caller that ignores the result reads 0
  // rather than whatever was there.
  if (chunkID) *chunkID = 0;
  return AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result AAX_CEffectParameters::GetChunkSize(AAX_CTypeID, std::int32_t* size) {
  if (size) *size = 0;
  return AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result AAX_CEffectParameters::GetChunk(AAX_CTypeID, AAX_SPlugInChunk*) { return AAX_ERROR_UNIMPLEMENTED; }

AAX_Result AAX_CEffectParameters::SetChunk(AAX_CTypeID, const AAX_SPlugInChunk*) { return AAX_ERROR_UNIMPLEMENTED; }

AAX_Result AAX_CEffectParameters::CompareActiveChunk(const AAX_SPlugInChunk*, bool* isEqual) {
  // A caller that reads isEqual anyway sees the chunk as different.
  if (isEqual) *isEqual = false;
  return AAX_ERROR_UNIMPLEMENTED;
}

// Every notification, the track-name change included, is accepted and has no effect here.
AAX_Result AAX_CEffectParameters::NotificationReceived(AAX_CTypeID, const void*, std::uint32_t) { return AAX_SUCCESS; }
