// What the engine registers in documents. How it behaves in a page is for the browser tests; here:
// that nothing the owner configures can break out of its place in the script.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "PageScripts.h"

namespace webengine::detail {
namespace {

// A DocumentStart script for every frame is registered exactly as given, with nothing around it.
TEST(PageScripts, PlainDocumentStartScriptIsRegisteredUnchanged) {
  const std::string source = "let x = 1; function f() {}";
  EXPECT_EQ(RegisteredDocumentScript(source, InjectionTime::DocumentStart, false), source);
}

// The time and frame flag passed in, and whether the wrapped result should wait for
// DOMContentLoaded and test `.top !== globalThis`.
struct WrapCase {
  InjectionTime time;
  bool mainFrameOnly;
  bool waitsForParse;
  bool checksTop;
  // Names the case in gtest output, for example "end, main frame".
  friend void PrintTo(const WrapCase& c, std::ostream* os) {
    *os << (c.time == InjectionTime::DocumentEnd ? "end" : "start") << (c.mainFrameOnly ? ", main frame" : "");
  }
};

class WrappedScripts : public ::testing::TestWithParam<WrapCase> {};

// A wrapped script must contain the source only as a quoted literal, and never the raw text. The
// backticks, quotes, closing script tag, newline and U+2028 therefore cannot end the wrapper
// early.
TEST_P(WrappedScripts, CarryTheSourceAsAStringLiteral) {
  const WrapCase& c = GetParam();
  // A source that would end a template or a string early if pasted in as code.
  const std::string source = "window.t = `a`; window.q = \"'\\\"\"; </script>\n\u2028";
  const std::string wrapped = RegisteredDocumentScript(source, c.time, c.mainFrameOnly);
  EXPECT_NE(wrapped.find(JsString(source)), std::string::npos);
  EXPECT_EQ(wrapped.find(source), std::string::npos) << "source pasted as code";
  // Only DocumentEnd scripts wait for parsing, and only main-frame-only scripts compare the top
  // window with globalThis.
  EXPECT_EQ(wrapped.find("DOMContentLoaded") != std::string::npos, c.waitsForParse);
  EXPECT_EQ(wrapped.find(".top !== globalThis") != std::string::npos, c.checksTop);
}

// Start for all frames is left out because it is not wrapped; the first test covers it.
INSTANTIATE_TEST_SUITE_P(TimesAndFrames, WrappedScripts,
                         ::testing::Values(WrapCase{InjectionTime::DocumentStart, true, false, true},
                                           WrapCase{InjectionTime::DocumentEnd, false, true, false},
                                           WrapCase{InjectionTime::DocumentEnd, true, true, true}));

TEST(PageScripts, JsStringIsJsonQuoting) {
  // JsString quotes like JSON, escaping quote, backslash and newline; U+2028 survives a round trip
  // through nlohmann's parser.
  EXPECT_EQ(JsString("a\"b\\c\n"), R"("a\"b\\c\n")");
  EXPECT_EQ(nlohmann::json::parse(JsString("x\u2028y")).get<std::string>(), "x\u2028y");
}

struct ChannelCase {
  const char* path;
  const char* segments;  // the path as the script spells it
  friend void PrintTo(const ChannelCase& c, std::ostream* os) { *os << '"' << c.path << '"'; }
};

class ChannelPaths : public ::testing::TestWithParam<ChannelCase> {};

// The path is split at dots and written as an array of string segments, so a path can add no code
// to the script.
TEST_P(ChannelPaths, AreSpelledAsDataNotCode) {
  PageChannel channel;
  channel.path = GetParam().path;
  const std::string script = ChannelScript(channel, "__binding");
  EXPECT_NE(script.find(std::string("const path = ") + GetParam().segments + ";"), std::string::npos) << script;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ChannelPaths,
    ::testing::Values(ChannelCase{"chrome.webview.postMessage", R"(["chrome","webview","postMessage"])"},
                      ChannelCase{"webkit.messageHandlers.callback.postMessage",
                                  R"(["webkit","messageHandlers","callback","postMessage"])"},
                      ChannelCase{"post", R"(["post"])"}, ChannelCase{".a..b.", R"(["a","b"])"}, ChannelCase{"", "[]"},
                      ChannelCase{"x\"];alert(1);//.y", R"(["x\"];alert(1);//","y"])"}));

// The binding name is quoted and the serializer is wrapped in parentheses. The script also deletes
// the binding from `g`.
TEST(PageScripts, ChannelUsesTheBindingAndSerializerGiven) {
  PageChannel channel;
  channel.serializer = "(v) => JSON.stringify(v, null, 2)";
  const std::string script = ChannelScript(channel, "__vorlakPostabc");
  EXPECT_NE(script.find(R"(const bindingName = "__vorlakPostabc";)"), std::string::npos);
  EXPECT_NE(script.find("const serialize = ((v) => JSON.stringify(v, null, 2));"), std::string::npos);
  EXPECT_NE(script.find("delete g[bindingName]"), std::string::npos);
}

// An empty serializer falls back to JSON.stringify.
TEST(PageScripts, EmptySerializerMeansJsonStringify) {
  PageChannel channel;
  channel.serializer.clear();
  EXPECT_NE(ChannelScript(channel, "b").find("const serialize = (JSON.stringify);"), std::string::npos);
}

TEST(PageScripts, PresetChannels) {
  // The presets give WebView2's path and WebKit's handler path; the WebKit preset uses
  // JSON.stringify as its serializer.
  EXPECT_EQ(PageChannel::WebView2().path, "chrome.webview.postMessage");
  EXPECT_EQ(PageChannel::WebKit("callback").path, "webkit.messageHandlers.callback.postMessage");
  EXPECT_EQ(PageChannel::WebKit("callback").serializer, "JSON.stringify");
}

}  // namespace
}  // namespace webengine::detail
