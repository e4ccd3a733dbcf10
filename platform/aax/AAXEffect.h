#pragma once
// The effect-parameters object: the part of an effect instance the host talks to outside the
// processing callback. It holds the parameters, the state chunks and the change counter.
//
// AAX_IEffectParameters is what the host calls. AAX_CEffectParameters is the base a plug-in
// derives from: it keeps the parameter list and the counter and answers everything a plug-in
// does not override. Its chunk hooks answer AAX_ERROR_UNIMPLEMENTED: an effect that has state
// to save replaces all five.

#include <atomic>

#include "platform/aax/AAXChunk.h"
#include "platform/aax/AAXParameters.h"
#include "platform/aax/AAXTypes.h"

// The host side of one instance, handed to the effect when it is initialised.
class AAX_IController {
 public:
  virtual ~AAX_IController() = default;
  virtual AAX_Result GetSampleRate(double* sampleRate) const = 0;
  // The stem formats of the component the host instantiated: how many channel pointers the audio
  // input and output fields of the processing context carry.
  virtual AAX_Result GetInputStemFormat(AAX_EStemFormat* format) const = 0;
  virtual AAX_Result GetOutputStemFormat(AAX_EStemFormat* format) const = 0;
  // The effect set one of its parameters itself (a restored state, an edit in its own editor);
  // the host takes the value as if it had made the edit. Told for every value the effect sets,
  // changed or not.
  virtual AAX_Result ParameterSetByEffect(AAX_CParamID identifier, double normalizedValue) = 0;
  // The effect's user took hold of a parameter's control (a gesture starts) and let go of it (the
  // gesture ends). Between the two the host writes the values it is told into automation, and keeps
  // its own automation of that parameter from moving the control.
  virtual AAX_Result ParameterTouched(AAX_CParamID identifier) = 0;
  virtual AAX_Result ParameterReleased(AAX_CParamID identifier) = 0;
};

class AAX_IEffectParameters : public AAX_IObject {
 public:
  // Once per instance, right after creation, before any other call. The controller (may be
  // null) outlives the instance.
  virtual AAX_Result Initialize(AAX_IController* controller) = 0;

  virtual AAX_Result GetNumberOfParameters(std::int32_t* count) const = 0;
  // Null outside the list.
  virtual const AAX_CParameter* GetParameter(std::int32_t index) const = 0;
  virtual AAX_Result GetParameterNormalizedValue(AAX_CParamID identifier, double* value) const = 0;
  // A value change the host made (automation, a control surface, its own parameter window),
  // on the host's parameter-update thread.
  virtual AAX_Result UpdateParameterNormalizedValue(AAX_CParamID identifier, double value) = 0;

  // The effect's own edits, in the order of a gesture: touch, one or more values, release. A value
  // set without a touch around it is the effect bringing the host up to date (a restore, a recall),
  // not its user's edit. Each answers AAX_ERROR_INVALID_PARAMETER_ID for an unknown identifier.
  virtual AAX_Result TouchParameter(AAX_CParamID identifier) = 0;
  virtual AAX_Result SetParameterNormalizedValue(AAX_CParamID identifier, double value) = 0;
  virtual AAX_Result ReleaseParameter(AAX_CParamID identifier) = 0;

  // Counts the changes to the effect's state; the host compares chunks only when it moved.
  virtual AAX_Result GetNumberOfChanges(std::int32_t* count) const = 0;

  // State chunks, in the order a host saves them: how many, the ID at an index, the size of
  // one, a copy into a record the host allocated with that size, a restore from a record, and
  // whether a record equals the current state.
  virtual AAX_Result GetNumberOfChunks(std::int32_t* count) const = 0;
  virtual AAX_Result GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* chunkID) const = 0;
  virtual AAX_Result GetChunkSize(AAX_CTypeID chunkID, std::int32_t* size) = 0;
  virtual AAX_Result GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) = 0;
  virtual AAX_Result SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk) = 0;
  virtual AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* isEqual) = 0;

  // Host events such as AAX_eNotificationEvent_TrackNameChanged; size bytes of payload.
  virtual AAX_Result NotificationReceived(AAX_CTypeID type, const void* data, std::uint32_t size) = 0;
};

class AAX_CEffectParameters : public AAX_IEffectParameters {
 public:
  AAX_CEffectParameters() = default;
  AAX_CEffectParameters(const AAX_CEffectParameters&) = delete;
  AAX_CEffectParameters& operator=(const AAX_CEffectParameters&) = delete;

  // Keeps the controller, then runs EffectInit and answers its result.
  AAX_Result Initialize(AAX_IController* controller) override;

  AAX_Result GetNumberOfParameters(std::int32_t* count) const override;
  const AAX_CParameter* GetParameter(std::int32_t index) const override;
  AAX_Result GetParameterNormalizedValue(AAX_CParamID identifier, double* value) const override;
  // Stores the value; a real change counts. A plug-in that follows host changes overrides this
  // and calls it first.
  AAX_Result UpdateParameterNormalizedValue(AAX_CParamID identifier, double value) override;

  AAX_Result GetNumberOfChanges(std::int32_t* count) const override;

  // One chunk.
  AAX_Result GetNumberOfChunks(std::int32_t* count) const override;
  AAX_Result GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* chunkID) const override;
  AAX_Result GetChunkSize(AAX_CTypeID chunkID, std::int32_t* size) override;
  AAX_Result GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) override;
  AAX_Result SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk) override;
  AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* isEqual) override;

  // Takes no notice of any notification.
  AAX_Result NotificationReceived(AAX_CTypeID type, const void* data, std::uint32_t size) override;

  // Set-by-identifier: the effect sets one of its own parameters. The value is stored
  // (clamped, snapped for a discrete parameter; NaN is dropped and answers AAX_SUCCESS with
  // nothing done), a real change counts, and the controller hears of every stored value.
  // AAX_ERROR_INVALID_PARAMETER_ID for an identifier not in the list.
  AAX_Result SetParameterNormalizedValue(AAX_CParamID identifier, double value) override;
  // Passed on to the controller for an identifier in the list.
  AAX_Result TouchParameter(AAX_CParamID identifier) override;
  AAX_Result ReleaseParameter(AAX_CParamID identifier) override;

  // Counts one change the parameter values do not show, such as a restored state.
  void IncrementChangeCounter() { changeCounter.fetch_add(1, std::memory_order_relaxed); }
  std::int32_t ChangeCounter() const { return changeCounter.load(std::memory_order_relaxed); }

  AAX_CParameterManager& ParameterManager() { return parameterManager; }
  const AAX_CParameterManager& ParameterManager() const { return parameterManager; }
  AAX_IController* Controller() const { return controller; }

 protected:
  // The plug-in's own initialisation: adds its parameters. Runs once, from Initialize.
  virtual AAX_Result EffectInit() { return AAX_SUCCESS; }

 private:
  AAX_CParameterManager parameterManager;
  AAX_IController* controller = nullptr;
  std::atomic<std::int32_t> changeCounter{0};
};
