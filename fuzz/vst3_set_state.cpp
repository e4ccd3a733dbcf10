// Any bytes, handed over by a host stream that may misbehave, through the component's setState and
// the controller's setComponentState; then a getState.
//
// Input: four bytes choose the stream's behaviour, then come the host's own header and the state.
//   byte 0  bit 0: a read at the end reports failure       bit 1: tell fails
//           bit 2: the host is WaveLab (kind 31)            bit 3: a failing read still delivers
//           bit 4: every read from the failing one fails     bit 5: reads report more than they deliver
//           bit 6: also hand the bytes to setComponentState
//   byte 1  at most this many bytes per read (0: no limit)
//   byte 2  number of the read that fails (255: none)
//   byte 3  length of the host header that precedes the state

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "platform/vst3/FUnknown.h"
#include "tests/support/MemoryStream.h"

namespace {

using namespace Steinberg;
using vorlak::test::MemoryStream;

VorlakK52& WaveLabPlugin() {
  static VorlakK52* plugin = [] {
    auto* p = new VorlakK52(iplug::InstanceInfo{});
    p->IdentifyHost("WaveLab", 0);
    return p;
  }();
  return *plugin;
}

// The behaviour the leading bytes choose, on the tests' memory stream. Bit 4 turns the failing read
// into the first of a run that lasts to the end; without a failing read it changes nothing.
void ChooseBehaviour(MemoryStream& s, uint8_t flags, uint8_t perRead, uint8_t failRead) {
  s.failPastEnd = flags & 1;
  s.tellFails = flags & 2;
  s.failedReadDelivers = flags & 8;
  s.maxPerRead = perRead;
  s.failReadNumber = failRead == 255 ? -1 : failRead;
  s.failFromReadNumber = (flags & 16) ? s.failReadNumber : -1;
  s.overstateCount = (flags & 32) ? 77 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > 1 << 20) return 0;
  const uint8_t flags = data[0], perRead = data[1], failRead = data[2];
  const int64 header = std::min<int64>(data[3], static_cast<int64>(size - 4));
  const uint8_t* content = data + 4;
  const size_t contentSize = size - 4;

  VorlakK52& plugin = (flags & 4) ? WaveLabPlugin() : fuzzsupport::Plugin();
  plugin.DefaultParamValues();

  MemoryStream stream(content, contentSize, header);
  ChooseBehaviour(stream, flags, perRead, failRead);
  const tresult restored = static_cast<Vst::IComponent&>(plugin).setState(&stream);
  if (restored != kResultOk && restored != kResultFalse) std::abort();
  fuzzsupport::CheckParameterRanges(plugin);

  auto& controller = static_cast<Vst::IEditController&>(plugin);
  if (flags & 64) {
    MemoryStream again(content, contentSize, header);
    ChooseBehaviour(again, flags, perRead, failRead);
    const tresult synced = controller.setComponentState(&again);
    if (synced != kResultOk && synced != kResultFalse) std::abort();
    fuzzsupport::CheckParameterRanges(plugin);
  }
  const double bypass = controller.getParamNormalized(iplug::IPlugVST3::kBypassParamId);
  if (!(bypass >= 0.0 && bypass <= 1.0)) std::abort();

  // Whatever was restored can be saved again.
  MemoryStream out;
  if (static_cast<Vst::IComponent&>(plugin).getState(&out) != kResultOk) std::abort();
  return 0;
}
