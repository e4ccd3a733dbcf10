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
  return plugin.ApplyStateValues(ParseStateChunk(plugin, in, startPos, iplug::StateEnd::EndOfData));
}

namespace {

// Reads JSON without building anything, to tell whether the parser stopped on an error before the
// end of the bytes or only because the bytes ended.
class JsonProbe final : public nlohmann::json_sax<json> {
 public:
  explicit JsonProbe(size_t length) : length(length) {}
  bool CutShort() const { return cutShort; }

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
    // The parser counts the end of the input as one more character read.
    cutShort = position > length;
    return false;
  }

 private:
  size_t length;
  bool cutShort = false;
};

// Whether the `count` bytes at `text` begin the chunk's JSON text: an object that opens with a
// member, as the writer writes it, and that the bytes hold whole (whatever follows it) or cut short
// by their end. The first value of a raw block would have to put a brace and a quote in its middle
// bytes and the bytes after them would have to read as JSON to its end: no block does.
bool BeginsChunkText(const uint8_t* text, int32_t count) {
  if (count < 2 || text[0] != '{' || text[1] != '"') return false;
  JsonProbe probe(static_cast<size_t>(count));
  const bool whole = json::sax_parse(text, text + count, &probe, json::input_format_t::json, false);
  return whole || probe.CutShort();
}

enum class StateForm { Chunk, DamagedChunk, RawBlock, Neither };

// The one rule that tells the two state forms apart at `startPos`. A chunk says what it is with its
// length field: a positive length that fits inside the data. (A raw block's first four bytes are the
// low half of its first value; that they read as a length within the 156 bytes after them happens
// for about one block in 27 million.) Data whose length field does not fit, yet which goes on with
// the chunk's text, is a chunk whose length field is damaged, or one cut short. A raw block has no
// length of its own and is known by its size alone: it is read only where the data can be one,
// exactly one block where the data ends with the state, at least one where more may follow.
StateForm FormAt(const StateBuffer& in, int startPos, int32_t rawBlockSize, iplug::StateEnd end) {
  if (startPos < 0 || startPos > in.Size()) return StateForm::Neither;
  const int32_t available = in.Size() - startPos;
  int32_t length = 0;
  const int textPos = in.Read(length, startPos);
  if (textPos >= 0) {
    const int32_t textRoom = in.Size() - textPos;
    if (length > 0 && length <= textRoom) return StateForm::Chunk;
    if (BeginsChunkText(in.Data() + textPos, textRoom)) return StateForm::DamagedChunk;
  }
  const bool rawFits = end == iplug::StateEnd::EndOfData ? available == rawBlockSize : available >= rawBlockSize;
  return rawFits ? StateForm::RawBlock : StateForm::Neither;
}

iplug::StateValues Refused(size_t nParams, bool isChunk) {
  iplug::StateValues refused;
  refused.values.assign(nParams, std::nullopt);
  refused.isChunk = isChunk;
  return refused;
}

}  // namespace

iplug::StateValues ParseStateChunk(const iplug::IPluginBase& delegate, const StateBuffer& in, int startPos,
                                   iplug::StateEnd stateEnd) {
  const auto nParams = static_cast<size_t>(delegate.NParams());
  const auto rawBlockSize = static_cast<int32_t>(nParams * sizeof(double));
  switch (FormAt(in, startPos, rawBlockSize, stateEnd)) {
    case StateForm::RawBlock:
      return delegate.ReadParamBlockValues(in, startPos);
    case StateForm::DamagedChunk:
      return Refused(nParams, true);
    case StateForm::Neither:
      return Refused(nParams, false);
    case StateForm::Chunk:
      break;
  }

  std::string text;
  const int end = in.ReadText(text, startPos);
  json root = text.empty() ? json(json::value_t::discarded) : json::parse(text, nullptr, false, false);
  // A chunk whose text does not parse is damaged: refused, never read as something else.
  if (root.is_discarded()) return Refused(nParams, true);

  iplug::StateValues result;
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
