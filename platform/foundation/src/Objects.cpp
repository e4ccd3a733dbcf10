// Foundation's objects: strings, errors, the values a page posts, and their JSON writing.
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/foundation/Foundation.h"

namespace foundation {

struct Value::Node {
  nlohmann::json json;
};

namespace {

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates, nothing above
// U+10FFFF.
bool IsUtf8(const unsigned char* p) {
  while (*p) {
    const unsigned char c = *p;
    int extra = 0;
    unsigned int code = 0;
    if (c < 0x80) {
      ++p;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      code = c & 0x07;
    } else {
      return false;
    }
    ++p;
    for (int i = 0; i < extra; ++i, ++p) {
      if ((*p & 0xC0) != 0x80) return false;
      code = (code << 6) | (*p & 0x3F);
    }
    static constexpr unsigned int kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (code < kLeast[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
  }
  return true;
}

bool Writable(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::array:
    case nlohmann::json::value_t::object:
      for (const auto& item : j)
        if (!Writable(item)) return false;
      return true;
    case nlohmann::json::value_t::number_float:
      return std::isfinite(j.get<double>());
    case nlohmann::json::value_t::discarded:
    case nlohmann::json::value_t::binary:
      return false;
    default:
      return true;
  }
}

}  // namespace

NSString NSObject::description() const { return NSString("<NSObject>"); }

std::optional<NSString> NSString::stringWithUTF8String(const char* utf8) {
  if (!utf8 || !IsUtf8(reinterpret_cast<const unsigned char*>(utf8))) return std::nullopt;
  return NSString(utf8);
}

NSString NSError::description() const {
  return NSString("Error Domain=" + domainText + " Code=" + std::to_string(codeValue) + " \"" + localized + "\"");
}

Value Value::FromJSONText(std::string_view text) {
  nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
  Value v;
  if (!parsed.is_discarded()) v.node = std::make_shared<const Node>(Node{std::move(parsed)});
  return v;
}

Value Value::numberWithBool(bool value) {
  Value v;
  v.node = std::make_shared<const Node>(Node{nlohmann::json(value)});
  return v;
}

Value::Kind Value::kind() const {
  if (!node) return Kind::Nil;
  switch (node->json.type()) {
    case nlohmann::json::value_t::null:
      return Kind::Null;
    case nlohmann::json::value_t::boolean:
      return Kind::Boolean;
    case nlohmann::json::value_t::string:
      return Kind::String;
    case nlohmann::json::value_t::array:
      return Kind::Array;
    case nlohmann::json::value_t::object:
      return Kind::Dictionary;
    default:
      return Kind::Number;
  }
}

bool NSJSONSerialization::isValidJSONObject(const Value& object) {
  const Value::Kind kind = object.kind();
  return (kind == Value::Kind::Array || kind == Value::Kind::Dictionary) && Writable(object.node->json);
}

std::optional<std::string> NSJSONSerialization::dataWithJSONObject(const Value& object, NSUInteger options,
                                                                   std::optional<NSError>* error) {
  const bool fragment = (options & NSJSONWritingFragmentsAllowed) != 0;
  if (fragment && object.isNil()) return std::string("null");
  if (!(isValidJSONObject(object) || (fragment && !object.isNil() && Writable(object.node->json)))) {
    if (error) error->emplace("NSCocoaErrorDomain", 3851, "Invalid top-level type in JSON write");
    return std::nullopt;
  }
  const bool pretty = (options & NSJSONWritingPrettyPrinted) != 0;
  std::string text = object.node->json.dump(pretty ? 2 : -1, ' ', false, nlohmann::json::error_handler_t::replace);
  // Foundation escapes the solidus; a "/" can only stand inside a string here.
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    if (c == '/') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

}  // namespace foundation
