#include "state/StateChunk.h"

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

namespace vorlak {

using iplug::StateBuffer;
using nlohmann::json;

bool WriteStateChunk(const iplug::IEditorDelegate& delegate, const iplug::PluginConfig& config, StateBuffer& out) {
  json list = json::array();
  for (int i = 0; i < delegate.NParams(); ++i) {
    const iplug::IParam& param = *delegate.GetParam(i);
    list.push_back(json{{"name", param.NameText()}, {"value", param.Value()}});
  }
  const json state{{"params", std::move(list)}, {"version", iplug::VersionText(config.version)}};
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

int ReadStateChunk(iplug::IPluginBase& plugin, const StateBuffer& in, int startPos) {
  return plugin.ApplyStateValues(ParseStateChunk(plugin, in, startPos));
}

namespace {

// Whether the data at `startPos` is meant as a chunk: a positive length followed by the start of a
// JSON object. A raw block never looks like that in practice (its first value would have to be a
// small positive 32-bit number in its low half and a brace in the next byte), so data that does is
// read as a chunk or not at all: a chunk cut short or damaged is refused, never read as a raw block.
bool LooksLikeChunk(const StateBuffer& in, int startPos) {
  int32_t length = 0;
  const int textPos = in.Read(length, startPos);
  unsigned char first = 0;
  return textPos >= 0 && length > 0 && in.ReadBytes(&first, 1, textPos) >= 0 && first == '{';
}

}  // namespace

iplug::StateValues ParseStateChunk(const iplug::IPluginBase& delegate, const StateBuffer& in, int startPos) {
  std::string text;
  const int end = in.ReadText(text, startPos);
  json root = text.empty() ? json(json::value_t::discarded) : json::parse(text, nullptr, false, false);
  if (root.is_discarded()) {
    if (LooksLikeChunk(in, startPos)) {
      iplug::StateValues refused;
      refused.values.assign(static_cast<size_t>(delegate.NParams()), std::nullopt);
      return refused;
    }
    // Not JSON: a raw parameter block, one double per parameter.
    return delegate.ReadParamBlockValues(in, startPos);
  }

  iplug::StateValues result;
  const auto nParams = static_cast<size_t>(delegate.NParams());
  result.values.assign(nParams, std::nullopt);
  result.isChunk = true;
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
