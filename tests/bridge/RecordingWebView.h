#pragma once
// A web view that records what the plug-in asks of it: the scripts it evaluates, the documents it
// shows, its bounds, and when it is opened and closed. Handed to a plug-in with UseWebViewImpl, in
// place of the profile's own web view; like a real one it runs scripts only while it is open.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/IWebView.h"

namespace bridgetest {

struct Bounds {
  float x, y, width, height, scale;
  bool operator==(const Bounds&) const = default;
};

struct WebViewLog {
  std::vector<std::string> scripts;
  std::vector<size_t> pageLengths;
  std::vector<Bounds> opened;  // the bounds of each opening
  std::vector<void*> parents;  // the parent of each opening
  std::vector<Bounds> bounds;  // later bounds
  int closes = 0;
};

class RecordingWebView final : public iplug::IWebViewImpl {
 public:
  explicit RecordingWebView(std::shared_ptr<WebViewLog> log) : log(std::move(log)) {}

  void* OpenWebView(void* parent, float x, float y, float width, float height, float scale) override {
    open = true;
    log->opened.push_back({x, y, width, height, scale});
    log->parents.push_back(parent);
    return this;
  }
  void CloseWebView() override {
    if (open) ++log->closes;
    open = false;
  }
  bool HasWebView() const override { return open; }
  void EvaluateJavaScript(const char* script, std::function<void(const char*)>) override {
    if (open) log->scripts.emplace_back(script);
  }
  void ShowPageFromText(const char* html) override {
    if (open) log->pageLengths.push_back(std::string(html).size());
  }
  void SetWebViewBounds(float x, float y, float width, float height, float scale) override {
    log->bounds.push_back({x, y, width, height, scale});
  }

 private:
  std::shared_ptr<WebViewLog> log;
  bool open = false;
};

// Gives `plugin` a recording web view and attaches the editor to a stand-in window; returns the log.
template <typename Plugin>
std::shared_ptr<WebViewLog> AttachRecordingEditor(Plugin& plugin) {
  auto log = std::make_shared<WebViewLog>();
  plugin.UseWebViewImpl(std::make_unique<RecordingWebView>(log));
  static int parentWindow = 0;
  plugin.AttachEditorView(&parentWindow);
  return log;
}

// One script call, split into its function name and its arguments (a quoted text without quotes).
struct ScriptCall {
  std::string function;
  std::vector<std::string> args;
};

inline ScriptCall ParseCall(const std::string& script) {
  ScriptCall call;
  const size_t open = script.find('(');
  if (open == std::string::npos || script.back() != ')') throw std::runtime_error("not a call: " + script);
  call.function = script.substr(0, open);
  const std::string inner = script.substr(open + 1, script.size() - open - 2);
  size_t at = 0;
  while (true) {
    if (at < inner.size() && inner[at] == '"') {
      const size_t close = inner.find('"', at + 1);
      if (close == std::string::npos) throw std::runtime_error("open quote: " + script);
      call.args.push_back(inner.substr(at + 1, close - at - 1));
      at = close + 1;
    } else {
      const size_t comma = inner.find(", ", at);
      const size_t end = comma == std::string::npos ? inner.size() : comma;
      call.args.push_back(inner.substr(at, end - at));
      at = end;
    }
    if (at >= inner.size()) break;
    if (inner.compare(at, 2, ", ") != 0) throw std::runtime_error("no separator: " + script);
    at += 2;
  }
  return call;
}

// Standard base64, decoded here independently of the plug-in's own decoder.
inline std::string DecodeBase64(const std::string& text) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  uint32_t bits = 0;
  int pending = 0;
  for (char c : text) {
    if (c == '=') break;
    const size_t v = alphabet.find(c);
    if (v == std::string::npos) throw std::runtime_error("not base64");
    bits = (bits << 6) | static_cast<uint32_t>(v);
    pending += 6;
    if (pending >= 8) {
      pending -= 8;
      out.push_back(static_cast<char>((bits >> pending) & 0xFF));
    }
  }
  return out;
}

// The calls of `log` whose function is `function`.
inline std::vector<ScriptCall> CallsOf(const WebViewLog& log, const std::string& function) {
  std::vector<ScriptCall> calls;
  for (const std::string& s : log.scripts) {
    ScriptCall c = ParseCall(s);
    if (c.function == function) calls.push_back(std::move(c));
  }
  return calls;
}

}  // namespace bridgetest
