#pragma once
// One effect instance as an AAX host sets it up from a registered description: the
// effect-parameters object from create procedure 0 (initialised with the host's controller), the
// GUI object from create procedure 1 paired with it, and a processing context for one component,
// laid out from the fields that component described. Chunks are saved and restored the way a host
// does it.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/aax/AAXChunk.h"
#include "platform/aax/AAXDescription.h"
#include "platform/aax/AAXEffect.h"
#include "platform/aax/AAXGUI.h"
#include "platform/aax/RecordingCollection.h"

namespace vorlak::aaxhost {

// The host's transport, as the processing callback reads it.
class HostTransport final : public AAX_ITransport {
 public:
  AAX_Result IsTransportPlaying(bool* isPlaying) const override {
    if (isPlaying == nullptr) return AAX_ERROR_NULL_OBJECT;
    *isPlaying = playing.load();
    return AAX_SUCCESS;
  }
  void SetPlaying(bool on) { playing.store(on); }

 private:
  std::atomic<bool> playing{false};
};

// A saved chunk with what the host learnt on the way.
struct SavedChunk {
  AAX_Result result = AAX_SUCCESS;  // the first call that failed, or AAX_SUCCESS
  std::int32_t chunkCount = 0;
  AAX_CTypeID chunkID = 0;
  std::int32_t reportedSize = 0;
  std::vector<unsigned char> data;  // the size field's many data bytes
};

// A record holding `data` under `chunkID`, its size field the data's length, the host's header
// bytes zero.
AAX_CChunkBuffer MakeChunk(AAX_CTypeID chunkID, const std::vector<unsigned char>& data);

class AaxInstance {
 public:
  // Creates the instance for `component` of `effect`; Ok() tells whether every step worked.
  AaxInstance(const RecordingEffectDescriptor& effect, const RecordingComponentDescriptor& component,
              AAX_IController* controller);
  // Deletes the GUI object, then the effect-parameters object (those not deleted already).
  ~AaxInstance();
  AaxInstance(const AaxInstance&) = delete;
  AaxInstance& operator=(const AaxInstance&) = delete;

  bool Ok() const { return error.empty(); }
  const std::string& Error() const { return error; }
  AAX_IEffectParameters& Effect() const { return *effect; }
  AAX_IEffectGUI* Gui() const { return gui; }
  // The host deletes the GUI object now, or the effect-parameters object before its GUI (as hosts
  // may when they close a session). Nothing of the deleted object is called afterwards.
  void DeleteGui();
  void DeleteEffect();
  bool HasEffect() const { return effectObject != nullptr; }

  // The component's stems: channel pointers each audio field takes.
  int InputChannels() const { return inputChannels; }
  int OutputChannels() const { return outputChannels; }

  // One call of the component's processing callback with this instance's context.
  void Process(const float* const* inputs, float* const* outputs, std::int32_t frames);
  void SetTransportPlaying(bool playing) { transport.SetPlaying(playing); }

  // A value change from the host (automation, a control surface), by identifier.
  AAX_Result SetParameter(const char* identifier, double normalised) const {
    return effect->UpdateParameterNormalizedValue(identifier, normalised);
  }
  // The host-side value; NaN for an unknown identifier.
  double Parameter(const char* identifier) const;

  // How a host saves: chunk count, the ID at index 0, its size, a record of that size, the copy.
  SavedChunk SaveChunk() const;
  AAX_Result RestoreChunk(AAX_CTypeID chunkID, const std::vector<unsigned char>& data) const;
  AAX_Result CompareChunk(AAX_CTypeID chunkID, const std::vector<unsigned char>& data, bool* equal) const;

 private:
  AAX_IObject* effectObject = nullptr;
  AAX_IEffectParameters* effect = nullptr;
  AAX_IObject* guiObject = nullptr;
  AAX_IEffectGUI* gui = nullptr;
  AAX_CProcessProc processProc = nullptr;
  int inputChannels = 0;
  int outputChannels = 0;
  HostTransport transport;
  // Context slots by field index; the audio and length slots are filled per call.
  std::vector<void*> context;
  std::vector<AAX_CFieldIndex> audioIn, audioOut, bufferLength;
  std::vector<float> meterValues;
  std::int32_t frameCount = 0;
  std::string error;
};

}  // namespace vorlak::aaxhost
