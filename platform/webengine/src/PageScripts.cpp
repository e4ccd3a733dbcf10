/*
 * Builds JavaScript source for injection into pages. JsString embeds C++ text as quoted, escaped
 * literals. ChannelScript installs a postMessage function at a dotted global path that forwards
 * serialised messages to a captured binding. RegisteredDocumentScript wraps a script so it runs
 * only in the top frame or waits for the document to finish loading.
 */
#include "PageScripts.h"

#include <nlohmann/json.hpp>

namespace webengine::detail {

namespace {

// Splits on '.' and drops empty segments, so "a..b." gives ["a","b"] and "" gives an empty array,
// for which the channel script installs nothing.
nlohmann::json PathSegments(const std::string& path) {
  nlohmann::json segments = nlohmann::json::array();
  std::string segment;
  for (char c : path) {
    if (c == '.') {
      if (!segment.empty()) segments.push_back(segment);
      segment.clear();
    } else {
      segment += c;
    }
  }
  if (!segment.empty()) segments.push_back(segment);
  return segments;
}

std::string Dump(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// A JSON string is also a valid JavaScript string literal, so the text arrives quoted and escaped.
std::string JsString(const std::string& text) { return Dump(nlohmann::json(text)); }

std::string ChannelScript(const PageChannel& channel, const std::string& bindingName) {
  // The serializer is pasted in as raw source, not quoted, so it must be an expression that yields
  // a function.
  const std::string serializer = channel.serializer.empty() ? "JSON.stringify" : channel.serializer;
  std::string s;
  s += "(() => {\n";
  s += "  'use strict';\n";
  s += "  const g = globalThis;\n";
  s += "  const bindingName = " + JsString(bindingName) + ";\n";
  s += "  const send = g[bindingName];\n";
  s += "  try { delete g[bindingName]; } catch (e) {}\n";
  if (channel.mainFrameOnly) s += "  if (g.top !== g) return;\n";
  s += "  if (typeof send !== 'function') return;\n";
  s += "  const path = " + Dump(PathSegments(channel.path)) + ";\n";
  s += "  if (path.length === 0) return;\n";
  s += "  const serialize = (" + serializer + ");\n";
  s += "  let owner = g;\n";
  s += "  for (const key of path.slice(0, -1)) {\n";
  s += "    let next = owner[key];\n";
  // A non-object on the path is replaced by a fresh object. For example, "a.b.c" with g.a === 5
  // sets g.a = {}, then g.a.b = {}, then assigns g.a.b.c.
  s += "    if (next === null || (typeof next !== 'object' && typeof next !== 'function')) {\n";
  s += "      next = {};\n";
  s += "      owner[key] = next;\n";
  s += "    }\n";
  s += "    owner = next;\n";
  s += "  }\n";
  s += "  owner[path[path.length - 1]] = function postMessage(message) {\n";
  s += "    const text = serialize(message);\n";
  s += "    send(typeof text === 'string' ? text : 'null');\n";
  s += "  };\n";
  s += "})();\n";
  return s;
}

std::string RegisteredDocumentScript(const std::string& source, InjectionTime time, bool mainFrameOnly) {
  // Scripts that run at document start in every frame need no wrapper and are returned unchanged.
  if (time == InjectionTime::DocumentStart && !mainFrameOnly) return source;
  std::string s;
  s += "(() => {\n";
  if (mainFrameOnly) s += "  if (globalThis.top !== globalThis) return;\n";
  // Captured now: the page may replace eval or addEventListener before the document ends.
  s += "  const indirectEval = eval;\n";
  // Indirect eval runs the source in global scope rather than inside this wrapper's function.
  s += "  const run = () => { indirectEval(" + JsString(source) + "); };\n";
  if (time == InjectionTime::DocumentEnd) {
    // If the document is already past loading, DOMContentLoaded has already fired, so the script
    // runs at once instead.
    s += "  if (document.readyState === 'loading') {\n";
    s += "    document.addEventListener('DOMContentLoaded', run, { once: true });\n";
    s += "    return;\n";
    s += "  }\n";
  }
  s += "  run();\n";
  s += "})();\n";
  return s;
}

}  // namespace webengine::detail
