// Any chunk record handed to the AAX compare: size fields that disagree with the data, foreign IDs,
// any bytes. No crash, no read outside the record, and the compare changes nothing, nor tells the host
// anything.

#include <vector>

#include "AaxChunkRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  VorlakK52& plugin = fuzzsupport::AaxPlugin();
  fuzzsupport::ChunkInput input = fuzzsupport::MakeChunk(data, size);
  if (!input.record) return 0;
  std::vector<double> before;
  for (int i = 0; i < plugin.NParams(); ++i) before.push_back(plugin.GetParam(i)->Value());
  const std::int32_t counter = plugin.ChangeCounter();
  const std::uint64_t hostCalls = fuzzsupport::AaxController().Calls();
  bool equal = false;
  if (plugin.ChunkEqualsState(input.record->Chunk(), &equal) != AAX_SUCCESS) std::abort();
  // Chunks of other IDs hold none of the plug-in's state.
  if (input.id != AAX_FourCC("Vuda") && !equal) std::abort();
  for (int i = 0; i < plugin.NParams(); ++i)
    if (plugin.GetParam(i)->Value() != before[static_cast<size_t>(i)]) std::abort();
  if (plugin.ChangeCounter() != counter) std::abort();
  if (fuzzsupport::AaxController().Calls() != hostCalls) std::abort();
  fuzzsupport::CheckParameterRanges(plugin);
  return 0;
}
