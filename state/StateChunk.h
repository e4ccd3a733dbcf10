#pragma once

#include "framework/IPluginBase.h"

namespace vorlak {

// The JSON state chunk: a 32-bit length and a compact JSON object
// {"params":[{"name":...,"value":...},...],"version":"x.y.z"}.
// Appends the whole chunk or, when the buffer cannot grow, nothing. True when the buffer holds
// at least one byte afterwards.
bool WriteStateChunk(const iplug::IEditorDelegate& params, const iplug::PluginConfig& config, iplug::StateBuffer& out);

// Reads a state that begins at `startPos`: a JSON chunk when its text parses, otherwise a raw
// parameter block. Stores the values, runs every parameter's hooks with source Recall and returns
// the position after the state (negative on failure).
int ReadStateChunk(iplug::IPluginBase& plugin, const iplug::StateBuffer& in, int startPos);

// The values a chunk at `startPos` gives each parameter (none where it gives nothing), whether the
// chunk is JSON or a raw parameter block. `end` gets the position after a JSON chunk, or -1 when the
// data is no JSON chunk. `isChunk` tells that the JSON reading applied.
iplug::StateValues ParseStateChunk(const iplug::IPluginBase& plugin, const iplug::StateBuffer& in, int startPos);

}  // namespace vorlak
