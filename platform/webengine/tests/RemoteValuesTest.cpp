/*
 * Tests the helpers that turn browser replies into results. A Runtime.evaluate reply becomes a
 * ScriptResult holding JSON text on success or an error string on failure, never both. Console
 * arguments are joined into one line of text. An exception without an object falls back to its
 * text. DumpJson must not throw on invalid UTF-8.
 */
#include <gtest/gtest.h>

#include <string>

#include "RemoteValues.h"

namespace webengine::detail {
namespace {

using Json = nlohmann::json;

// One reply parsed as JSON, with the success flag expected. `expected` is compared whole on
// success but only searched for within the error.
struct EvalCase {
  const char* name;
  const char* reply;  // Runtime.evaluate's result, as the browser sends it
  bool succeeded;
  const char* expected;  // json on success, a part of the error otherwise
  friend void PrintTo(const EvalCase& c, std::ostream* os) { *os << c.name; }
};

class EvaluationResults : public ::testing::TestWithParam<EvalCase> {};

// A success must leave the error empty and a failure must leave the JSON empty, so the two fields
// never both carry content.
TEST_P(EvaluationResults, BecomeJsonOrError) {
  const EvalCase& c = GetParam();
  const ScriptResult r = EvaluationResult(Json::parse(c.reply));
  EXPECT_EQ(r.succeeded, c.succeeded);
  if (c.succeeded) {
    EXPECT_EQ(r.json, c.expected);
    EXPECT_TRUE(r.error.empty());
  } else {
    EXPECT_NE(r.error.find(c.expected), std::string::npos) << r.error;
    EXPECT_TRUE(r.json.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Values, EvaluationResults,
    ::testing::Values(
        EvalCase{"number", R"({"result":{"type":"number","value":2,"description":"2"}})", true, "2"},
        EvalCase{"fraction", R"({"result":{"type":"number","value":0.5}})", true, "0.5"},
        EvalCase{"string", R"({"result":{"type":"string","value":"a\"b"}})", true, R"("a\"b")"},
        EvalCase{"object", R"({"result":{"type":"object","value":{"a":[1,true,null]}}})", true,
                 R"({"a":[1,true,null]})"},
        EvalCase{"null", R"({"result":{"type":"object","subtype":"null","value":null}})", true, "null"},
        EvalCase{"undefined", R"({"result":{"type":"undefined"}})", true, "null"},
        EvalCase{"function", R"({"result":{"type":"function","className":"Function"}})", true, "null"},
        EvalCase{"nan", R"({"result":{"type":"number","unserializableValue":"NaN"}})", true, "null"},
        EvalCase{"infinity", R"({"result":{"type":"number","unserializableValue":"-Infinity"}})", true, "null"},
        EvalCase{"negativeZero", R"({"result":{"type":"number","unserializableValue":"-0"}})", true, "0"},
        EvalCase{"bigint", R"({"result":{"type":"bigint","unserializableValue":"12n"}})", false, "BigInt"},
        EvalCase{
            "thrownError",
            R"({"result":{"type":"object"},"exceptionDetails":{"text":"Uncaught","exception":{"type":"object","subtype":"error","description":"Error: boom\n    at <anonymous>:1:7"}}})",
            false, "Error: boom"},
        EvalCase{
            "thrownString",
            R"({"result":{"type":"string","value":"x"},"exceptionDetails":{"text":"Uncaught","exception":{"type":"string","value":"oops"}}})",
            false, "Uncaught oops"},
        EvalCase{"noResult", R"({})", false, "no result"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each argument contributes its value, else its unserializableValue, else its description, else
// its type. The parts are joined with single spaces, and an empty array gives "".
TEST(RemoteValues, ConsoleArgumentsJoinAsConsoleShowsThem) {
  const Json args = Json::parse(R"([{"type":"string","value":"level"},{"type":"number","value":3},
    {"type":"number","unserializableValue":"NaN"},{"type":"object","description":"HTMLDivElement"},
    {"type":"undefined"}])");
  EXPECT_EQ(ConsoleText(args), "level 3 NaN HTMLDivElement undefined");
  EXPECT_EQ(ConsoleText(Json::array()), "");
}

TEST(RemoteValues, ExceptionWithoutObjectFallsBackToItsText) {
  EXPECT_EQ(ExceptionText(Json::parse(R"({"text":"Uncaught SyntaxError: Unexpected token"})")),
            "Uncaught SyntaxError: Unexpected token");
}

// A string ending in byte 0xff must dump without an exception; only the opening quote and "ok" are
// checked.
TEST(RemoteValues, InvalidUtf8IsReplacedNotThrown) {
  const Json value = std::string("ok\xff");
  std::string text;
  ASSERT_NO_THROW(text = DumpJson(value));
  EXPECT_EQ(text.substr(0, 3), "\"ok");
}

}  // namespace
}  // namespace webengine::detail
