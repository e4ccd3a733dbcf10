#include "vst3/Vst3StateStream.h"

#include <algorithm>
#include <cstdint>

namespace iplug {

using namespace Steinberg;

namespace {

// One write that must arrive whole. A stream that does not report a count is taken at its word.
bool WriteAll(IBStream& stream, const void* bytes, int32 count) {
  int32 written = count;
  const tresult result = stream.write(const_cast<void*>(bytes), count, &written);
  return result == kResultOk && written == count;
}

// The stream from where it stands to its end (or to the copy limit), in reads of 128 bytes. A read
// that reports an error ends the copy and its bytes are dropped, except for the host kind whose
// streams report errors with good data. Returns the position at which the copy began, or -1 when
// the stream cannot tell it.
int64 CopyStream(IBStream& stream, HostKind hostKind, StateBuffer& out) {
  int64 begin = -1;
  if (stream.tell(&begin) != kResultOk || begin < 0) begin = -1;

  const bool keepFailedReads = hostKind == vst3state::kHostKeepsFailedReads;
  // Zeroed, so that a stream that claims more than it delivered hands over zeros, not leftovers.
  uint8_t block[vst3state::kReadBlockSize] = {};
  while (out.Size() < vst3state::kMaxCopiedBytes) {
    const int32 wanted = std::min(vst3state::kReadBlockSize, vst3state::kMaxCopiedBytes - out.Size());
    int32 count = 0;
    const tresult result = stream.read(block, wanted, &count);
    if (count <= 0) break;
    if (result != kResultOk && !keepFailedReads) break;
    // A count above what was asked cannot be true: only that many bytes exist.
    count = std::min(count, wanted);
    if (!out.AppendBytes(block, count)) break;
  }
  return begin;
}

// Reads the bypass word that follows a state ending at `statePos` (counted from `begin`, where the
// state began in the stream). False when there is no state to follow, the stream reports a read as
// failed, or the word is cut short; a first read that succeeds without delivering leaves the word
// at 0. Any whole word is taken as it is: the host-side bypass holds it in 0..1.
bool ReadBypassWord(IBStream& stream, int64 begin, int statePos, int32& word) {
  if (statePos < 0) return false;
  // A stream that cannot tell its position is taken to hold the state from its start.
  if (begin < 0) begin = 0;
  if (begin > INT64_MAX - statePos) return false;
  stream.seek(begin + statePos, kIBSeekSet, nullptr);
  // A stream may deliver fewer bytes than asked on any read: the word is read on until it is whole
  // or a read delivers nothing. A state written without its word (nothing at all follows) counts as
  // bypass off; a word cut short is a damaged state.
  uint8_t bytes[4] = {};
  int32 got = 0;
  while (got < 4) {
    int32 delivered = 0;
    if (stream.read(bytes + got, 4 - got, &delivered) != kResultOk) return false;
    if (delivered <= 0) break;
    // A count above what was asked cannot be true: only the word's bytes exist.
    got += std::min(delivered, 4 - got);
  }
  if (got > 0 && got < 4) return false;
  word = static_cast<int32>(static_cast<uint32>(bytes[0]) | static_cast<uint32>(bytes[1]) << 8 |
                            static_cast<uint32>(bytes[2]) << 16 | static_cast<uint32>(bytes[3]) << 24);
  return true;
}

}  // namespace

tresult WriteStateToStream(const IPluginBase& plugin, bool processingBypassed, IBStream* stream) {
  if (!stream) return kInvalidArgument;
  StateBuffer buffer(4096);
  if (!plugin.WriteState(buffer) || buffer.Size() <= 0) return kResultFalse;
  if (!WriteAll(*stream, buffer.Data(), buffer.Size())) return kResultFalse;
  const int32 word = processingBypassed ? 1 : 0;
  uint8_t bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(static_cast<uint32>(word) >> (8 * i));
  if (!WriteAll(*stream, bytes, 4)) return kResultFalse;
  return kResultOk;
}

bool RestoreStateFromStream(IPluginBase& plugin, IBStream* stream, const HostParameterSetter& setHostParameter) {
  if (!stream) return false;
  StateBuffer buffer(4096);
  const int64 begin = CopyStream(*stream, plugin.GetHostKind(), buffer);
  // All or nothing: the state must have been read whole and its bypass word must follow, before
  // any value is stored.
  const StateValues state = plugin.ReadStateValues(buffer, 0, StateEnd::MoreMayFollow);
  int32 word = 0;
  if (!state.Whole() || !ReadBypassWord(*stream, begin, state.end, word)) return false;
  plugin.ApplyStateValues(state);
  SyncControllerParameters(plugin, word, setHostParameter);
  plugin.StateRestored();
  return true;
}

tresult SetStateFromStream(IPluginBase& plugin, IBStream* stream, const HostParameterSetter& setHostParameter) {
  if (!stream) return kInvalidArgument;
  return RestoreStateFromStream(plugin, stream, setHostParameter) ? kResultOk : kResultFalse;
}

void SyncControllerParameters(const IPluginBase& plugin, int32 bypassWord,
                              const HostParameterSetter& setHostParameter) {
  if (!setHostParameter) return;
  for (int i = 0; i < plugin.NParams(); ++i)
    setHostParameter(static_cast<uint32>(i), plugin.GetParam(i)->NormalisedValue());
  // Normalised values live in 0..1: a word other than 0 or 1 (another writer's, or damage to the
  // word alone) is held to that range; the values of the state stand either way.
  const double bypass = bypassWord <= 0 ? 0.0 : 1.0;
  setHostParameter(kVst3BypassParamId, bypass);
}

tresult SetComponentStateFromStream(IPluginBase& plugin, IBStream* stream,
                                    const HostParameterSetter& setHostParameter) {
  if (!stream) return kInvalidArgument;
  StateBuffer buffer(4096);
  const int64 begin = CopyStream(*stream, plugin.GetHostKind(), buffer);
  const StateValues state = plugin.ReadStateValues(buffer, 0, StateEnd::MoreMayFollow);
  int32 word = 0;
  if (!state.Whole() || !ReadBypassWord(*stream, begin, state.end, word)) return kResultFalse;
  // Usually the bytes setState has just applied or getState has just written: then nothing is
  // applied a second time. A host that hands the controller a different state gets it applied, so
  // that the controller reports what it was given.
  if (!plugin.HoldsCurrentValues(state)) {
    plugin.ApplyStateValues(state);
    plugin.StateRestored();
  }
  SyncControllerParameters(plugin, word, setHostParameter);
  return kResultOk;
}

tresult WriteControllerStateToStream(IBStream* stream) { return stream ? kResultOk : kInvalidArgument; }

tresult ReadControllerStateFromStream(IBStream* stream) { return stream ? kResultOk : kInvalidArgument; }

}  // namespace iplug
