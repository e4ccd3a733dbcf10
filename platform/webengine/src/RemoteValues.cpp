/*
 * Turns DevTools protocol JSON into the ScriptResult and text lines the engine reports.
 * EvaluationResult reads a Runtime.evaluate answer; ExceptionText and ConsoleText share Shown,
 * which takes a value, then unserializableValue, then description, then type. Every lookup checks
 * the type first, so missing or malformed fields give empty or placeholder text instead of
 * throwing.
 */
#include "RemoteValues.h"

namespace webengine::detail {

namespace {

// Empty for a non-object, a missing key or a non-string value, so an empty field and an absent one
// look the same.
std::string StringField(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return {};
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

// How console.log would show one argument.
std::string Shown(const nlohmann::json& remote) {
  if (!remote.is_object()) return {};
  if (auto v = remote.find("value"); v != remote.end()) {
    // Strings unquoted, as console.log shows them; other values as JSON text, e.g. 3 gives "3".
    if (v->is_string()) return v->get<std::string>();
    return DumpJson(*v);
  }
  if (std::string u = StringField(remote, "unserializableValue"); !u.empty()) return u;
  if (std::string d = StringField(remote, "description"); !d.empty()) return d;
  return StringField(remote, "type");
}

}  // namespace

std::string DumpJson(const nlohmann::json& value) {
  // One line with no indentation; invalid UTF-8 becomes U+FFFD instead of throwing.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

ScriptResult EvaluationResult(const nlohmann::json& evaluateResult) {
  if (!evaluateResult.is_object()) return ScriptResult{false, {}, "no result"};
  // A thrown exception wins over any result.
  if (auto ex = evaluateResult.find("exceptionDetails"); ex != evaluateResult.end()) {
    return ScriptResult{false, {}, ExceptionText(*ex)};
  }
  auto remote = evaluateResult.find("result");
  if (remote == evaluateResult.end() || !remote->is_object()) return ScriptResult{false, {}, "no result"};
  if (std::string u = StringField(*remote, "unserializableValue"); !u.empty()) {
    if (u == "-0") return ScriptResult{true, "0", {}};
    // BigInt values arrive as text ending in 'n', such as "10n"; u is not empty here, so back() is
    // valid.
    if (u.back() == 'n') return ScriptResult{false, {}, "TypeError: Do not know how to serialize a BigInt"};
    return ScriptResult{true, "null", {}};  // NaN, Infinity, -Infinity
  }
  if (auto v = remote->find("value"); v != remote->end()) return ScriptResult{true, DumpJson(*v), {}};
  // undefined, and values returned by value without one (functions, symbols)
  return ScriptResult{true, "null", {}};
}

std::string ExceptionText(const nlohmann::json& exceptionDetails) {
  if (!exceptionDetails.is_object()) return "exception";
  const auto ex = exceptionDetails.find("exception");
  if (ex != exceptionDetails.end() && ex->is_object()) {
    if (std::string d = StringField(*ex, "description"); !d.empty()) return d;
    // A thrown primitive has no description: throw 'plain' gives "Uncaught plain" when text is
    // empty.
    if (ex->contains("value") || ex->contains("unserializableValue")) {
      std::string text = StringField(exceptionDetails, "text");
      return (text.empty() ? "Uncaught" : text) + " " + Shown(*ex);
    }
  }
  std::string text = StringField(exceptionDetails, "text");
  return text.empty() ? "exception" : text;
}

std::string ConsoleText(const nlohmann::json& args) {
  std::string text;
  if (!args.is_array()) return text;
  for (const auto& arg : args) {
    // A space before every argument but the first, e.g. console.log('loaded', 3) gives "loaded 3".
    if (!text.empty()) text += ' ';
    text += Shown(arg);
  }
  return text;
}

}  // namespace webengine::detail
