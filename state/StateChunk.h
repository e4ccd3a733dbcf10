#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/Framework.h"

namespace vorlak {

// The JSON state chunk: a 32-bit length and a compact JSON object
// {"params":[{"name":...,"value":...},...],"version":"x.y.z"}.
bool WriteStateChunk(const iplug::IEditorDelegate& params, const iplug::PluginConfig& config, StateBuffer& out);

// The values a chunk at `startPos` gives each parameter (none where it gives nothing), whether the
// chunk is JSON or a raw parameter block. `end` gets the position after a JSON chunk, or -1 when the
// data is no JSON chunk. `isJson` tells which reading applied.
struct ChunkValues {
  bool isJson = false;
  int end = -1;
  std::vector<std::optional<double>> values;
};
ChunkValues ParseStateChunk(const iplug::IEditorDelegate& params, const StateBuffer& in, int startPos);

// Rounds to the step where the parameter snaps, then clamps.
double ValueForStore(const iplug::IParam& param, double v);

}  // namespace vorlak
