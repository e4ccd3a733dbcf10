#pragma once

#include "framework/IPluginBase.h"

namespace vorlak {

// The JSON state chunk: a 32-bit length and a compact JSON object
// {"params":[{"name":...,"value":...},...],"version":"x.y.z"}.
// Appends the whole chunk or, when the buffer cannot grow, nothing. True when the buffer holds
// at least one byte afterwards.
bool WriteStateChunk(const iplug::IEditorDelegate& params, const iplug::PluginConfig& config, iplug::StateBuffer& out);

// Reads a state that begins at `startPos` and ends the data (a preset slot, a preset file): a JSON
// chunk or a raw parameter block, as ParseStateChunk tells them apart. Stores the values, runs every
// parameter's hooks with source Recall and returns the position after the state; a state that
// cannot be read whole changes nothing and gives -1.
int ReadStateChunk(iplug::IPluginBase& plugin, const iplug::StateBuffer& in, int startPos);

// The values a state at `startPos` gives each parameter (none where it gives nothing). The data is
// a JSON chunk when its length field is positive and fits inside the data; its text must then parse,
// or it is refused. Data whose length field does not fit, but which goes on with the start of the
// chunk's JSON object (whole, or cut short by the end of the data), is a chunk with a damaged
// length field: refused. Anything else is a raw parameter block, where the data can hold one: one
// block exactly where the data ends with the state (`end` EndOfData), at least one where more may
// follow. `isChunk` tells that the data is, or was meant as, a JSON chunk; `end` of the result is the
// position after the state, or -1 when it was refused.
iplug::StateValues ParseStateChunk(const iplug::IPluginBase& plugin, const iplug::StateBuffer& in, int startPos,
                                   iplug::StateEnd end);

}  // namespace vorlak
