#pragma once
// Shared pieces of the state tests: a plug-in base that records its hooks, an in-memory host stream
// whose misbehaviour can be chosen, and small helpers for building chunks.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/Framework.h"
#include "core/VorlakK52.h"
#include "platform/vst3/FUnknown.h"
#include "framework/StateBuffer.h"
#include "state/StateChunk.h"

namespace statetest {

using iplug::StateBuffer;

// A small plug-in with four parameters and the real state chunk reader and writer, recording every
// hook the framework calls.
class RecordingPlugin : public iplug::IPlugAPIBase {
 public:
  struct Call {
    std::string what;  // "apply", "editor", "presetRecalled", "stateRestored"
    int index = -1;
    ParamChangeSource source = ParamChangeSource::Initial;
    int sampleOffset = 0;
    bool operator==(const Call&) const = default;
  };

  static iplug::PluginConfig MakeConfig(int presets) {
    iplug::PluginConfig c;
    c.paramCount = 4;
    c.presetCount = presets;
    c.version = 0x00010100;
    return c;
  }

  explicit RecordingPlugin(int presets = 0) : iplug::IPlugAPIBase(MakeConfig(presets), 50) {
    GetParam(0)->DefineDecibels("input", -24.0, -60.0, 0.0, 0.1, iplug::ParamFlag::Reserved16);
    GetParam(1)->DefineChoice("ratio", 0, {"4", "8", "12", "20", "All"});
    GetParam(2)->DefineNumber("attack", 3.0, 1.0, 7.0, 0.1, "", iplug::ParamFlag::Reserved16);
    GetParam(3)->DefineToggle("hiss", true);
  }

  bool WriteState(StateBuffer& out) const override { return vorlak::WriteStateChunk(*this, Config(), out); }
  int ReadState(const StateBuffer& in, int startPos) override { return vorlak::ReadStateChunk(*this, in, startPos); }
  iplug::StateValues ReadStateValues(const StateBuffer& in, int startPos) const override {
    return vorlak::ParseStateChunk(*this, in, startPos);
  }

  void ApplyParamChange(int index, ParamChangeSource source, int sampleOffset) override {
    calls.push_back({"apply", index, source, sampleOffset});
    if (onApply) onApply(index);
  }
  void ParamChangedForEditor(int index, ParamChangeSource source) override {
    calls.push_back({"editor", index, source, 0});
  }
  void PresetRecalled() override { calls.push_back({"presetRecalled"}); }
  void StateRestored() override { calls.push_back({"stateRestored"}); }

  std::vector<double> Values() const {
    std::vector<double> v;
    for (int i = 0; i < NParams(); ++i) v.push_back(GetParam(i)->Value());
    return v;
  }
  void SetValues(const std::vector<double>& v) {
    for (int i = 0; i < NParams(); ++i) GetParam(i)->Set(v[static_cast<size_t>(i)]);
  }
  int CountCalls(const std::string& what) const {
    int n = 0;
    for (const Call& c : calls) n += c.what == what;
    return n;
  }

  std::vector<Call> calls;
  std::function<void(int index)> onApply;
};

// The hook sequence a restore must produce: per parameter in index order, the parameter-changed
// hook and then the editor hook, both with source Recall and offset -1.
inline std::vector<RecordingPlugin::Call> RecallSequence(int nParams) {
  std::vector<RecordingPlugin::Call> seq;
  for (int i = 0; i < nParams; ++i) {
    seq.push_back({"apply", i, ParamChangeSource::Recall, -1});
    seq.push_back({"editor", i, ParamChangeSource::Recall, 0});
  }
  return seq;
}

// A VorlakK52 owned as a host owns it: released, never deleted directly.
struct PluginRelease {
  void operator()(VorlakK52* p) const { p->release(); }
};
using VorlakPtr = std::unique_ptr<VorlakK52, PluginRelease>;
inline VorlakPtr MakeVorlak() { return VorlakPtr(new VorlakK52(iplug::InstanceInfo{})); }

// A state buffer holding a JSON chunk with the given text (the length field says text.size()).
inline StateBuffer ChunkOf(const std::string& text) {
  StateBuffer b;
  b.Append(static_cast<int32_t>(text.size()));
  b.AppendBytes(text.data(), static_cast<int32_t>(text.size()));
  return b;
}

inline StateBuffer RawBlockOf(const std::vector<double>& values) {
  StateBuffer b;
  for (double v : values) b.Append(v);
  return b;
}

inline std::string Bytes(const StateBuffer& b) {
  return b.Size() > 0 ? std::string(reinterpret_cast<const char*>(b.Data()), static_cast<size_t>(b.Size()))
                      : std::string();
}

inline std::string LittleEndian32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// A host stream over a byte vector, with the misbehaviour a test chooses. Lives on the stack:
// reference counting is a no-op.
class MemoryStream final : public Steinberg::IBStream {
 public:
  struct ReadCall {
    Steinberg::int32 requested;
    Steinberg::int32 delivered;
    Steinberg::tresult result;
  };

  MemoryStream() = default;
  explicit MemoryStream(std::string content, Steinberg::int64 position = 0)
      : bytes(content.begin(), content.end()), pos(position) {}

  // Behaviour switches.
  Steinberg::int32 maxPerRead = 0;        // deliver at most this many bytes per read (0: no limit)
  int failReadNumber = -1;                // this read (counted from 0) reports kResultFalse
  bool failedReadDelivers = false;        // ...and still delivers its bytes
  int failFromReadNumber = -1;            // every read from this one on reports kResultFalse
  bool failPastEnd = false;               // a read at the end reports kResultFalse instead of kResultOk
  bool tellFails = false;
  Steinberg::int32 overstateCount = 0;    // add this to the count reported by each delivering read
  bool countNegative = false;             // report a negative count
  bool refuseWrites = false;
  Steinberg::int32 writeLimit = -1;       // accept at most this many bytes in all (-1: no limit)

  // What happened.
  std::vector<ReadCall> reads;
  std::vector<Steinberg::int64> seeks;  // target positions of kIBSeekSet seeks
  int writes = 0;

  Steinberg::tresult queryInterface(const Steinberg::TUID, void** obj) override {
    if (obj) *obj = nullptr;
    return Steinberg::kNoInterface;
  }
  Steinberg::uint32 addRef() override { return 1; }
  Steinberg::uint32 release() override { return 1; }

  Steinberg::tresult read(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override {
    const int number = static_cast<int>(reads.size());
    Steinberg::int64 available = static_cast<Steinberg::int64>(bytes.size()) - pos;
    if (available < 0) available = 0;
    Steinberg::int64 n = numBytes < 0 ? 0 : numBytes;
    if (n > available) n = available;
    if (maxPerRead > 0 && n > maxPerRead) n = maxPerRead;
    Steinberg::tresult result = Steinberg::kResultOk;
    const bool failing = number == failReadNumber || (failFromReadNumber >= 0 && number >= failFromReadNumber);
    if (failing) {
      result = Steinberg::kResultFalse;
      if (!failedReadDelivers) n = 0;
    } else if (available == 0 && failPastEnd) {
      result = Steinberg::kResultFalse;
    }
    if (n > 0) std::memcpy(buffer, bytes.data() + pos, static_cast<size_t>(n));
    pos += n;
    Steinberg::int32 reported = static_cast<Steinberg::int32>(n);
    if (n > 0) reported += overstateCount;
    if (countNegative) reported = -5;
    if (numBytesRead) *numBytesRead = reported;
    reads.push_back({numBytes, static_cast<Steinberg::int32>(n), result});
    return result;
  }

  Steinberg::tresult write(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override {
    ++writes;
    if (refuseWrites || numBytes < 0) {
      if (numBytesWritten) *numBytesWritten = 0;
      return Steinberg::kResultFalse;
    }
    Steinberg::int32 n = numBytes;
    if (writeLimit >= 0) {
      n = std::min<Steinberg::int32>(n, writeLimit - written);
      written += n;
    }
    if (static_cast<size_t>(pos) + static_cast<size_t>(n) > bytes.size()) bytes.resize(static_cast<size_t>(pos + n));
    if (n > 0) std::memcpy(bytes.data() + pos, buffer, static_cast<size_t>(n));
    pos += n;
    if (numBytesWritten) *numBytesWritten = n;
    return Steinberg::kResultOk;
  }

  Steinberg::tresult seek(Steinberg::int64 target, Steinberg::int32 mode, Steinberg::int64* result) override {
    Steinberg::int64 to = target;
    if (mode == Steinberg::kIBSeekSet) seeks.push_back(target);
    if (mode == Steinberg::kIBSeekCur) to = pos + target;
    if (mode == Steinberg::kIBSeekEnd) to = static_cast<Steinberg::int64>(bytes.size()) + target;
    if (to < 0) return Steinberg::kInvalidArgument;
    pos = to;
    if (result) *result = pos;
    return Steinberg::kResultOk;
  }

  Steinberg::tresult tell(Steinberg::int64* out) override {
    if (tellFails || !out) return Steinberg::kResultFalse;
    *out = pos;
    return Steinberg::kResultOk;
  }

  std::string Content() const { return std::string(bytes.begin(), bytes.end()); }
  Steinberg::int64 Position() const { return pos; }

 private:
  std::vector<uint8_t> bytes;
  Steinberg::int64 pos = 0;
  Steinberg::int32 written = 0;
};

}  // namespace statetest
