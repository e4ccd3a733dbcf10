// Any chunk record handed to the AAX restore: size fields that disagree with the data, foreign IDs,
// any bytes. No crash, no read outside the record, no value out of range on either side, a verdict
// the change counter agrees with, and every gesture the restore opens with the host closed before it
// returns.

#include "AaxChunkRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  VorlakK52& plugin = fuzzsupport::AaxPlugin();
  plugin.DefaultParamValues();
  fuzzsupport::ChunkInput input = fuzzsupport::MakeChunk(data, size);
  if (!input.record) return 0;
  const std::int32_t counter = plugin.ChangeCounter();
  const AAX_Result result = plugin.RestoreStateFromChunk(input.id, input.record->Chunk());
  const bool ours = input.id == AAX_FourCC("Vuda");
  if (!ours && result != AAX_ERROR_INVALID_CHUNK_ID) std::abort();
  if (ours && result != AAX_SUCCESS && result != AAX_ERROR_MALFORMED_CHUNK) std::abort();
  // A restore that took the chunk counts (values a rule moves on the way count too); one that
  // refused it counts nothing.
  if (result == AAX_SUCCESS ? plugin.ChangeCounter() <= counter : plugin.ChangeCounter() != counter) std::abort();
  fuzzsupport::CheckParameterRanges(plugin);
  fuzzsupport::CheckHostValues(plugin);
  if (!fuzzsupport::AaxController().AllGesturesClosed()) std::abort();
  return 0;
}
