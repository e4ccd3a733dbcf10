#include "state/StateChunk.h"

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

namespace vorlak {

using nlohmann::json;

namespace {

std::string VersionText(int32_t version) {
  std::string text;
  iplug::AssignPrintf(text, "%d.%d.%d", (version >> 16) & 0xFFFF, (version >> 8) & 0xFF, version & 0xFF);
  return text;
}

}  // namespace

bool WriteStateChunk(const iplug::IEditorDelegate& delegate, const iplug::PluginConfig& config,
                     StateBuffer& out) {
  json list = json::array();
  for (int i = 0; i < delegate.NParams(); ++i) {
    const iplug::IParam& param = *delegate.GetParam(i);
    list.push_back(json{{"name", param.NameText()}, {"value", param.Value()}});
  }
  const json state{{"params", std::move(list)}, {"version", VersionText(config.version)}};
  std::string text;
  try {
    text = state.dump(-1, ' ', false, json::error_handler_t::strict);
  } catch (const json::exception&) {
    return out.Size() > 0;
  }
  if (text.size() > static_cast<size_t>(INT32_MAX - 4)) return out.Size() > 0;
  const auto length = static_cast<int32_t>(text.size());
  // Grow once for the whole chunk, so that a buffer that cannot grow never ends with a length
  // field whose text is missing.
  const int32_t at = out.Size();
  if (at > INT32_MAX - 4 - length || !out.Resize(at + 4 + length)) return out.Size() > 0;
  out.Resize(at);
  out.Append(length);
  out.AppendBytes(text.data(), length);
  return out.Size() > 0;
}

double ValueForStore(const iplug::IParam& param, double v) { return param.SnapAndClamp(v); }

void StoreStateValue(iplug::IParam& param, double v) {
  if (std::isnan(v)) return;
  param.Set(ValueForStore(param, v));
}

int ReadStateChunk(iplug::IPluginBase& plugin, const StateBuffer& in, int startPos) {
  const ChunkValues chunk = ParseStateChunk(plugin, in, startPos);
  if (!chunk.isJson) return plugin.ReadParamValues(in, startPos);
  // Every value is stored before the first hook runs: a hook may move other parameters, and
  // later hooks must see that.
  for (int i = 0; i < plugin.NParams(); ++i) {
    const auto& v = chunk.values[static_cast<size_t>(i)];
    if (v) StoreStateValue(*plugin.GetParam(i), *v);
  }
  plugin.NotifyAllParamsChanged(ParamChangeSource::Recall);
  return chunk.end;
}

ChunkValues ParseStateChunk(const iplug::IEditorDelegate& delegate, const StateBuffer& in, int startPos) {
  ChunkValues result;
  const auto nParams = static_cast<size_t>(delegate.NParams());
  result.values.assign(nParams, std::nullopt);

  std::string text;
  const int end = in.ReadText(text, startPos);
  json root = text.empty() ? json(json::value_t::discarded) : json::parse(text, nullptr, false, false);
  if (root.is_discarded()) {
    // Not JSON: a raw parameter block, one double per parameter for as far as the data goes.
    int pos = startPos;
    for (size_t i = 0; i < nParams && pos >= 0; ++i) {
      double v = 0.0;
      pos = in.Read(v, pos);
      if (pos >= 0) result.values[i] = v;
    }
    return result;
  }

  result.isJson = true;
  result.end = end;
  if (!root.is_object()) return result;
  const auto params = root.find("params");
  if (params == root.end() || !params->is_array()) return result;
  for (const json& element : *params) {
    if (!element.is_object()) continue;
    const auto name = element.find("name");
    const auto value = element.find("value");
    if (name == element.end() || !name->is_string()) continue;
    if (value == element.end() || !value->is_number()) continue;
    const std::string& nameText = name->get_ref<const std::string&>();
    const double v = value->get<double>();
    for (size_t i = 0; i < nParams; ++i) {
      if (nameText == delegate.GetParam(static_cast<int>(i))->NameText()) result.values[i] = v;
    }
  }
  return result;
}

}  // namespace vorlak

namespace iplug {

bool IPluginBase::WriteState(StateBuffer& out) const { return WriteParamValues(out); }

int IPluginBase::ReadState(const StateBuffer& in, int startPos) { return ReadParamValues(in, startPos); }

bool IPluginBase::WriteParamValues(StateBuffer& out) const {
  for (int i = 0; i < NParams(); ++i) {
    out.Append(GetParam(i)->Value());
    if (out.Size() == 0) break;
  }
  return out.Size() > 0 || NParams() == 0;
}

int IPluginBase::ReadParamValues(const StateBuffer& in, int startPos) {
  int pos = startPos;
  if (pos >= 0) {
    for (int i = 0; i < NParams(); ++i) {
      double v = 0.0;
      const int next = in.Read(v, pos);
      if (next < 0) {
        pos = -1;
        break;
      }
      vorlak::StoreStateValue(*GetParam(i), v);
      pos = next;
    }
  }
  NotifyAllParamsChanged(ParamChangeSource::Recall);
  return pos;
}

bool IPlugAPIBase::StateEquals(const uint8_t* bytes, int count, int startPos) const {
  StateBuffer chunk;
  if (bytes && count > 0) chunk.AppendBytes(bytes, count);
  const vorlak::ChunkValues parsed = vorlak::ParseStateChunk(*this, chunk, startPos);
  for (int i = 0; i < NParams(); ++i) {
    const auto& v = parsed.values[static_cast<size_t>(i)];
    if (!v) continue;
    const float difference = static_cast<float>(GetParam(i)->Value()) - static_cast<float>(*v);
    if (!(std::fabs(difference) < 0.00001f)) return false;
  }
  return true;
}

}  // namespace iplug
