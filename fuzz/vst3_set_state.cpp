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
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "platform/vst3/FUnknown.h"

namespace {

using namespace Steinberg;

class FuzzStream final : public IBStream {
 public:
  FuzzStream(const uint8_t* data, size_t size, int64 start) : bytes(data, data + size), pos(start) {}

  bool failPastEnd = false, tellFails = false, failedReadDelivers = false, failFromThenOn = false;
  bool overstate = false;
  int32 maxPerRead = 0;
  int failRead = -1;

  tresult queryInterface(const TUID, void** obj) override {
    if (obj) *obj = nullptr;
    return kNoInterface;
  }
  uint32 addRef() override { return 1; }
  uint32 release() override { return 1; }

  tresult read(void* buffer, int32 numBytes, int32* numBytesRead) override {
    const int number = reads++;
    int64 n = std::clamp<int64>(static_cast<int64>(bytes.size()) - pos, 0, std::max<int32>(numBytes, 0));
    if (maxPerRead > 0) n = std::min<int64>(n, maxPerRead);
    tresult result = kResultOk;
    const bool failing = failRead >= 0 && (number == failRead || (failFromThenOn && number > failRead));
    if (failing) {
      result = kResultFalse;
      if (!failedReadDelivers) n = 0;
    } else if (n == 0 && failPastEnd) {
      result = kResultFalse;
    }
    if (n > 0) std::memcpy(buffer, bytes.data() + pos, static_cast<size_t>(n));
    pos += n;
    if (numBytesRead) *numBytesRead = static_cast<int32>(n) + (overstate && n > 0 ? 77 : 0);
    return result;
  }
  tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) override {
    if (numBytes < 0) return kInvalidArgument;
    const auto* b = static_cast<const uint8_t*>(buffer);
    if (pos > static_cast<int64>(bytes.size())) bytes.resize(static_cast<size_t>(pos));
    bytes.erase(bytes.begin() + pos, bytes.begin() + std::min<int64>(pos + numBytes, static_cast<int64>(bytes.size())));
    bytes.insert(bytes.begin() + pos, b, b + numBytes);
    pos += numBytes;
    if (numBytesWritten) *numBytesWritten = numBytes;
    return kResultOk;
  }
  tresult seek(int64 target, int32 mode, int64* result) override {
    int64 to = target;
    if (mode == kIBSeekCur) to += pos;
    if (mode == kIBSeekEnd) to += static_cast<int64>(bytes.size());
    if (to < 0) return kInvalidArgument;
    pos = to;
    if (result) *result = pos;
    return kResultOk;
  }
  tresult tell(int64* out) override {
    if (tellFails || !out) return kResultFalse;
    *out = pos;
    return kResultOk;
  }

 private:
  std::vector<uint8_t> bytes;
  int64 pos;
  int reads = 0;
};

VorlakK52& WaveLabPlugin() {
  static VorlakK52* plugin = [] {
    auto* p = new VorlakK52(iplug::InstanceInfo{});
    p->IdentifyHost("WaveLab", 0);
    return p;
  }();
  return *plugin;
}

FuzzStream MakeStream(const uint8_t* data, size_t size, uint8_t flags, uint8_t perRead, uint8_t failRead,
                      int64 start) {
  FuzzStream s(data, size, start);
  s.failPastEnd = flags & 1;
  s.tellFails = flags & 2;
  s.failedReadDelivers = flags & 8;
  s.failFromThenOn = flags & 16;
  s.overstate = flags & 32;
  s.maxPerRead = perRead;
  s.failRead = failRead == 255 ? -1 : failRead;
  return s;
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

  FuzzStream stream = MakeStream(content, contentSize, flags, perRead, failRead, header);
  const tresult restored = static_cast<Vst::IComponent&>(plugin).setState(&stream);
  if (restored != kResultOk && restored != kResultFalse) std::abort();
  fuzzsupport::CheckParameterRanges(plugin);

  auto& controller = static_cast<Vst::IEditController&>(plugin);
  if (flags & 64) {
    FuzzStream again = MakeStream(content, contentSize, flags, perRead, failRead, header);
    const tresult synced = controller.setComponentState(&again);
    if (synced != kResultOk && synced != kResultFalse) std::abort();
    fuzzsupport::CheckParameterRanges(plugin);
  }
  const double bypass = controller.getParamNormalized(iplug::IPlugVST3::kBypassParamId);
  if (!(bypass >= 0.0 && bypass <= 1.0)) std::abort();

  // Whatever was restored can be saved again.
  FuzzStream out(nullptr, 0, 0);
  if (static_cast<Vst::IComponent&>(plugin).getState(&out) != kResultOk) std::abort();
  return 0;
}
