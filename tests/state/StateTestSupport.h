#pragma once
// Shared pieces of the state tests: a plug-in base that records its hooks and small helpers for
// building chunks. The host stream whose misbehaviour a test chooses is the shared MemoryStream.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/Framework.h"
#include "core/VorlakK52.h"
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
  iplug::StateValues ReadStateValues(const StateBuffer& in, int startPos, iplug::StateEnd end) const override {
    return vorlak::ParseStateChunk(*this, in, startPos, end);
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

}  // namespace statetest
