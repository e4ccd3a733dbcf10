#pragma once
// The AAX format wrapper: one object that is the host's effect-parameters object (parameters by
// identifier, state chunks, notifications) and the framework's plug-in and processor at once. The
// processing callback of the description (AaxDescriber.h) reaches it through the context's
// effect-instance field.
//
// Threads: the host initialises, saves and restores chunks and sends notifications on its UI
// thread, the one whose message loop the UI timer runs on; parameter updates may come on any of
// its threads; the processing callback runs on its audio threads.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "aax/IPlugAAXView.h"
#include "framework/IPlugAPIBase.h"
#include "framework/IPlugProcessor.h"
#include "platform/aax/AAXDescription.h"
#include "platform/aax/AAXEffect.h"
#include "platform/aax/AAXVorlakExtensions.h"

namespace iplug {

// The framework's effect-parameters part of an AAX plug-in: what the create callback hands to the
// host. It puts the plug-in's one state chunk in place of the defaults of the base: the five chunk
// calls of the host go to the five chunk operations below.
class AAX_CIPlugParameters : public AAX_CEffectParameters {
 public:
  AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkID) const final {
    return StateChunkIdAt(index, chunkID);
  }
  AAX_Result GetChunkSize(AAX_CTypeID chunkID, int32_t* size) final { return StateChunkSize(chunkID, size); }
  AAX_Result GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) final { return CopyStateToChunk(chunkID, chunk); }
  AAX_Result SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk) final {
    return RestoreStateFromChunk(chunkID, chunk);
  }
  AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* isEqual) final {
    return ChunkEqualsState(chunk, isEqual);
  }

  virtual AAX_Result StateChunkIdAt(int32_t index, AAX_CTypeID* chunkID) const = 0;
  virtual AAX_Result StateChunkSize(AAX_CTypeID chunkID, int32_t* size) = 0;
  virtual AAX_Result CopyStateToChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) = 0;
  virtual AAX_Result RestoreStateFromChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk) = 0;
  virtual AAX_Result ChunkEqualsState(const AAX_SPlugInChunk* chunk, bool* isEqual) = 0;
};

class IPlugAAX : public IPlugAPIBase,
                 public IPlugProcessor,
                 public AAX_CIPlugParameters,
                 public AAX_IVorlakPresetAccess {
 public:
  // The chain runs on blocks of at most this many frames: longer host buffers are served in
  // pieces, so the preparation happens once, at initialisation, never for a buffer length.
  static constexpr int kChainBlockFrames = 1024;
  static constexpr int kMaxChainChannels = 2;
  // A chunk claiming more data than this is no state of this plug-in (a state is a few hundred
  // bytes): nothing of it is read.
  static constexpr int32_t kMaxChunkDataBytes = 1 << 20;
  // A track name is kept to this many bytes (a whole number of characters), as long as a preset's
  // name may be: whatever the host sends, the plug-in information that carries it reaches the page.
  static constexpr size_t kMaxTrackNameBytes = 255;

  IPlugAAX(const InstanceInfo& info, const PluginConfig& config, int timerPeriodMs);
  ~IPlugAAX() override;
  IPlugAAX(const IPlugAAX&) = delete;
  IPlugAAX& operator=(const IPlugAAX&) = delete;

  // The AAX identifier of a parameter: its index plus one, as decimal text ("1" for index 0).
  const char* ParamIdentifier(int index) const;
  // The index an identifier names: "1" to the parameter count, plain decimal digits only; -1
  // for anything else, the master bypass included.
  int ParamIndexFromIdentifier(AAX_CParamID identifier) const;

  // The host's master bypass: audio passes through untouched while it is on.
  bool MasterBypassed() const { return masterBypass.load(std::memory_order_acquire); }
  // True once the host initialised the instance.
  bool IsInitialized() const { return initialized; }

  // The framework hook that hands out the plug-in's AAX view interface (for the GUI object).
  virtual IPlugAAXView_Interface* GetAAXViewInterface() { return &viewInterface; }
  // The host's side of a parameter changed (the GUI heard it from the host): the page shows the
  // plug-in's value, handed to the UI thread without waiting. Any thread; identifiers of no plug-in
  // parameter are passed over.
  void HostParameterUpdated(AAX_CParamID identifier);

  // AAX_CEffectParameters
  // A host value change: stored on the host side, then in the plug-in's parameter with source
  // Host; a value the parameter already holds runs nothing. The master bypass only switches
  // processing. Plug-in changes that follow from it reach the host on the UI thread.
  AAX_Result UpdateParameterNormalizedValue(AAX_CParamID identifier, double value) override;
  // Keeps the track name ('AXtn', cut to kMaxTrackNameBytes); every notification then goes to the base.
  AAX_Result NotificationReceived(AAX_CTypeID type, const void* data, uint32_t size) override;

  // The five chunk operations. The plug-in has one chunk, ID `uniqueId`, whose data is the
  // plug-in's state exactly as WriteState writes it.
  AAX_Result StateChunkIdAt(int32_t index, AAX_CTypeID* chunkID) const override;
  // Measures the state now and keeps the bytes measured: the copy that follows never hands out
  // more than this size.
  AAX_Result StateChunkSize(AAX_CTypeID chunkID, int32_t* size) override;
  // The state as it is now when it fits the size last reported, else the bytes that size was
  // measured on. Refused (AAX_ERROR_INVALID_CHUNK_ID) when no size was reported yet, since the
  // room the host made is then unknown. Writes the size field and the data only.
  AAX_Result CopyStateToChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) override;
  // All or nothing: a whole state is applied; then every parameter's value goes to the host by
  // identifier, StateRestored runs and the change counter moves. Data that does not hold a whole
  // state (a negative or absurd size field reads nothing) is refused with
  // AAX_ERROR_MALFORMED_CHUNK: no value changes and the host hears of nothing.
  AAX_Result RestoreStateFromChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk) override;
  // Whether the chunk holds the current values, each compared in single precision; a chunk of
  // another ID counts as equal.
  AAX_Result ChunkEqualsState(const AAX_SPlugInChunk* chunk, bool* isEqual) override;

  // AAX_IVorlakPresetAccess
  std::int32_t GetPresetCount() const override { return NPresets(); }
  AAX_Result GetPresetName(std::int32_t index, std::string* name) const override;
  AAX_Result RecallPreset(const char* name) override;

  // One call of the processing callback for this instance: `nFrames` samples of the stems'
  // channels. Audio thread.
  void ProcessAudio(const float* const* inputs, float* const* outputs, int32_t nFrames, AAX_ITransport* transport);

  // The stems' channel counts as the host's controller gave them at initialisation.
  int InputChannels() const { return inputChannels; }
  int OutputChannels() const { return outputChannels; }

 protected:
  // Identifies the host, adds the master bypass and one parameter per plug-in parameter, runs the
  // first parameter pass and prepares processing for the host's rate.
  AAX_Result EffectInit() override;
  // The host hears the plug-in's own edits by identifier, each a gesture (touch, value, release),
  // and its recalls as every value without a gesture. UI thread.
  void InformHostOfParamChange(int index, double normalised) override;
  void BeginInformHostOfParamChange(int index) override;
  void EndInformHostOfParamChange(int index) override;
  void InformHostOfRecall() override;
  // The page asked for another size: the GUI that has the editor open asks its host.
  bool EditorResizeFromUI(int width, int height) override;

 private:
  AAX_Result AddHostParameters();
  void SetUpProcessing();
  // Every parameter's value, snapped and clamped, to the host by identifier; the master bypass is
  // the host's own.
  void SendAllValuesToHost();

  bool initialized = false;
  std::atomic<bool> masterBypass{false};
  std::vector<std::string> identifiers;
  int inputChannels = 0;
  int outputChannels = 0;

  // The bytes and size of the last size query, for the copy that follows it.
  std::mutex measuredLock;
  bool sizeReported = false;
  StateBuffer measuredState{4096};

  // The chain's double buffers, sized at initialisation for kChainBlockFrames.
  std::vector<double> workBuffers[kMaxChainChannels];

  IPlugAAXView_Interface viewInterface{*this};
};

}  // namespace iplug
