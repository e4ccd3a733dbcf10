#pragma once
// What both AAX chunk targets share: the AAX plug-in, initialised once as a host would, and a chunk
// record built from the input whose size field may disagree with the data it holds.
//
// Input: six bytes choose the record, then come the data bytes.
//   byte 0      how the size field relates to the data (mod 5):
//               0 exactly its length          1 shorter by k (at most the whole length)
//               2 longer by k % 65536, with that much room behind the data (zeros)
//               3 negative: -1 - k            4 beyond any state: the plug-in's limit + 1 + k, with
//                                               only the data allocated behind the header
//   bytes 1-4   k, little-endian
//   byte 5      the chunk ID (mod 4): 0 to 2 'Vuda', 3 'elck'

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>

#include "FuzzSupport.h"
#include "platform/aax/AAX.h"

namespace fuzzsupport {

// A host controller that takes every value, keeps nothing but the open gestures, and checks what it
// is handed: values in 0..1, and gestures balanced per identifier (no release without its touch, no
// touch while one is open). A change the plug-in makes itself inside a host call (a rule moving a
// dependent parameter during a restore) reaches the host as touch, set and release.
class QuietController final : public AAX_IController {
 public:
  AAX_Result GetSampleRate(double* rate) const override {
    *rate = 48000.0;
    return AAX_SUCCESS;
  }
  AAX_Result GetInputStemFormat(AAX_EStemFormat* format) const override {
    *format = AAX_eStemFormat_Stereo;
    return AAX_SUCCESS;
  }
  AAX_Result GetOutputStemFormat(AAX_EStemFormat* format) const override {
    *format = AAX_eStemFormat_Stereo;
    return AAX_SUCCESS;
  }
  AAX_Result ParameterSetByEffect(AAX_CParamID identifier, double normalizedValue) override {
    if (identifier == nullptr) std::abort();
    // The plug-in only ever hands the host values it can take.
    if (!(normalizedValue >= 0.0 && normalizedValue <= 1.0)) std::abort();
    ++calls;
    return AAX_SUCCESS;
  }
  AAX_Result ParameterTouched(AAX_CParamID identifier) override {
    if (identifier == nullptr || !open.insert(identifier).second) std::abort();
    ++calls;
    return AAX_SUCCESS;
  }
  AAX_Result ParameterReleased(AAX_CParamID identifier) override {
    if (identifier == nullptr || open.erase(identifier) != 1) std::abort();
    ++calls;
    return AAX_SUCCESS;
  }

  // Every gesture the plug-in opened is closed again.
  bool AllGesturesClosed() const { return open.empty(); }
  std::uint64_t Calls() const { return calls; }

 private:
  std::set<std::string> open;
  std::uint64_t calls = 0;
};

inline QuietController& AaxController() {
  static QuietController controller;
  return controller;
}

inline VorlakK52& AaxPlugin() {
  static VorlakK52* plugin = [] {
    VorlakK52* p = &Plugin();
    // The plug-in lives to the end of the process, past the thread's loop: its timer window goes
    // now, with what it holds, rather than stay behind as a leak. Nothing here needs the timer.
    p->StopTimer();
    if (p->Initialize(&AaxController()) != AAX_SUCCESS) std::abort();
    return p;
  }();
  return *plugin;
}

// Every host-side value lies in 0..1, as every plug-in value lies in its range.
inline void CheckHostValues(const VorlakK52& plugin) {
  for (std::int32_t i = 0; i < 21; ++i) {
    const double v = plugin.GetParameter(i)->NormalizedValue();
    if (!(v >= 0.0 && v <= 1.0)) std::abort();
  }
}

struct ChunkInput {
  AAX_CTypeID id;
  std::optional<AAX_CChunkBuffer> record;
};

inline ChunkInput MakeChunk(const std::uint8_t* bytes, std::size_t size) {
  ChunkInput input{AAX_FourCC("Vuda"), std::nullopt};
  if (size < 6) return input;
  const std::uint32_t k = bytes[1] | bytes[2] << 8 | bytes[3] << 16 | static_cast<std::uint32_t>(bytes[4]) << 24;
  input.id = bytes[5] % 4 == 3 ? AAX_FourCC("elck") : AAX_FourCC("Vuda");
  const std::uint8_t* data = bytes + 6;
  const auto length = static_cast<std::int64_t>(size - 6);
  constexpr std::int64_t kLimit = iplug::IPlugAAX::kMaxChunkDataBytes;
  std::int64_t field = length;
  std::int64_t room = length;
  switch (bytes[0] % 5) {
    case 0:
      break;
    case 1:
      field = length - static_cast<std::int64_t>(k % (static_cast<std::uint64_t>(length) + 1));
      break;
    case 2:
      field = length + k % 65536;
      room = field;
      break;
    case 3:
      field = -1 - static_cast<std::int64_t>(k % 0x7FFFFFFFu);
      break;
    case 4:
      field = kLimit + 1 + static_cast<std::int64_t>(k % static_cast<std::uint32_t>(INT32_MAX - kLimit));
      break;
  }
  input.record.emplace(static_cast<std::size_t>(room));
  AAX_SPlugInChunk* chunk = input.record->Chunk();
  chunk->fChunkID = input.id;
  chunk->fSize = static_cast<std::int32_t>(field);
  if (length > 0) std::memcpy(AAX_ChunkData(chunk), data, static_cast<std::size_t>(length));
  return input;
}

}  // namespace fuzzsupport
