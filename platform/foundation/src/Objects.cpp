// Foundation's objects: strings, errors, the values a page posts, and their JSON writing.
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/foundation/Foundation.h"

namespace foundation {

// A value and the whole it belongs to: an element taken out of an array or a dictionary shares the
// posted value instead of copying its part.
struct Value::Node {
  std::shared_ptr<const nlohmann::json> root;
  const nlohmann::json* json;
};

namespace {

using nlohmann::json;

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

// Whether JSON can express every part of `j`. A list of what is still to be seen stands in for
// recursion, so that no depth of the value can exhaust the stack.
bool Writable(const json& j) {
  std::vector<const json*> pending{&j};
  while (!pending.empty()) {
    const json& v = *pending.back();
    pending.pop_back();
    switch (v.type()) {
      case json::value_t::array:
      case json::value_t::object:
        for (const auto& item : v) pending.push_back(&item);
        break;
      case json::value_t::number_float:
        if (!std::isfinite(v.get<double>())) return false;
        break;
      case json::value_t::discarded:
      case json::value_t::binary:
        return false;
      default:
        break;
    }
  }
  return true;
}

std::string Scalar(const json& v) { return v.dump(-1, ' ', false, json::error_handler_t::replace); }

// The JSON text of a writable value, compact or indented by two spaces a level with one member or
// element a line, as the JSON library lays it out; without recursion, as above.
std::string Write(const json& value, bool pretty) {
  struct Open {
    const json* container;
    json::const_iterator next;
    size_t depth;
  };
  std::vector<Open> open;
  std::string out;
  const auto start = [&](const json& v, size_t depth) {
    if (!v.is_structured()) {
      out += Scalar(v);
    } else if (v.empty()) {
      out += v.is_object() ? "{}" : "[]";
    } else {
      out += v.is_object() ? '{' : '[';
      open.push_back({&v, v.cbegin(), depth});
    }
  };
  const auto newLine = [&](size_t depth) {
    if (!pretty) return;
    out += '\n';
    out.append(2 * depth, ' ');
  };
  start(value, 0);
  while (!open.empty()) {
    Open& top = open.back();
    if (top.next == top.container->cend()) {
      newLine(top.depth);
      out += top.container->is_object() ? '}' : ']';
      open.pop_back();
      continue;
    }
    if (top.next != top.container->cbegin()) out += ',';
    newLine(top.depth + 1);
    if (top.container->is_object()) {
      out += Scalar(json(top.next.key()));
      out += pretty ? ": " : ":";
    }
    const json& item = *top.next;
    ++top.next;
    start(item, top.depth + 1);  // may add to `open`: `top` is not used after this
  }
  return out;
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
  json parsed = json::parse(text, nullptr, false);
  Value v;
  if (parsed.is_discarded()) return v;
  auto root = std::make_shared<const json>(std::move(parsed));
  v.node = std::make_shared<const Node>(Node{root, root.get()});
  return v;
}

Value Value::numberWithBool(bool value) {
  Value v;
  auto root = std::make_shared<const json>(value);
  v.node = std::make_shared<const Node>(Node{root, root.get()});
  return v;
}

NSUInteger Value::count() const { return node && node->json->is_structured() ? node->json->size() : 0; }

Value Value::objectAtIndex(NSUInteger index) const {
  Value element;
  if (node && node->json->is_array() && index < node->json->size())
    element.node = std::make_shared<const Node>(Node{node->root, &(*node->json)[index]});
  return element;
}

std::vector<Value> Value::allValues() const {
  std::vector<Value> values;
  if (!node || !node->json->is_object()) return values;
  values.reserve(node->json->size());
  for (const json& item : *node->json) {
    Value v;
    v.node = std::make_shared<const Node>(Node{node->root, &item});
    values.push_back(std::move(v));
  }
  return values;
}

Value::Kind Value::kind() const {
  if (!node) return Kind::Nil;
  switch (node->json->type()) {
    case json::value_t::null:
      return Kind::Null;
    case json::value_t::boolean:
      return Kind::Boolean;
    case json::value_t::string:
      return Kind::String;
    case json::value_t::array:
      return Kind::Array;
    case json::value_t::object:
      return Kind::Dictionary;
    default:
      return Kind::Number;
  }
}

bool NSJSONSerialization::isValidJSONObject(const Value& object) {
  const Value::Kind kind = object.kind();
  return (kind == Value::Kind::Array || kind == Value::Kind::Dictionary) && Writable(*object.node->json);
}

std::optional<std::string> NSJSONSerialization::dataWithJSONObject(const Value& object, NSUInteger options,
                                                                   std::optional<NSError>* error) {
  const bool fragment = (options & NSJSONWritingFragmentsAllowed) != 0;
  if (fragment && object.isNil()) return std::string("null");
  if (!(isValidJSONObject(object) || (fragment && !object.isNil() && Writable(*object.node->json)))) {
    if (error) error->emplace("NSCocoaErrorDomain", 3851, "Invalid top-level type in JSON write");
    return std::nullopt;
  }
  const std::string text = Write(*object.node->json, (options & NSJSONWritingPrettyPrinted) != 0);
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
