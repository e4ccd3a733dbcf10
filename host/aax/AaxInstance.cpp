/*
 * Builds one AAX effect instance and drives it for the host. The constructor runs the
 * description's two create procedures, initialises the effect with the controller and then the GUI
 * with the effect, and lays out a processing context from the component's recorded fields. Process
 * fills that context's audio and length slots for each call and hands the single context to the
 * component's processing callback. Saving, restoring and comparing chunks all go through the
 * effect-parameters object, and restore and compare use records built by MakeChunk. DeleteGui and
 * DeleteEffect null what they free, so calling them again from the destructor deletes nothing
 * twice.
 */
#include "host/aax/AaxInstance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace vorlak::aaxhost {

// The buffer's data area is the data's length, and fSize records that same length; 3 bytes give
// fSize 3. The copy is skipped for empty data, so memcpy never gets a null source.
AAX_CChunkBuffer MakeChunk(AAX_CTypeID chunkID, const std::vector<unsigned char>& data) {
  AAX_CChunkBuffer buffer(data.size());
  buffer.Chunk()->fChunkID = chunkID;
  buffer.Chunk()->fSize = static_cast<std::int32_t>(data.size());
  if (!data.empty()) std::memcpy(AAX_ChunkData(buffer.Chunk()), data.data(), data.size());
  return buffer;
}

// On each failure the constructor sets error and returns, and every later member keeps its
// default. The effect is initialised before the GUI is created, because the GUI's Initialize takes
// the effect.
AaxInstance::AaxInstance(const RecordingEffectDescriptor& description, const RecordingComponentDescriptor& component,
                         AAX_IController* controller) {
  const AAX_CCreateObjectProc createEffect = description.CreateProc(AAX_eProcPtrID_Create_EffectParameters);
  const AAX_CCreateObjectProc createGui = description.CreateProc(AAX_eProcPtrID_Create_EffectGUI);
  if (createEffect == nullptr || createGui == nullptr) {
    error = "the description lacks a create procedure";
    return;
  }
  effectObject = createEffect();
  effect = dynamic_cast<AAX_IEffectParameters*>(effectObject);
  if (effect == nullptr) {
    error = "create procedure 0 gave no effect-parameters object";
    return;
  }
  if (const AAX_Result result = effect->Initialize(controller); result != AAX_SUCCESS) {
    error = "Initialize answered " + std::to_string(result);
    return;
  }
  guiObject = createGui();
  gui = dynamic_cast<AAX_IEffectGUI*>(guiObject);
  if (gui == nullptr) {
    error = "create procedure 1 gave no GUI object";
    return;
  }
  if (const AAX_Result result = gui->Initialize(effect); result != AAX_SUCCESS) {
    error = "the GUI's Initialize answered " + std::to_string(result);
    return;
  }

  if (component.ProcessProcs().empty() || component.Properties() == nullptr) {
    error = "the component has no processing callback";
    return;
  }
  // Of the component's recorded processing procedures, the last one is used.
  processProc = component.ProcessProcs().back().proc;
  const RecordingPropertyMap& properties = *component.Properties();
  // A stem property the component never set counts as 0 channels.
  auto channels = [&](AAX_EProperty property) {
    const auto value = properties.Get(property);
    return value ? AAX_StemFormatChannelCount(static_cast<AAX_EStemFormat>(static_cast<std::uint32_t>(*value))) : 0;
  };
  inputChannels = channels(AAX_eProperty_InputStemFormat);
  outputChannels = channels(AAX_eProperty_OutputStemFormat);

  // Starting at -1 means a component with no fields yields an empty context (-1 + 1 = 0). Fields
  // at indices 0, 2 and 5 give 6 slots, and slots 1, 3 and 4 stay null.
  AAX_CFieldIndex highest = -1;
  for (const RecordedField& field : component.Fields()) highest = std::max(highest, field.index);
  context.assign(static_cast<size_t>(highest + 1), nullptr);
  for (const RecordedField& field : component.Fields()) {
    if (field.index < 0) continue;
    void*& slot = context[static_cast<size_t>(field.index)];
    switch (field.kind) {
      // Audio and buffer-length slots are only listed here; Process fills them on every call.
      case FieldKind::AudioIn:
        audioIn.push_back(field.index);
        break;
      case FieldKind::AudioOut:
        audioOut.push_back(field.index);
        break;
      case FieldKind::AudioBufferLength:
        bufferLength.push_back(field.index);
        break;
      case FieldKind::EffectInstance:
        slot = effect;
        break;
      case FieldKind::MIDINode:
        // Only a transport MIDI node is connected, through the AAX_ITransport view of the member;
        // the playing flag it reads is atomic, so the audio thread may read it while another
        // thread sets it.
        if (field.nodeType == AAX_eMIDINodeType_Transport) slot = static_cast<AAX_ITransport*>(&transport);
        break;
      case FieldKind::Meters:
        // The slot points at meterValues' storage, which gets one float per meter ID.
        meterValues.assign(field.meterIDs.size(), 0.0f);
        slot = meterValues.data();
        break;
      default:
        break;  // side chain and aux stems: not connected by this host
    }
  }
}

AaxInstance::~AaxInstance() {
  DeleteGui();
  DeleteEffect();
}

void AaxInstance::DeleteGui() {
  delete guiObject;
  guiObject = nullptr;
  gui = nullptr;
}

// Clearing processProc turns Process into a no-op, and clearing every slot leaves no slot pointing
// at the deleted effect.
void AaxInstance::DeleteEffect() {
  delete effectObject;
  effectObject = nullptr;
  effect = nullptr;
  processProc = nullptr;
  std::fill(context.begin(), context.end(), nullptr);
}

void AaxInstance::Process(const float* const* inputs, float* const* outputs, std::int32_t frames) {
  if (processProc == nullptr) return;
  // frameCount is a member so the length slots can point at it for the duration of the call.
  frameCount = frames;
  // Slots are void*, so the const channel arrays are cast for storage; each audio field receives
  // the whole array of channel pointers.
  for (AAX_CFieldIndex i : audioIn) context[static_cast<size_t>(i)] = const_cast<float**>(inputs);
  for (AAX_CFieldIndex i : audioOut) context[static_cast<size_t>(i)] = const_cast<float**>(outputs);
  for (AAX_CFieldIndex i : bufferLength) context[static_cast<size_t>(i)] = &frameCount;
  // The callback takes an array of context pointers and a count; this host passes a single
  // context.
  const AAX_CContext one = context.data();
  processProc(&one, 1);
}

// NaN both when the effect rejects the identifier and as the starting value.
double AaxInstance::Parameter(const char* identifier) const {
  double value = std::numeric_limits<double>::quiet_NaN();
  if (effect->GetParameterNormalizedValue(identifier, &value) != AAX_SUCCESS)
    return std::numeric_limits<double>::quiet_NaN();
  return value;
}

SavedChunk AaxInstance::SaveChunk() const {
  SavedChunk saved;
  // Each step stores its result and returns at the first failure, so result names that step and
  // data stays empty.
  if ((saved.result = effect->GetNumberOfChunks(&saved.chunkCount)) != AAX_SUCCESS) return saved;
  if ((saved.result = effect->GetChunkIDFromIndex(0, &saved.chunkID)) != AAX_SUCCESS) return saved;
  if ((saved.result = effect->GetChunkSize(saved.chunkID, &saved.reportedSize)) != AAX_SUCCESS) return saved;
  if (saved.reportedSize < 0) {
    saved.result = AAX_ERROR_INVALID_CHUNK_ID;
    return saved;
  }
  // Exactly the room the effect asked for, so that a sanitizer sees any byte written past it.
  AAX_CChunkBuffer record(static_cast<size_t>(saved.reportedSize));
  record.Chunk()->fChunkID = saved.chunkID;
  if ((saved.result = effect->GetChunk(saved.chunkID, record.Chunk())) != AAX_SUCCESS) return saved;
  // The effect rewrites fSize, which must lie between 0 and the size it reported. A reported 64
  // with a written 40 copies 40 bytes; a written 80 is rejected.
  const std::int32_t size = record.Chunk()->fSize;
  if (size < 0 || size > saved.reportedSize) {
    saved.result = AAX_ERROR_INVALID_CHUNK_ID;
    return saved;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(AAX_ChunkData(record.Chunk()));
  saved.data.assign(bytes, bytes + size);
  return saved;
}

AAX_Result AaxInstance::RestoreChunk(AAX_CTypeID chunkID, const std::vector<unsigned char>& data) const {
  // The record lives until SetChunk returns.
  AAX_CChunkBuffer record = MakeChunk(chunkID, data);
  return effect->SetChunk(chunkID, record.Chunk());
}

AAX_Result AaxInstance::CompareChunk(AAX_CTypeID chunkID, const std::vector<unsigned char>& data, bool* equal) const {
  AAX_CChunkBuffer record = MakeChunk(chunkID, data);
  return effect->CompareActiveChunk(record.Chunk(), equal);
}

}  // namespace vorlak::aaxhost
