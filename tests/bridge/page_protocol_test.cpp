// The page protocol of the editor delegate: the five senders with their script templates, number
// formats and base64 lengths, the script size limit, and the parser of the page's messages with its
// value rules and drops.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "bridge/RecordingWebView.h"
#include "framework/WebViewEditorDelegate.h"
#include "platform/foundation/Foundation.h"

using bridgetest::AttachRecordingEditor;
using bridgetest::DecodeBase64;
using bridgetest::ParseCall;
using bridgetest::WebViewLog;

namespace {

// Valid parameter indices run from 0 to 19. The parser cases expect index 20 and index -1 to be
// dropped.
constexpr int kParams = 20;

// An editor delegate with twenty parameters that records every route the parser calls.
class RouteRecorder final : public iplug::WebViewEditorDelegate {
 public:
  // Parameters 2 and 0 are redefined after the loop, so their later definitions replace the plain
  // 0..1 number.
  RouteRecorder() : WebViewEditorDelegate(kParams, 800, 600) {
    for (int i = 0; i < kParams; ++i) GetParam(i)->DefineNumber("p", 0.0, 0.0, 1.0, 0.01);
    // Parameter 2 has five choices, so plain values 0..4 map to normalised steps of 0.25. For
    // example, 3 maps to 0.75.
    GetParam(2)->DefineChoice("ratio", 0, {"4", "8", "12", "20", "All"});
    // Parameter 0 runs from -60 to 0 dB, so plain -24 normalises to (-24 + 60) / 60 = 0.6.
    GetParam(0)->DefineDecibels("input", -24.0, -60.0, 0.0, 0.1);
  }

  // The %g format drops trailing zeros, so 0.25 appears as "set 3 0.25" and 1e-3 as "set 19
  // 0.001". Seventeen digits show any value exactly.
  void SetParameterFromPage(int index, double value) override { Add("set %d %.17g", index, value); }
  void BeginParameterEditFromPage(int index) override { Add("begin %d", index); }
  void EndParameterEditFromPage(int index) override { Add("end %d", index); }
  // The route text gives the two tags and the size, then each byte of the decoded data as two hex
  // digits. For example, "msg 102 -1 3 616263".
  void MessageFromPage(int msgTag, int ctrlTag, int dataSize, const void* data) override {
    Add("msg %d %d %d ", msgTag, ctrlTag, dataSize);
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (int i = 0; i < dataSize; ++i) Add("%02x", bytes[i]);
  }
  void MidiFromPage(uint8_t status, uint8_t data1, uint8_t data2) override {
    Add("midi %d %d %d", status, data1, data2);
  }

  // Routes are appended with no separator, so each expected string assumes at most one route per
  // received message.
  std::string routes;

 private:
  // Each piece is formatted into a 256-byte buffer that snprintf never overruns. The message route
  // calls this once per byte, so long payloads never come near that size.
  template <typename... Values>
  void Add(const char* format, Values... values) {
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    routes += text;
  }
};

// ---------------------------------------------------------------------------------------------
// Senders

TEST(PageSenders, ParameterValuesNormalisedOrPlain) {
  // Each case sends one value to a fresh recorder and compares the single script, or checks that
  // none was sent.
  struct Case {
    const char* what;
    int index;
    double value;
    bool normalised;
    const char* script;  // nullptr: nothing is sent
  };
  // Worked numbers for the choice parameter: plain 2.4 rounds to 2, giving 0.5, and -1.5 rounds to
  // -2 before clamping to 0. A normalised value is sent unchecked even for index 42. A plain value
  // needs the parameter's range, so an unknown index sends nothing.
  const Case cases[] = {
      {"a normalised value goes as it is", 3, 0.5, true, "SPVFD(3, 0.500000)"},
      {"six digits after the point", 3, 1.0 / 3.0, true, "SPVFD(3, 0.333333)"},
      {"a normalised value is not clamped", 3, 1.5, true, "SPVFD(3, 1.500000)"},
      {"a normalised value for an unknown index still goes", 42, 0.25, true, "SPVFD(42, 0.250000)"},
      {"plain 2.5 snaps to 3 of 0..4", 2, 2.5, false, "SPVFD(2, 0.750000)"},
      {"plain 2.4 snaps to 2 of 0..4", 2, 2.4, false, "SPVFD(2, 0.500000)"},
      {"plain -1.5 snaps away from zero and clamps", 2, -1.5, false, "SPVFD(2, 0.000000)"},
      {"plain above the range clamps to 1", 2, 9.0, false, "SPVFD(2, 1.000000)"},
      {"plain decibels without snapping", 0, -24.0, false, "SPVFD(0, 0.600000)"},
      {"plain for an unknown index sends nothing", 20, 1.0, false, nullptr},
      {"plain for a negative index sends nothing", -1, 1.0, false, nullptr},
  };
  for (const Case& c : cases) {
    // A new recorder and log per case keep earlier scripts out of this case's check.
    RouteRecorder plugin;
    auto log = AttachRecordingEditor(plugin);
    plugin.SendParameterValueToPage(c.index, c.value, c.normalised);
    if (c.script) {
      ASSERT_EQ(log->scripts.size(), 1u) << c.what;
      EXPECT_EQ(log->scripts[0], c.script) << c.what;
    } else {
      EXPECT_TRUE(log->scripts.empty()) << c.what;
    }
  }
}

// Control values use the same six-decimal format but take any index, even -7. MIDI bytes go as
// plain decimal integers.
TEST(PageSenders, ControlValuesAndMidi) {
  RouteRecorder plugin;
  auto log = AttachRecordingEditor(plugin);
  plugin.SendControlValueToPage(1, -119.9);
  plugin.SendControlValueToPage(3, -6.0205999132796242);
  plugin.SendControlValueToPage(-7, 0.0);
  plugin.SendMidiMessageToPage(144, 60, 127);
  const std::vector<std::string> expected = {"SCVFD(1, -119.900000)", "SCVFD(3, -6.020600)", "SCVFD(-7, 0.000000)",
                                             "SMMFD(144, 60, 127)"};
  EXPECT_EQ(log->scripts, expected);
}

TEST(PageSenders, PayloadsTravelAsBase64WithTheirLengthPlusOne) {
  struct Case {
    size_t bytes;
    unsigned long lengthValue;  // base64 characters plus one
  };
  // The length argument is 4 * ceil(bytes / 3) + 1. For example, 148 bytes give 50 groups, 200
  // characters and 201, and 1000 bytes give 334 groups and 1337.
  const Case cases[] = {{0, 1}, {1, 5}, {2, 5}, {3, 5}, {4, 9}, {148, 201}, {1000, 1337}};
  for (const Case& c : cases) {
    std::string payload;
    // The bytes step by 37 modulo 256, so longer payloads cover high byte values and every base64
    // character class.
    for (size_t i = 0; i < c.bytes; ++i) payload.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
    RouteRecorder plugin;
    auto log = AttachRecordingEditor(plugin);
    plugin.SendArbitraryMessageToPage(200, static_cast<int>(payload.size()), payload.data());
    plugin.SendControlMessageToPage(7, -1, static_cast<int>(payload.size()), payload.data());
    ASSERT_EQ(log->scripts.size(), 2u);

    const auto samfd = ParseCall(log->scripts[0]);
    ASSERT_EQ(samfd.function, "SAMFD");
    ASSERT_EQ(samfd.args.size(), 3u);
    EXPECT_EQ(samfd.args[0], "200");
    EXPECT_EQ(samfd.args[1], std::to_string(c.lengthValue)) << c.bytes << " bytes";
    // The length argument is the base64 text's size plus one, so the page receives a count one
    // larger than the text.
    EXPECT_EQ(samfd.args[2].size() + 1, c.lengthValue);
    EXPECT_EQ(DecodeBase64(samfd.args[2]), payload);
    EXPECT_EQ(samfd.args[2].size() % 4, 0u) << "filled with '=' to whole groups";

    const auto scmfd = ParseCall(log->scripts[1]);
    ASSERT_EQ(scmfd.function, "SCMFD");
    ASSERT_EQ(scmfd.args.size(), 4u);
    EXPECT_EQ(scmfd.args[0], "7");
    EXPECT_EQ(scmfd.args[1], "-1");
    EXPECT_EQ(scmfd.args[2], std::to_string(c.lengthValue));
    // Both senders encode the same bytes, so the control message must carry exactly the arbitrary
    // message's base64 text.
    EXPECT_EQ(scmfd.args[3], samfd.args[2]);
  }
}

TEST(PageSenders, EmptyPayloadIsAnEmptyQuotedText) {
  RouteRecorder plugin;
  auto log = AttachRecordingEditor(plugin);
  // A null pointer with size 0 still sends a quoted empty string with length 1.
  plugin.SendArbitraryMessageToPage(-2, 0, nullptr);
  // A negative size is sent like an empty payload, so the "ignored" text is never read.
  plugin.SendControlMessageToPage(0, -1, -5, "ignored");
  const std::vector<std::string> expected = {"SAMFD(-2, 1, \"\")", "SCMFD(0, -1, 1, \"\")"};
  EXPECT_EQ(log->scripts, expected);
}

TEST(PageSenders, KnownBase64Texts) {
  // These texts cover all three fill cases: two '=', one '=', and none.
  const struct {
    const char* bytes;
    const char* base64;
  } cases[] = {{"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"[\"My Comp\"]", "WyJNeSBDb21wIl0="}};
  for (const auto& c : cases) EXPECT_EQ(iplug::EncodeBase64(c.bytes, std::string(c.bytes).size()), c.base64);
  // The bits of these bytes split into the 6-bit values 62, 63, 62, 63, the last two base64
  // characters, so the expected text shows that '+' and '/' are used.
  const unsigned char high[] = {0xFB, 0xFF, 0xBF};
  EXPECT_EQ(iplug::EncodeBase64(high, 3), "+/+/");
}

// A script reaches the log only while a web view is set and attached. Sends before the view
// exists, after it is set but before attach, and after detach all produce nothing.
TEST(PageSenders, NothingWithoutAnOpenWebView) {
  auto log = std::make_shared<WebViewLog>();
  RouteRecorder plugin;
  // No web view at all: the senders do nothing, whatever they are given.
  plugin.SendParameterValueToPage(0, 0.5);
  plugin.SendArbitraryMessageToPage(200, 3, "abc");
  plugin.UseWebViewImpl(std::make_unique<bridgetest::RecordingWebView>(log));
  plugin.SendControlValueToPage(1, 0.0);
  EXPECT_TRUE(log->scripts.empty()) << "a web view that is not open runs nothing";
  // Only the address of this int is passed as the window to attach to.
  static int window = 0;
  plugin.AttachEditorView(&window);
  plugin.SendControlValueToPage(1, 0.0);
  plugin.DetachEditorView();
  plugin.SendControlValueToPage(2, 0.0);
  // Of the four sends in this test, only the one made between attach and detach reaches the log.
  EXPECT_EQ(log->scripts, std::vector<std::string>{"SCVFD(1, 0.000000)"});
}

// The scripts a payload of `n` bytes with message tag `tag` formats to, built here from the template.
std::string ExpectedSamfd(int tag, const std::string& payload) {
  const std::string encoded = iplug::EncodeBase64(payload.data(), payload.size());
  return "SAMFD(" + std::to_string(tag) + ", " + std::to_string(encoded.size() + 1) + ", \"" + encoded + "\")";
}

// Scripts up to the limit must go unchanged, while longer ones are cut to exactly the limit.
// Lengths just below, at and above the limit are built to check both sides.
TEST(PageSenders, ScriptsAreCutAtTheOneMebibyteLimit) {
  constexpr size_t kLimit = iplug::WebViewEditorDelegate::kMaxScriptBytes;
  static_assert(kLimit == 1048576);
  // Payload sizes and tags whose script comes out at exactly the wanted length: the base64 text
  // grows in steps of four, the tag's digits fill in between.
  for (const long wanted : {static_cast<long>(kLimit) - 1, static_cast<long>(kLimit), static_cast<long>(kLimit) + 1,
                            static_cast<long>(kLimit) + 3}) {
    std::string payload;
    int tag = 0;
    std::string script;
    // The loop stops at the first payload size and tag that give the wanted length. Stepping n by
    // 3 grows the base64 text by four characters, and tags of one to four digits fill the lengths
    // in between.
    for (size_t n = kLimit * 3 / 4 - 64; n < kLimit * 3 / 4 + 64 && script.empty(); n += 3) {
      for (int t : {1, 10, 100, 1000}) {
        // SAMFD( tag , length "text" ) without building the text.
        const size_t encoded = 4 * ((n + 2) / 3);
        // The fixed parts are "SAMFD(" (6), ", " (2), ", \"" (3) and "\")" (2). For a length of
        // 1,048,576 this gives 13 + 4 tag digits + 7 length digits + 1,048,552 base64 characters,
        // so tag 1000 is found.
        const size_t length = 6 + std::to_string(t).size() + 2 + std::to_string(encoded + 1).size() + 3 + encoded + 2;
        if (static_cast<long>(length) == wanted) {
          payload.assign(n, 'x');
          tag = t;
          script = ExpectedSamfd(t, payload);
          ASSERT_EQ(script.size(), length);
          break;
        }
      }
    }
    ASSERT_FALSE(script.empty()) << "no payload gives " << wanted << " bytes";

    RouteRecorder plugin;
    auto log = AttachRecordingEditor(plugin);
    plugin.SendArbitraryMessageToPage(tag, static_cast<int>(payload.size()), payload.data());
    ASSERT_EQ(log->scripts.size(), 1u);
    if (static_cast<size_t>(wanted) <= kLimit) {
      EXPECT_EQ(log->scripts[0], script) << wanted << " bytes go whole";
    } else {
      EXPECT_EQ(log->scripts[0].size(), kLimit) << wanted << " bytes are cut";
      // A cut script is the first kLimit bytes of the full text, so it loses its closing quote and
      // parenthesis.
      EXPECT_EQ(log->scripts[0], script.substr(0, kLimit));
    }
  }
}

TEST(PageSenders, TheLargestPayloadThatRunsOnEveryProfile) {
  // WebView2 runs scripts of up to 1,048,576 UTF-16 units with the terminator: 1,048,575 ASCII bytes.
  constexpr size_t kLongest = iplug::WebViewEditorDelegate::kLongestScriptEverywhere;
  static_assert(kLongest == 1048575);
  // Tags with different digit counts and signs change the room left for base64. For tag 200 the
  // fixed text takes 23 bytes, leaving 1,048,552 characters, which is 786,414 bytes. One byte more
  // needs 1,048,556 characters, which no longer fit.
  for (int tag : {200, -2, 7, -1000000}) {
    const size_t n = iplug::WebViewEditorDelegate::LargestArbitraryMessage(tag);
    EXPECT_LE(ExpectedSamfd(tag, std::string(n, 'x')).size(), kLongest) << tag;
    // The next size needs four more base64 characters, which no longer fit.
    EXPECT_GT(ExpectedSamfd(tag, std::string(n + 1, 'x')).size(), kLongest) << tag;
    EXPECT_EQ(n % 3, 0u) << "whole groups, no fill";
  }
}

// ---------------------------------------------------------------------------------------------
// The parser

struct MessageCase {
  const char* what;
  const char* json;
  const char* routes;  // what the parser called; "" when the message is dropped
};

class PageMessages : public ::testing::TestWithParam<MessageCase> {};

// Each case parses into a fresh recorder, and an empty expected string means the message caused no
// route at all.
TEST_P(PageMessages, RouteOrDrop) {
  const MessageCase& c = GetParam();
  RouteRecorder plugin;
  plugin.ReceivePageMessage(c.json);
  EXPECT_EQ(plugin.routes, c.routes) << c.what << ": " << c.json;
}

// On macOS the parser reads what WebKit and Foundation rebuild from the posted object: pretty-printed
// JSON with the keys in Foundation's order and "/" escaped. Every message that reaches the parser
// that way routes as its compact form does; what Foundation cannot write never reaches it.
TEST_P(PageMessages, RebuiltTheWayWebKitHandsThemOver) {
  const MessageCase& c = GetParam();
  const foundation::Value body = foundation::Value::FromJSONText(c.json);
  // Text that Foundation does not accept as a JSON object never reaches the parser this way, so
  // such cases are skipped rather than failed.
  if (!foundation::NSJSONSerialization::isValidJSONObject(body)) GTEST_SKIP() << "dropped before the parser";
  const auto rebuilt =
      foundation::NSJSONSerialization::dataWithJSONObject(body, foundation::NSJSONWritingPrettyPrinted);
  ASSERT_TRUE(rebuilt);
  RouteRecorder plugin;
  plugin.ReceivePageMessage(rebuilt->c_str());
  EXPECT_EQ(plugin.routes, c.routes) << c.what << ":\n" << *rebuilt;
}

// The rules these cases pin down: indices and tags are cut toward zero, and true and false count
// as 1 and 0. A parameter index must name one of the twenty parameters; 2^32 + 3 must not wrap to
// 3. Values must be numbers and are not clamped. The kind must match exactly, in upper case. MIDI
// bytes keep their low eight bits. Any missing field, or any text that is not a whole, valid JSON
// object, drops the message.
const MessageCase kMessages[] = {
    // Parameter values.
    {"value", R"({"msg":"SPVFUI","paramIdx":3,"value":0.25})", "set 3 0.25"},
    {"fractional index cut toward zero", R"({"msg":"SPVFUI","paramIdx":2.9,"value":1})", "set 2 1"},
    {"index true is 1", R"({"msg":"SPVFUI","paramIdx":true,"value":0})", "set 1 0"},
    {"index false is 0", R"({"msg":"SPVFUI","paramIdx":false,"value":0.5})", "set 0 0.5"},
    {"index -0.9 cuts to 0", R"({"msg":"SPVFUI","paramIdx":-0.9,"value":0.5})", "set 0 0.5"},
    {"last index", R"({"msg":"SPVFUI","paramIdx":19,"value":1e-3})", "set 19 0.001"},
    {"a value outside 0..1 is passed on", R"({"msg":"SPVFUI","paramIdx":4,"value":7})", "set 4 7"},
    {"other keys ignored", R"({"value":0.5,"x":[1,2],"msg":"SPVFUI","paramIdx":5})", "set 5 0.5"},
    {"data with slashes", R"({"msg":"SAMFUI","msgTag":1,"ctrlTag":-1,"data":"//8="})", "msg 1 -1 3 ffff00"},
    {"pretty-printed, keys in any order", "{\n  \"value\" : 0.5,\n  \"paramIdx\" : 6,\n  \"msg\" : \"SPVFUI\"\n}",
     "set 6 0.5"},
    {"value as a string", R"({"msg":"SPVFUI","paramIdx":3,"value":"0.5"})", ""},
    {"value true", R"({"msg":"SPVFUI","paramIdx":3,"value":true})", ""},
    {"value null", R"({"msg":"SPVFUI","paramIdx":3,"value":null})", ""},
    {"no value", R"({"msg":"SPVFUI","paramIdx":3})", ""},
    {"no index", R"({"msg":"SPVFUI","value":0.5})", ""},
    {"index 20", R"({"msg":"SPVFUI","paramIdx":20,"value":0.5})", ""},
    {"index -1", R"({"msg":"SPVFUI","paramIdx":-1,"value":0.5})", ""},
    {"index as a string", R"({"msg":"SPVFUI","paramIdx":"3","value":0.5})", ""},
    {"index beyond any int", R"({"msg":"SPVFUI","paramIdx":1e300,"value":0.5})", ""},
    {"index beyond 64 bits", R"({"msg":"SPVFUI","paramIdx":18446744073709551615,"value":0.5})", ""},
    {"index 2^32 + 3 names no parameter", R"({"msg":"SPVFUI","paramIdx":4294967299,"value":0.5})", ""},
    // Edit gestures.
    {"begin", R"({"msg":"BPCFUI","paramIdx":7})", "begin 7"},
    {"end", R"({"msg":"EPCFUI","paramIdx":7.5})", "end 7"},
    {"begin without index", R"({"msg":"BPCFUI"})", ""},
    {"end beyond the list", R"({"msg":"EPCFUI","paramIdx":20})", ""},
    // Arbitrary messages.
    {"three bytes, no fill", R"({"msg":"SAMFUI","msgTag":102,"ctrlTag":-1,"data":"YWJj"})", "msg 102 -1 3 616263"},
    {"two bytes and one fill", R"({"msg":"SAMFUI","msgTag":102,"ctrlTag":-1,"data":"YWI="})", "msg 102 -1 3 616200"},
    {"one byte and two fills", R"({"msg":"SAMFUI","msgTag":102,"ctrlTag":-1,"data":"YQ=="})", "msg 102 -1 3 610000"},
    {"empty data", R"({"msg":"SAMFUI","msgTag":100,"ctrlTag":-1,"data":""})", "msg 100 -1 0 "},
    {"decoding stops at a foreign character", R"({"msg":"SAMFUI","msgTag":5,"ctrlTag":0,"data":"YW*j"})",
     "msg 5 0 3 610000"},
    {"a length not a multiple of four", R"({"msg":"SAMFUI","msgTag":5,"ctrlTag":0,"data":"YWJjZA"})",
     "msg 5 0 4 61626364"},
    {"tags as booleans and fractions", R"({"msg":"SAMFUI","msgTag":-99.7,"ctrlTag":true,"data":"YQ=="})",
     "msg -99 1 3 610000"},
    {"no ctrlTag", R"({"msg":"SAMFUI","msgTag":102,"data":"YWJj"})", ""},
    {"no msgTag", R"({"msg":"SAMFUI","ctrlTag":-1,"data":"YWJj"})", ""},
    {"no data", R"({"msg":"SAMFUI","msgTag":102,"ctrlTag":-1})", ""},
    {"data not a string", R"({"msg":"SAMFUI","msgTag":102,"ctrlTag":-1,"data":[97]})", ""},
    {"msgTag as a string", R"({"msg":"SAMFUI","msgTag":"102","ctrlTag":-1,"data":"YWJj"})", ""},
    // MIDI.
    {"midi", R"({"msg":"SMMFUI","statusByte":144,"dataByte1":60,"dataByte2":127})", "midi 144 60 127"},
    {"midi low eight bits", R"({"msg":"SMMFUI","statusByte":400,"dataByte1":-1,"dataByte2":256.9})", "midi 144 255 0"},
    {"midi missing a byte", R"({"msg":"SMMFUI","statusByte":144,"dataByte1":60})", ""},
    // Not a message.
    {"unknown kind", R"({"msg":"SSMFUI","paramIdx":1,"value":0.5})", ""},
    {"kind in lower case", R"({"msg":"spvfui","paramIdx":1,"value":0.5})", ""},
    {"kind not a string", R"({"msg":1,"paramIdx":1,"value":0.5})", ""},
    {"no kind", R"({"paramIdx":1,"value":0.5})", ""},
    {"an array", R"([{"msg":"SPVFUI","paramIdx":1,"value":0.5}])", ""},
    {"a string", R"("SPVFUI")", ""},
    {"a number", "5", ""},
    {"null", "null", ""},
    {"not JSON", "SPVFUI(1, 0.5)", ""},
    {"a comment is not JSON", R"({"msg":"SPVFUI","paramIdx":1,"value":0.5} // note)", ""},
    {"trailing text", R"({"msg":"SPVFUI","paramIdx":1,"value":0.5} x)", ""},
    {"empty text", "", ""},
    {"invalid UTF-8 in a string", "{\"msg\":\"SPVFUI\",\"paramIdx\":1,\"value\":0.5,\"x\":\"\xE9\"}", ""},
};

// Test names may hold only letters, digits and underscores, so each other character becomes '_'.
// For example, "index 2^32 + 3" becomes "index_2_32___3". Names must still be unique after this
// mapping.
std::string CaseName(const ::testing::TestParamInfo<MessageCase>& info) {
  std::string name;
  for (const char* c = info.param.what; *c; ++c)
    name.push_back(std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_');
  return name;
}

// Both parameterised tests run every entry of the table, so each case is checked as compact text
// and as Foundation's rebuilt text.
INSTANTIATE_TEST_SUITE_P(All, PageMessages, ::testing::ValuesIn(kMessages), CaseName);

TEST(PageMessagesMore, NullTextAndDeepNestingAreDropped) {
  RouteRecorder plugin;
  // A null text, 200,000 nested arrays and 100,000 nested objects must each be dropped without
  // routing.
  plugin.ReceivePageMessage(nullptr);
  std::string deep(200000, '[');
  deep += std::string(200000, ']');
  plugin.ReceivePageMessage(deep.c_str());
  std::string deepObject;
  for (int i = 0; i < 100000; ++i) deepObject += "{\"a\":";
  deepObject += "1" + std::string(100000, '}');
  plugin.ReceivePageMessage(deepObject.c_str());
  EXPECT_EQ(plugin.routes, "");
  // A normal message afterwards must still route, so rejecting deep nesting leaves the parser
  // usable.
  plugin.ReceivePageMessage(R"({"msg":"BPCFUI","paramIdx":0})");
  EXPECT_EQ(plugin.routes, "begin 0") << "later messages are handled normally";
}

TEST(PageMessagesMore, LongDataDecodesWhole) {
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes.push_back(static_cast<char>(i & 0xFF));
  // Three thousand bytes encode to 4000 base64 characters with no fill, covering every byte value
  // several times.
  const std::string message =
      R"({"msg":"SAMFUI","msgTag":1,"ctrlTag":2,"data":")" + iplug::EncodeBase64(bytes.data(), bytes.size()) + "\"}";

  struct Catcher final : iplug::WebViewEditorDelegate {
    // A delegate with no parameters is enough here, because an arbitrary message carries no
    // parameter index.
    Catcher() : WebViewEditorDelegate(0, 1, 1) {}
    void MessageFromPage(int, int, int dataSize, const void* data) override {
      received.assign(static_cast<const char*>(data), static_cast<size_t>(dataSize));
    }
    std::string received;
  } catcher;
  catcher.ReceivePageMessage(message.c_str());
  // The received data must match the original bytes exactly, with no cut and nothing added.
  EXPECT_EQ(catcher.received, bytes);
}

}  // namespace
