/*
 * Bridges the plug-in and a web page. Senders format a script call in the C locale, carrying
 * binary payloads as base64, and hand it to the web view. Page messages arrive as JSON text, are
 * checked field by field and are routed to virtual hooks. A finished navigation sends every
 * parameter description and then runs the editor-open hook, and the editor size is kept in step
 * between host, page and web view, divided by the scale once per scale change.
 */
#include "framework/WebViewEditorDelegate.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "framework/Base64.h"
#include "framework/Pixels.h"
#include "framework/Printf.h"

namespace iplug {

using nlohmann::json;

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// An integer key: any JSON number, a fraction cut toward zero, and true (1) or false (0). A number
// no int can hold names nothing the plug-in knows: the message is dropped.
std::optional<int> IntegerKey(const json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
  if (it->is_number_integer() || it->is_number_unsigned()) {
    // An unsigned value can only be too large, so it is tested against the upper bound alone.
    if (it->is_number_unsigned()) {
      const auto v = it->get<uint64_t>();
      if (v > static_cast<uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
      return static_cast<int>(v);
    }
    const auto v = it->get<int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(v);
  }
  if (it->is_number_float()) {
    // Cut toward zero: 2.9 gives 2 and -2.9 gives -2, while 3e9 lies beyond int and drops the
    // message.
    const double v = std::trunc(it->get<double>());
    if (!(v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())) return std::nullopt;
    return static_cast<int>(v);
  }
  return std::nullopt;
}

// "value": any JSON number, no boolean.
std::optional<double> NumberKey(const json& object, const char* key) {
  const auto it = object.find(key);
  // nlohmann's is_number is false for booleans, so true is not taken as a value.
  if (it == object.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

}  // namespace

std::string EncodeBase64(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::string out;
  // Each three input bytes, or a final one or two, become four characters: the single byte 0x4D
  // gives TQ==.
  out.reserve(4 * ((size + 2) / 3));
  for (size_t i = 0; i < size; i += 3) {
    const uint32_t b0 = bytes[i];
    const uint32_t b1 = i + 1 < size ? bytes[i + 1] : 0;
    const uint32_t b2 = i + 2 < size ? bytes[i + 2] : 0;
    const uint32_t triple = (b0 << 16) | (b1 << 8) | b2;
    out.push_back(kBase64Alphabet[(triple >> 18) & 63]);
    out.push_back(kBase64Alphabet[(triple >> 12) & 63]);
    out.push_back(i + 1 < size ? kBase64Alphabet[(triple >> 6) & 63] : '=');
    out.push_back(i + 2 < size ? kBase64Alphabet[triple & 63] : '=');
  }
  return out;
}

WebViewEditorDelegate::WebViewEditorDelegate(int nParams, int width, int height)
    : IEditorDelegate(nParams), editorWidth(width), editorHeight(height) {}

WebViewEditorDelegate::~WebViewEditorDelegate() = default;

// ---------------------------------------------------------------------------------------------
// Senders

void WebViewEditorDelegate::EvaluateScript(std::string& script) {
  // Cut in bytes at kMaxScriptBytes before the web view sees it.
  if (script.size() > kMaxScriptBytes) script.resize(kMaxScriptBytes);
  EvaluateJavaScript(script.c_str());
}

void WebViewEditorDelegate::SendParameterValueToPage(int paramIdx, double value, bool valueIsNormalised) {
  if (!valueIsNormalised) {
    const IParam* param = GetParam(paramIdx);
    if (!param) return;
    value = param->ToNormalised(param->SnapAndClamp(value));
  }
  std::string script;
  // %f writes six decimals: parameter 3 at 0.5 gives SPVFD(3, 0.500000).
  AssignPrintf(script, "SPVFD(%i, %f)", paramIdx, value);
  EvaluateScript(script);
}

void WebViewEditorDelegate::SendControlValueToPage(int ctrlTag, double value) {
  std::string script;
  AssignPrintf(script, "SCVFD(%i, %f)", ctrlTag, value);
  EvaluateScript(script);
}

void WebViewEditorDelegate::SendControlMessageToPage(int ctrlTag, int msgTag, int dataSize, const void* data) {
  // A null pointer or a size that is not positive sends an empty payload; the length argument is
  // the base64 length plus one, so it is 1 for none.
  const std::string encoded = EncodeBase64(data, dataSize > 0 && data ? static_cast<size_t>(dataSize) : 0);
  std::string script;
  AssignPrintf(script, "SCMFD(%i, %i, %i, \"%s\")", ctrlTag, msgTag, static_cast<int>(encoded.size() + 1),
               encoded.c_str());
  EvaluateScript(script);
}

void WebViewEditorDelegate::SendArbitraryMessageToPage(int msgTag, int dataSize, const void* data) {
  const std::string encoded = EncodeBase64(data, dataSize > 0 && data ? static_cast<size_t>(dataSize) : 0);
  std::string script;
  AssignPrintf(script, "SAMFD(%i, %lu, \"%s\")", msgTag, static_cast<unsigned long>(encoded.size() + 1),
               encoded.c_str());
  EvaluateScript(script);
}

size_t WebViewEditorDelegate::LargestArbitraryMessage(int msgTag) {
  // SAMFD(tag, length, "base64"): the template's own 13 characters, the tag, the length's digits
  // and the base64 text, which comes in groups of four characters for three bytes.
  const size_t fixed = 13 + std::to_string(msgTag).size();
  // Starts at the largest multiple of four that fits beside the fixed part, then drops whole
  // groups while the length's digits push the call over. For tag 7 the fixed part is 14 and the
  // start is 1048560; 14 + 7 + 1048560 and 14 + 7 + 1048556 exceed 1048575, while 14 + 7 + 1048552
  // fits, giving 786414 bytes.
  size_t encoded = (kLongestScriptEverywhere - fixed) / 4 * 4;
  while (encoded > 0 && fixed + std::to_string(encoded + 1).size() + encoded > kLongestScriptEverywhere) encoded -= 4;
  return encoded / 4 * 3;
}

void WebViewEditorDelegate::SendMidiMessageToPage(uint8_t status, uint8_t data1, uint8_t data2) {
  std::string script;
  AssignPrintf(script, "SMMFD(%i, %i, %i)", status, data1, data2);
  EvaluateScript(script);
}

void WebViewEditorDelegate::SendAllParameterValuesToPage() {
  for (int i = 0; i < NParams(); ++i) SendParameterValueToPage(i, GetParam(i)->NormalisedValue(), true);
}

// ---------------------------------------------------------------------------------------------
// Page messages

void WebViewEditorDelegate::ReceivePageMessage(const char* text) {
  if (!text) return;
  // Parsed without exceptions and without comments: a parse error yields a discarded value rather
  // than a throw.
  const json message = json::parse(text, nullptr, false, false);
  if (message.is_discarded() || !message.is_object()) return;
  const auto kind = message.find("msg");
  if (kind == message.end() || !kind->is_string()) return;
  const std::string& msg = kind->get_ref<const std::string&>();
  // An index must be an integer key that names an existing parameter, 0 to NParams() - 1.
  auto paramIndex = [&]() -> std::optional<int> {
    const auto index = IntegerKey(message, "paramIdx");
    if (!index || *index < 0 || *index >= NParams()) return std::nullopt;
    return index;
  };

  if (msg == "SPVFUI") {
    // Any JSON number passes on as given; no range check is made here.
    const auto value = NumberKey(message, "value");
    if (!value) return;
    const auto index = paramIndex();
    if (!index) return;
    SetParameterFromPage(*index, *value);
  } else if (msg == "BPCFUI" || msg == "EPCFUI") {
    const auto index = paramIndex();
    if (!index) return;
    if (msg == "BPCFUI")
      BeginParameterEditFromPage(*index);
    else
      EndParameterEditFromPage(*index);
  } else if (msg == "SAMFUI") {
    const auto data = message.find("data");
    if (data == message.end() || !data->is_string()) return;
    const std::string& encoded = data->get_ref<const std::string&>();
    // Keeps 3 * size within an int, so the payload size converts to int below.
    if (encoded.size() > static_cast<size_t>(std::numeric_limits<int>::max()) / 3) return;
    // Three bytes per four characters, counting any = fill: TQ== gives three bytes.
    std::vector<uint8_t> payload(3 * encoded.size() / 4, 0);
    DecodeBase64Text(encoded.c_str(), payload.data(), payload.size());
    const auto ctrlTag = IntegerKey(message, "ctrlTag");
    if (!ctrlTag) return;
    const auto msgTag = IntegerKey(message, "msgTag");
    if (!msgTag) return;
    MessageFromPage(*msgTag, *ctrlTag, static_cast<int>(payload.size()), payload.data());
  } else if (msg == "SMMFUI") {
    const auto status = IntegerKey(message, "statusByte");
    const auto data1 = IntegerKey(message, "dataByte1");
    const auto data2 = IntegerKey(message, "dataByte2");
    if (!status || !data1 || !data2) return;
    // Only the low eight bits of each value go on: 300 gives 44.
    MidiFromPage(static_cast<uint8_t>(*status & 0xFF), static_cast<uint8_t>(*data1 & 0xFF),
                 static_cast<uint8_t>(*data2 & 0xFF));
  }
}

// ---------------------------------------------------------------------------------------------
// The page's life and the editor view

void WebViewEditorDelegate::PageContentLoaded() {
  // Each description goes out as a control message under tag -1, with the parameter index as
  // control tag, before the hook sends the values.
  constexpr int kParameterDescriptionTag = -1;
  for (int i = 0; i < NParams(); ++i) {
    std::string description;
    GetParam(i)->AppendDescriptionJson(description, i);
    SendControlMessageToPage(i, kParameterDescriptionTag, static_cast<int>(description.size()), description.data());
  }
  EditorOpened();
}

void WebViewEditorDelegate::StartEditorPage() {
  // Above scale 1 the stored size is kept divided by the scale. Each attach opens a new web view
  // and comes here again, so the division is made once per scale: dividing at every opening would
  // shrink the editor each time it is opened.
  const float scale = editorScale > 1.0f ? editorScale : 1.0f;
  // Scales below 1 count as 1. At scale 2, a stored 800 by 600 at sizeScale 1 becomes 400 by 300;
  // a later opening at 2 changes nothing, and a return to scale 1 gives back 400 * 2 / 1 = 800.
  if (scale != sizeScale) {
    // In double, which holds every int: a float loses whole pixels above 2^24.
    editorWidth = SaturatedInt(static_cast<double>(editorWidth) * sizeScale / scale);
    editorHeight = SaturatedInt(static_cast<double>(editorHeight) * sizeScale / scale);
    sizeScale = scale;
  }
  if (pageLoader) pageLoader();
}

void* WebViewEditorDelegate::AttachEditorView(void* parent) {
  // Opened at the stored size, which above scale 1 is already divided by the scale.
  return OpenWebView(parent, 0.0f, 0.0f, static_cast<float>(editorWidth), static_cast<float>(editorHeight),
                     editorScale);
}

void WebViewEditorDelegate::DetachEditorView() {
  // The web view closes before the hook learns that the editor closed.
  CloseWebView();
  EditorClosed();
}

void WebViewEditorDelegate::ResizeFromPage(int width, int height) {
  if (width <= 0 || height <= 0) return;
  SetWebViewBounds(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 1.0f);
  // The host is asked only when the size changes, and the stored size updates whatever
  // EditorResizeFromUI returns.
  if (width != editorWidth || height != editorHeight) {
    EditorResizeFromUI(width, height);
    editorWidth = width;
    editorHeight = height;
  }
}

void WebViewEditorDelegate::ResizeFromHost(int width, int height) {
  if (width <= 0 || height <= 0) return;
  // The host's own size is only recorded; the host is not asked again.
  SetWebViewBounds(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 1.0f);
  editorWidth = width;
  editorHeight = height;
}

}  // namespace iplug
