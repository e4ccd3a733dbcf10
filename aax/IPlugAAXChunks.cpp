// The plug-in's one state chunk: its ID, its size, the copy into the host's record, the restore and
// the compare.
#include <cstring>

#include "aax/IPlugAAX.h"

namespace iplug {

namespace {

// The data bytes of a chunk that can be read: none for a negative size or one beyond any state.
int32_t ReadableDataSize(const AAX_SPlugInChunk& chunk) {
  const int32_t size = chunk.fSize;
  return size > 0 && size <= IPlugAAX::kMaxChunkDataBytes ? size : 0;
}

const uint8_t* DataBytes(const AAX_SPlugInChunk& chunk) {
  return reinterpret_cast<const uint8_t*>(AAX_ChunkData(&chunk));
}

}  // namespace

AAX_Result IPlugAAX::StateChunkIdAt(int32_t index, AAX_CTypeID* chunkID) const {
  if (chunkID == nullptr) return AAX_ERROR_NULL_OBJECT;
  if (index != 0) {
    *chunkID = 0;
    return AAX_ERROR_INVALID_CHUNK_INDEX;
  }
  *chunkID = Config().uniqueId;
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::StateChunkSize(AAX_CTypeID chunkID, int32_t* size) {
  if (size == nullptr) return AAX_ERROR_NULL_OBJECT;
  if (chunkID != Config().uniqueId) {
    *size = 0;
    return AAX_ERROR_INVALID_CHUNK_ID;
  }
  StateBuffer state(4096);
  if (!WriteState(state)) state.Clear();
  // The host allocates exactly this much for the copy; the bytes measured stay for it.
  std::lock_guard<std::mutex> lock(measuredLock);
  measuredState = std::move(state);
  sizeReported = true;
  *size = measuredState.Size();
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::CopyStateToChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) {
  if (chunkID != Config().uniqueId) return AAX_ERROR_INVALID_CHUNK_ID;
  if (chunk == nullptr) return AAX_ERROR_NULL_OBJECT;
  StateBuffer state(4096);
  if (!WriteState(state)) return AAX_ERROR_INVALID_CHUNK_ID;

  std::lock_guard<std::mutex> lock(measuredLock);
  // Without a size reported the room the host made is unknown: nothing is written into it.
  if (!sizeReported) return AAX_ERROR_INVALID_CHUNK_ID;
  // Parameters may have moved since the size query (automation, the automatic modes): the state
  // as it is now goes out when it fits the room, else the state the room was measured for.
  const StateBuffer& out = state.Size() <= measuredState.Size() ? state : measuredState;
  if (out.Size() <= 0) return AAX_ERROR_INVALID_CHUNK_ID;
  chunk->fSize = out.Size();
  std::memcpy(AAX_ChunkData(chunk), out.Data(), static_cast<size_t>(out.Size()));
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::RestoreStateFromChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk) {
  if (chunkID != Config().uniqueId) return AAX_ERROR_INVALID_CHUNK_ID;
  if (chunk == nullptr) return AAX_ERROR_NULL_OBJECT;
  UiThreadScope ui(UiMutex());
  {
    HostRestoreScope restoring(*this);
    StateBuffer data(4096);
    const int32_t size = ReadableDataSize(*chunk);
    if (size > 0) data.AppendBytes(DataBytes(*chunk), size);
    // All or nothing: only a state read whole is applied. A chunk that cannot be read is refused
    // before anything happens, so that the host neither hears of values nor counts a change.
    const StateValues state = ReadStateValues(data, 0, StateEnd::EndOfData);
    if (!state.Whole()) return AAX_ERROR_MALFORMED_CHUNK;
    ApplyStateValues(state);
  }
  // The host side takes every value as it now stands; the master bypass is the host's own.
  SendAllValuesToHost();
  StateRestored();
  IncrementChangeCounter();
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::ChunkEqualsState(const AAX_SPlugInChunk* chunk, bool* isEqual) {
  if (chunk == nullptr || isEqual == nullptr) return AAX_ERROR_NULL_OBJECT;
  // Chunks of other IDs are none of the plug-in's state, so nothing in them differs from it.
  if (chunk->fChunkID != Config().uniqueId) {
    *isEqual = true;
    return AAX_SUCCESS;
  }
  *isEqual = StateEquals(DataBytes(*chunk), ReadableDataSize(*chunk), 0);
  return AAX_SUCCESS;
}

}  // namespace iplug
